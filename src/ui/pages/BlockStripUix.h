#pragma once

#include "engine/BlockBase.h"
#include "ui/pages/TheUixBase.h"

#include <memory>

// The controller of one module strip: the strip widget mirrors the strip state, and every gesture
// on the strip (plus menu, drag reorder, drag-out, right-click REMOVE) becomes an undoable edit of
// that state. Widgets are never edited in answer to a gesture, so undo, redo and preset loads
// update the strip exactly as a user's edit does. Message thread only.
namespace vexa
{
class BlockStripState;
class BlockStripWidget;
class BlockWidgetFactory;
class VoiceBlock;

class BlockStripUix : public TheUixBase
{
public:
    // An empty id means the strip's name + "_strip"; no kit means the editor's.
    BlockStripUix (PluginUi* editor, std::shared_ptr<BlockStripState> strip, const juce::String& strip_widget_id = {},
                   UiKit* kit = nullptr);
    // With a ready factory (its reader and undo manager are the caller's).
    BlockStripUix (PluginUi* editor, std::shared_ptr<BlockStripState> strip, std::shared_ptr<BlockWidgetFactory> factory,
                   const juce::String& strip_widget_id, UiKit* kit);
    ~BlockStripUix() override;

    void init_respond_to_pluginstate() override;
    void init_the_ui() override;
    UiKit* get_uikit() override { return kit; }

    void add_block_widget (int index);
    // The plus menu's choice: one undo step "Add module", switching the main chain on with it.
    void add_module (BlockBase block_base, std::shared_ptr<VoiceBlock> block);
    juce::PopupMenu create_plus_menu();
    juce::String get_strip_name() const;

    std::shared_ptr<BlockWidgetFactory> factory;
    std::shared_ptr<BlockStripState> strip;
    juce::String strip_widget_id;
    UiKit* kit = nullptr;

private:
    BlockStripWidget* _strip_widget();
    void _on_block_mouse_down (juce::Component* block_widget, juce::ValueTree entry);
};
}
