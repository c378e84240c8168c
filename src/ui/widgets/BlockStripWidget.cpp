/*
 * Lays out three parts in one row (left group, middle strip, right group) and keeps placements,
 * one code per strip-state entry: -1 for the left group, 0 for the middle strip, 1 for the right
 * group. The index conversions assume the entries run left codes, then middle, then right. So an
 * entry index becomes a middle index by subtracting count_left, and a right index by subtracting
 * the count of entries before the right group. The middle strip's reports are shifted back up by
 * count_left. update_free_slots runs after every add and remove, so the middle strip's weight and
 * capacity equal max_items minus the fixed blocks.
 */
#include "ui/widgets/BlockStripWidget.h"

#include "core/PluginLog.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"

#include <algorithm>

namespace vexa
{
WidContainer_H::WidContainer_H (PluginUi* root_ui) : H_Layout (root_ui, LayoutGeometry {})
{
    // The near-zero weight lets an empty group take almost no room in the row.
    geometry.W = 0.001f;
}

WidContainer_H::~WidContainer_H()
{
    // Children leave the row before the owning pointers may delete them.
    removeAllChildren();
    items.clear();
}

void WidContainer_H::add_widget (std::unique_ptr<juce::Component> component, int index)
{
    // On a refused index the unique_ptr goes out of scope here and deletes the component.
    if (component == nullptr || index < 0 || index > get_num_widgets())
        return;
    items.insert (items.begin() + index, std::shared_ptr<juce::Component> (component.release()));
    rebuild();
}

void WidContainer_H::remove_widget (int index)
{
    if (index < 0 || index >= get_num_widgets())
        return;
    // Removed from the row before the erased shared_ptr may delete it.
    removeChildComponent (items[(size_t) index].get());
    items.erase (items.begin() + index);
    rebuild();
}

void WidContainer_H::rebuild()
{
    removeAllChildren();
    // The weight is the widget count, so each block gets one unit of width.
    geometry.W = items.empty() ? 0.001f : (float) items.size();
    // add_child appends, so all children are re-added in items order; an insert in the middle then
    // shows in the right place.
    for (auto& item : items)
        add_child (item.get(), true);
    for (auto& item : items)
        item->setVisible (true);
    layout_tree();
}

BlockStripWidget::BlockStripWidget (PluginUi* root_ui, int max, const juce::String& plus_tooltip, std::shared_ptr<BlockChain> chain)
    : H_Layout (root_ui, LayoutGeometry {}),
      left_group (root_ui),
      middle_strip (root_ui, max, plus_tooltip),
      right_group (root_ui),
      block_chain (std::move (chain)),
      max_items (juce::jmax (0, max))
{
    middle_strip.remove_on_drag_out = true;
    const auto name = get_strip_name();
    left_group.id = "left  " + name;
    right_group.id = "right " + name;
    middle_strip.id = "mid" + name;
    // Taken at the emission: the left group may have changed since the connection.
    middle_strip._on_item_changed_order.add_connection (this, [this] (int from, int to) {
        _on_item_changed_order.emit (from + count_left(), to + count_left());
    });
    middle_strip._on_item_dragged_out.add_connection (this, [this] (int i) { _on_block_dragged_out.emit (i + count_left()); });
    for (juce::Component* part : { (juce::Component*) &left_group, (juce::Component*) &middle_strip, (juce::Component*) &right_group })
    {
        add_child (part, true);
        part->setVisible (true);
    }
    add_float_param ("plus_size", &middle_strip.plus_size);
    add_float_param ("plus_L", &middle_strip.plus_button.geometry.L);
    add_float_param ("plus_R", &middle_strip.plus_button.geometry.R);
    add_float_param ("plus_T", &middle_strip.plus_button.geometry.T);
    add_string_param ("plus_clr", &middle_strip.plus_button.off_clr.name);
    add_float_param ("allow_drag", &middle_strip.allow_drag);
    add_string_param ("block_name_clr", &block_name_clr);
    add_string_param ("block_acc_clr", &block_acc_clr);
    // With no blocks yet, all max_items slots are free.
    update_free_slots();
}

BlockStripWidget::~BlockStripWidget()
{
    unlink_all();
    removeAllChildren();
}

juce::String BlockStripWidget::get_strip_name() const
{
    return block_chain != nullptr ? block_chain->strip.strip_name.toString() : juce::String();
}

int BlockStripWidget::count_left() const
{
    return (int) std::count (placements.begin(), placements.end(), -1);
}

int BlockStripWidget::count_right() const
{
    return (int) std::count (placements.begin(), placements.end(), 1);
}

// index is the entry's position in the whole strip. For the right group, index + count_right -
// size gives the local slot. Example: with placements [-1, 0, 0, 1], index 4 gives 1 (after the
// existing right widget) and index 3 gives 0 (before it).
bool BlockStripWidget::add_block_widget (std::unique_ptr<juce::Component> widget, const juce::ValueTree& entry, int index)
{
    auto block = block_chain != nullptr ? block_chain->find_block_for_entry (entry) : nullptr;
    auto* layoutable = dynamic_cast<Layoutable*> (widget.get());
    if (block == nullptr || layoutable == nullptr || index < 0 || index > (int) placements.size())
        return false;
    layoutable->geometry.W = 1.0f;
    int code = 0;
    if (block->sort_order < 0)
    {
        code = -1;
        left_group.add_widget (std::move (widget), index);
    }
    else if (block->sort_order < 1000)
    {
        // A refused widget would leave a code without a widget, so the whole add is refused.
        if (! middle_strip.insert_item (std::move (widget), index - count_left()))
            return false;
    }
    else
    {
        code = 1;
        right_group.add_widget (std::move (widget), index + count_right() - (int) placements.size());
    }
    // The code is recorded only after a part has accepted the widget, so placements always match
    // the widgets.
    placements.insert (placements.begin() + index, code);
    update_free_slots();
    return true;
}

void BlockStripWidget::remove_block_widget (int index)
{
    const int code = juce::isPositiveAndBelow (index, (int) placements.size()) ? placements[(size_t) index] : 0;
    if (code == -1)
        left_group.remove_widget (index);
    else if (code == 1)
        right_group.remove_widget (index - ((int) placements.size() - count_right()));
    else
        middle_strip.remove_item (index - count_left());
    if (juce::isPositiveAndBelow (index, (int) placements.size()))
        placements.erase (placements.begin() + index);
    update_free_slots();
}

void BlockStripWidget::move_block_widget (int from, int to)
{
    // Entries in the fixed groups never move. An out-of-range index is not counted as fixed and
    // goes on to the middle strip.
    auto fixed = [this] (int i) { return juce::isPositiveAndBelow (i, (int) placements.size()) && placements[(size_t) i] != 0; };
    if (fixed (from) || fixed (to))
        return;
    middle_strip.move_item (from - count_left(), to - count_left());
}

void BlockStripWidget::update_free_slots()
{
    // Example: max 8 with 1 left block and 2 right blocks leaves 5 free, so the row's weights are
    // 1 : 5 : 2.
    const int free = juce::jmax (0, max_items - count_right() - count_left());
    middle_strip.geometry.W = (float) free;
    middle_strip.set_max_items (free);
    middle_strip.relayout_items();
    layout_tree();
}
}
