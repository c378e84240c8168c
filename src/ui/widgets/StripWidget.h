#pragma once

#include "core/Signal.h"
#include "ui/framework/Layoutable.h"
#include "ui/widgets/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A column (or row) of equal slots holding a short ordered list of items and a plus button
// while a slot is free. The strip never commits a new order: a drop puts the item back and
// reports the old and new index, and the owner moves it after changing the model.
// Message thread only.
namespace vexa
{
class StripWidget : public juce::Component, public Layoutable, public juce::Timer, public virtual Receiver
{
public:
    StripWidget (PluginUi* root, int max_items, const juce::String& plus_tooltip);
    ~StripWidget() override;

    // False on a full strip or a null item; an index outside the items appends. The item is
    // taken only when it is accepted, so a refused one stays with the caller.
    template <typename T>
    bool insert_item (std::unique_ptr<T>& item, int index)
    {
        if (item == nullptr || ! can_add_item())
            return false;
        return insert_item (std::unique_ptr<juce::Component> (item.release()), index);
    }
    // A refused item is destroyed.
    bool insert_item (std::unique_ptr<juce::Component> item, int index);
    void remove_item (int index);
    void remove_item_with_id (const juce::String& id);
    // Out-of-range indices are ignored.
    void move_item (int from, int to);
    void set_max_items (int n);
    int get_num_items() const { return (int) items.size(); }
    bool can_add_item() const { return get_num_items() < max_items; }
    PlusButton& get_plus_button() { return plus_button; }
    void relayout_items();
    bool is_outside (const juce::MouseEvent& e) const;

    virtual int index_at (juce::Point<int> p) const;
    int index_under_mouse() const;
    int drop_index_under_mouse() const;
    bool can_drop_at (int to, int from) const;
    bool can_drag (int index) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    int max_items;
    float plus_size = 0.2f;
    PlusButton plus_button;
    std::vector<std::shared_ptr<juce::Component>> items;
    std::vector<float> gaps;
    float gap_step = 0.1f;
    int anim_mode = 0;
    bool dragging = false;
    std::shared_ptr<juce::Component> dragged_item;
    int drag_from = -1;
    int drag_target = -1;
    juce::ComponentDragger dragger;
    juce::Point<int> mouse_down_pos;
    // Where the last press or drag event was, relative to the strip: the mouse as the strip saw it.
    juce::Point<int> last_mouse_pos;
    bool first_item_movable = true;
    bool remove_on_drag_out = false;
    float allow_drag = 1.0f;

    Signal<int, int> _on_item_changed_order { "StripWidget::_on_item_changed_order" };
    Signal<int> _on_user_clicked_item { "StripWidget::_on_user_clicked_item" };
    Signal<int> _on_item_dragged_out;

protected:
    bool _file_drag_hover() const;
    void _remove_all_children();
};

class StripWidget_H : public StripWidget
{
public:
    using StripWidget::StripWidget;

    int index_at (juce::Point<int> p) const override;
    void resized() override;
};
}
