#pragma once

#include "core/Signal.h"
#include "engine/BlockBase.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/widgets/StripWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The blocks of one chain side by side: fixed groups at both ends (by the block's sort order:
// negative left, 1000 and above right) around a re-orderable middle strip. A view only: its
// owner adds, removes and moves block widgets when the strip state changes, and turns the
// strip's reports into state changes. Indices in and out are strip-state entry indices.
// Message thread only.
namespace vexa
{
class BlockChain;
class LayoutReader;

// A row of owned widgets whose weight is their count (nearly nothing when empty).
class WidContainer_H : public H_Layout, public virtual Receiver
{
public:
    explicit WidContainer_H (PluginUi* root);
    ~WidContainer_H() override;

    // Ignored (and the component deleted) outside 0..count.
    void add_widget (std::unique_ptr<juce::Component> component, int index);
    void remove_widget (int index);
    int get_num_widgets() const { return (int) items.size(); }
    void rebuild();

    std::vector<std::shared_ptr<juce::Component>> items;
};

class BlockStripWidget : public H_Layout, public virtual Receiver
{
public:
    BlockStripWidget (PluginUi* root, int max_items, const juce::String& plus_tooltip, std::shared_ptr<BlockChain> chain);
    ~BlockStripWidget() override;

    // False, with the widget deleted, when the entry has no block or its part is full.
    bool add_block_widget (std::unique_ptr<juce::Component> widget, const juce::ValueTree& entry, int index);
    void remove_block_widget (int index);
    // Ignored when either index is in a fixed group.
    void move_block_widget (int from, int to);
    void update_free_slots();
    int count_left() const;
    int count_right() const;
    juce::String get_strip_name() const;
    StripWidget_H& get_middle_strip() { return middle_strip; }
    PlusButton& get_plus_button() { return middle_strip.get_plus_button(); }

    WidContainer_H left_group;
    StripWidget_H middle_strip;
    WidContainer_H right_group;
    std::shared_ptr<BlockChain> block_chain;
    juce::String block_name_clr { "block_name" };
    juce::String block_acc_clr { "block_acc" };
    std::vector<int> placements;
    int max_items;

    Signal<int, int> _on_item_changed_order { "BlockStripWidget::_on_item_changed_order" };
    Signal<int> _on_block_dragged_out;
};
}
