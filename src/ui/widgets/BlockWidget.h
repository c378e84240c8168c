#pragma once

#include "engine/BlockBase.h"
#include "engine/VoiceBlock.h"
#include "presets/BlockPresets.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/widgets/BlockUix.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The panel of one block in a block strip and the factory that makes it. The panel's controls
// come from a named block of the layout script built into the panel's own kit, so ids such as
// "p_0" repeat freely across blocks. Message thread only; the clip line reads the block's
// counter that the audio thread writes.
namespace vexa
{
class BlockChain;
class BlockWidgetFactory;
class LayoutReader;

// Short name in capitals, with " <n>" for instances above 1.
juce::String get_display_name (const BlockBase& block);
// Name as it is, with " <n>" for instances above 1.
juce::String get_numbered_name (const BlockBase& block);

class BlockWidget : public H_Layout, public juce::Timer, public virtual Receiver
{
public:
    // Builds the layout named layout_name with reader.
    BlockWidget (PluginUi* root, LayoutReader& reader, const juce::String& layout_name, const juce::String& display_name,
                 bool drag_enabled, std::shared_ptr<VoiceBlock> block, BlockWidgetFactory* factory);
    ~BlockWidget() override;

    // The name label and every layout inside get the text; the widget itself keeps none.
    void set_tooltip (const juce::String& text) override;
    void timerCallback() override;
    // Once the controls are bound: greying by the block's switch, the block type's own editor
    // code, and the module menu on the burger and on a right press on the name.
    void init_uix();
    void show_block_preset_popup();
    // Saving a module preset, reset, remove and exchange as far as the block is in its chain
    // (remove and exchange not for MIDI blocks, exchange only for the movable ones), then the
    // module presets of the block's type, the one equal to the block's settings ticked.
    juce::PopupMenu create_module_menu();
    void exchange_block (const BlockBase& chosen);
    // Asks for a name and adds the block's settings under it to the user's module presets.
    void save_module_preset();
    // The whole widget greys out while the switch is at 0.5 or below.
    void bind_is_on (std::shared_ptr<PluginParam> param);

    UiKit kit;
    BlockUix uix;
    juce::String layout_name;
    std::shared_ptr<VoiceBlock> block;
    BlockPresets presets;
    // Every live copy of the block (one per voice in a voice chain).
    juce::Array<VoiceBlock*> voice_instances;
    Layoutable* line = nullptr;
    NamedColour line_clr { "frame_clr" };
    NamedColour clip_clr { "block_clip_clr" };
    bool clip_shown = false;
    std::function<void()> timer_hook;
    BlockWidgetFactory* factory = nullptr;

    bool is_greyed_out_by_switch = false;

private:
    void _refresh_greyed_out();
    bool _is_clipping() const;
    std::shared_ptr<PluginParam> _is_on;
};

class BlockWidgetFactory
{
public:
    // The reader builds the widgets' layouts; edits through bound controls go to undo.
    BlockWidgetFactory (std::shared_ptr<BlockChain> chain, LayoutReader& reader, VexaUndoManager* undo);

    // Owned by the caller; null when the chain has no block for the entry.
    juce::Component* create_block_widget (PluginUi* root, const juce::ValueTree& entry);
    // Every block type of the chain once, enabled while one of its instances is free.
    juce::PopupMenu create_plus_menu (std::function<void (BlockBase, std::shared_ptr<VoiceBlock>)> callback) const;
    static juce::String get_widget_kind (const VoiceBlock& block);

    std::shared_ptr<BlockChain> chain;
    LayoutReader& reader;
    VexaUndoManager* undo = nullptr;
};
}
