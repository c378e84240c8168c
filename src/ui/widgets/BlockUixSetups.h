#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor side of the block types: the special widgets a type's layout places by id, and the
// value pop-ups, greying and clicks of its controls. Kept here, above the catalogue, so that the
// block types need no editor header; the block widget runs both steps for every type.
// Message thread only.
namespace vexa
{
class BlockUix;
class BlockWidget;
class PluginUi;
class UiKit;
class VoiceBlock;

// Before the layout is built: registers the type's special widgets in the kit.
void init_block_type_ui (VoiceBlock& block, UiKit& kit, PluginUi* root);
// After the controls are bound.
void init_block_type_uix (VoiceBlock& block, UiKit& kit, BlockUix& uix, BlockWidget& widget);
}
