/*
 * Lays out a list of components in equal slots, top to bottom, or left to right in StripWidget_H,
 * with a plus button after the last. The slot size is the strip size divided by max_items. Items
 * can be dragged. The dragged item is taken out of items, and a gap per slot, animated by the
 * timer, opens under the mouse. On release the item goes back to its old place and listeners get
 * the move or a deferred drag-out signal; the strip does not reorder itself. Structural changes
 * remove every child and re-add them through relayout_items.
 */
#include "ui/widgets/StripWidget.h"

#include "ui/framework/PaintBackground.h"
#include "ui/framework/PluginUi.h"
#include "ui/framework/Resources.h"

namespace vexa
{
// Negative maxima become 0. There is one gap per possible slot. The self mouse listener covers
// children too, so clicks and drags on items reach the strip.
StripWidget::StripWidget (PluginUi* root_ui, int max, const juce::String& plus_tooltip)
    : Layoutable (root_ui, *this, LayoutGeometry {}),
      max_items (juce::jmax (0, max)),
      plus_button (root_ui, get_binary_svg ("plus_svg")),
      gaps ((size_t) max_items, 0.0f)
{
    add_float_param ("plus_size", &plus_size);
    add_float_param ("plus_L", &plus_button.geometry.L);
    add_float_param ("plus_R", &plus_button.geometry.R);
    add_float_param ("plus_T", &plus_button.geometry.T);
    add_string_param ("plus_clr", &plus_button.off_clr.name);
    add_float_param ("allow_drag", &allow_drag);
    plus_button.set_tooltip (plus_tooltip);
    addMouseListener (this, true);
    addAndMakeVisible (plus_button);
}

// Children are removed before the shared item pointers are released, so no child outlives its
// owner while still attached.
StripWidget::~StripWidget()
{
    stopTimer();
    removeMouseListener (this);
    unlink_all();
    _remove_all_children();
    dragged_item.reset();
    items.clear();
}

void StripWidget::_remove_all_children()
{
    removeAllChildren();
}

// A full strip or null item is refused. An index out of range, including -1, appends. The strip
// takes ownership.
bool StripWidget::insert_item (std::unique_ptr<juce::Component> item, int index)
{
    if (item == nullptr || ! can_add_item())
        return false;
    _remove_all_children();
    std::shared_ptr<juce::Component> shared (item.release());
    if (index < 0 || index >= get_num_items())
        items.push_back (shared);
    else
        items.insert (items.begin() + index, shared);
    relayout_items();
    return true;
}

// Ignored during a drag because the dragged item is then missing from items and indices do not
// match.
void StripWidget::remove_item (int index)
{
    if (index < 0 || index >= get_num_items() || dragging)
        return;
    removeChildComponent (items[(size_t) index].get());
    items.erase (items.begin() + index);
    resized();
}

// Only the first item with that id is removed.
void StripWidget::remove_item_with_id (const juce::String& id)
{
    for (int i = 0; i < get_num_items(); ++i)
        if (items[(size_t) i]->getComponentID() == id)
        {
            remove_item (i);
            return;
        }
}

// The target index counts after removal: moving 0 to 2 in [A, B, C] gives [B, C, A].
void StripWidget::move_item (int from, int to)
{
    const int n = get_num_items();
    if (from < 0 || from >= n || to < 0 || to >= n)
        return;
    auto item = items[(size_t) from];
    items.erase (items.begin() + from);
    items.insert (items.begin() + to, item);
    _remove_all_children();
    relayout_items();
}

// Resetting the gaps drops any gap animation in progress.
void StripWidget::set_max_items (int n)
{
    max_items = juce::jmax (0, n);
    gaps.assign ((size_t) max_items, 0.0f);
    relayout_items();
}

// Layoutable items are added through add_child, others directly. The plus button is added last so
// it follows the items.
void StripWidget::relayout_items()
{
    for (auto& item : items)
    {
        if (dynamic_cast<Layoutable*> (item.get()) != nullptr)
            add_child (item.get(), true);
        else
            addAndMakeVisible (*item);
        item->setVisible (true);
    }
    add_child (&plus_button, true);
    plus_button.setVisible (true);
    resized();
}

// Outside means left of the strip, past 1.2 times its width, or with the event component's top
// more than one strip height away.
bool StripWidget::is_outside (const juce::MouseEvent& e) const
{
    const auto local = getLocalPoint (e.eventComponent, e.getPosition());
    if (local.x < 0 || (float) local.x > 1.2f * (float) getWidth())
        return true;
    if (e.eventComponent != nullptr)
    {
        const int top = getLocalPoint (e.eventComponent, juce::Point<int>()).y;
        if (std::abs (top) > getHeight())
            return true;
    }
    return false;
}

// With height 200 and max_items 4, each slot is 50, so y = 120 gives slot 2. The result is not
// clamped to the item count.
int StripWidget::index_at (juce::Point<int> p) const
{
    if (max_items <= 0 || getHeight() <= 0)
        return 0;
    return (int) ((float) p.y / ((float) getHeight() / (float) max_items));
}

int StripWidget_H::index_at (juce::Point<int> p) const
{
    if (max_items <= 0 || getWidth() <= 0)
        return 0;
    return (int) ((float) p.x / ((float) getWidth() / (float) max_items));
}

int StripWidget::index_under_mouse() const
{
    return index_at (last_mouse_pos);
}

// Clamped to 0..count, where count means after the last item.
int StripWidget::drop_index_under_mouse() const
{
    return juce::jlimit (0, get_num_items(), index_under_mouse());
}

// Unless first_item_movable, nothing moves into or out of slot 0.
bool StripWidget::can_drop_at (int to, int from) const
{
    return first_item_movable || (to != 0 && from != 0);
}

// allow_drag below 1 turns dragging off.
bool StripWidget::can_drag (int index) const
{
    if (allow_drag < 1.0f || index >= get_num_items())
        return false;
    return first_item_movable || index != 0;
}

bool StripWidget::_file_drag_hover() const
{
    return root != nullptr && root->file_drag_hover;
}

// Ignored while files are dragged over the editor. A click on an empty slot emits nothing. The
// down position is kept in strip coordinates to choose the dragged item later.
void StripWidget::mouseDown (const juce::MouseEvent& e)
{
    if (_file_drag_hover())
        return;
    last_mouse_pos = getLocalPoint (e.eventComponent, e.getPosition());
    const int i = juce::jmax (0, index_at (last_mouse_pos));
    if (i < get_num_items())
        _on_user_clicked_item.emit (i);
    mouse_down_pos = e.getEventRelativeTo (this).getMouseDownPosition();
}

// A drag starts only after moving more than 2 pixels, and only from a movable, drag-enabled item.
// A drag that begins on a Layoutable that keeps its drags, such as a SliderWidget, does not move
// the item.
void StripWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (_file_drag_hover() || allow_drag < 1.0f)
        return;
    last_mouse_pos = getLocalPoint (e.eventComponent, e.getPosition());
    if (! dragging)
    {
        if (juce::roundToInt (e.getMouseDownPosition().getDistanceFrom (e.getPosition())) <= 2)
            return;
        if (auto* pressed = dynamic_cast<Layoutable*> (e.eventComponent); pressed != nullptr && ! pressed->passes_drag_to_container())
            return;
        const int b = juce::jmax (0, index_at (mouse_down_pos));
        if (! can_drag (b))
            return;
        auto* item_layout = dynamic_cast<Layoutable*> (items[(size_t) b].get());
        if (item_layout == nullptr || ! item_layout->drag_enabled)
            return;
        anim_mode = 1;
        dragging = true;
        dragged_item = items[(size_t) b];
        // The item leaves items and its slot's gap starts full, so the others do not jump; the
        // timer then animates the gaps.
        items.erase (items.begin() + b);
        if ((size_t) b < gaps.size())
            gaps[(size_t) b] = 1.0f;
        dragger.startDraggingComponent (dragged_item.get(), e.getEventRelativeTo (dragged_item.get()));
        drag_from = b;
        startTimer (10);
        return;
    }
    // Re-adding the dragged item each move keeps it in front of the other children.
    removeChildComponent (dragged_item.get());
    addAndMakeVisible (*dragged_item);
    drag_target = drop_index_under_mouse();
    dragger.dragComponent (dragged_item.get(), e.getEventRelativeTo (dragged_item.get()), nullptr);
    if (remove_on_drag_out)
        set_look_and_feel_flag (is_outside (e));
}

// The dragged item is put back at its old index, so the order is unchanged until a listener acts
// on the signal. Drag-out is emitted on a later message, and only if the strip still exists.
// Because the gaps are zeroed first, mode 2 stops on its first tick.
void StripWidget::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        std::fill (gaps.begin(), gaps.end(), 0.0f);
        items.insert (items.begin() + juce::jlimit (0, get_num_items(), drag_from), dragged_item);
        const int from = drag_from, to = drag_target;
        if (remove_on_drag_out && is_outside (e))
        {
            juce::Component::SafePointer<StripWidget> self (this);
            juce::MessageManager::callAsync ([self, from]
                                             {
                                                 if (self != nullptr)
                                                     self->_on_item_dragged_out.emit (from);
                                             });
        }
        else
            _on_item_changed_order.emit (from, to);
        dragging = false;
        dragged_item.reset();
        drag_from = drag_target = -1;
        anim_mode = 2;
        resized();
    }
    set_look_and_feel_flag (false);
}

void StripWidget::paint (juce::Graphics& g)
{
    paint_background (*this, g, *this);
}

// Each item is shifted by its gap fraction of a slot. With height 200, max_items 4 and gaps[1]
// 0.5, items sit at y 0, 75 and 125. The plus button uses the gap after the last item and a
// plus_size share of a slot.
void StripWidget::resized()
{
    if (max_items <= 0)
    {
        plus_button.setVisible (false);
        return;
    }
    const float slot = (float) getHeight() / (float) max_items;
    float y = 0.0f;
    const auto gap = [this] (size_t i) { return i < gaps.size() ? gaps[i] : 0.0f; };
    for (size_t i = 0; i < items.size(); ++i)
    {
        y += gap (i) * slot;
        set_bounds_inside_margins (items[i].get(), { 0, (int) y, getWidth(), (int) slot });
        y += slot;
    }
    plus_button.setVisible (can_add_item());
    if (can_add_item())
        set_bounds_inside_margins (&plus_button, { 0, (int) (y + gap (items.size()) * slot), getWidth(), (int) (slot * plus_size) });
}

// Same as the vertical layout, along x.
void StripWidget_H::resized()
{
    if (max_items <= 0)
    {
        plus_button.setVisible (false);
        return;
    }
    const float slot = (float) getWidth() / (float) max_items;
    float x = 0.0f;
    const auto gap = [this] (size_t i) { return i < gaps.size() ? gaps[i] : 0.0f; };
    for (size_t i = 0; i < items.size(); ++i)
    {
        x += gap (i) * slot;
        set_bounds_inside_margins (items[i].get(), { (int) x, 0, (int) slot, getHeight() });
        x += slot;
    }
    plus_button.setVisible (can_add_item());
    if (can_add_item())
        set_bounds_inside_margins (&plus_button, { (int) (x + gap (items.size()) * slot), 0, (int) (slot * plus_size), getHeight() });
}

// Mode 1: the gap under the mouse grows by gap_step per tick, up to 1, where dropping is allowed,
// and every other gap shrinks. It covers up to one past the last remaining item. Mode 2 shrinks
// all gaps and stops the timer once they total zero. Slot 0 is skipped when the first item is
// fixed.
void StripWidget::timerCallback()
{
    const size_t first = first_item_movable ? 0 : 1;
    if (anim_mode == 1)
    {
        const int m = juce::jmax (0, index_under_mouse());
        const size_t end = juce::jmin (gaps.size(), items.size() + 1);
        for (size_t i = first; i < end; ++i)
        {
            const bool grow = (int) i == m && can_drop_at (m, drag_from);
            gaps[i] = juce::jlimit (0.0f, 1.0f, gaps[i] + (grow ? gap_step : -gap_step));
        }
        resized();
    }
    else if (anim_mode == 2)
    {
        if (first >= gaps.size())
        {
            anim_mode = 0;
            stopTimer();
            return;
        }
        float sum = 0.0f;
        for (size_t i = first; i < gaps.size(); ++i)
        {
            gaps[i] = juce::jmax (0.0f, gaps[i] - gap_step);
            sum += gaps[i];
        }
        if (sum == 0.0f)
        {
            anim_mode = 0;
            stopTimer();
        }
        resized();
    }
}
}
