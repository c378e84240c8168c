/*
 * SimpleListBox is the model of its own child ListBox. It keeps rows as strings, paints each from
 * row_colours, highlighted_row or txt_clr, and turns clicks into signals; every mutator ends with
 * _update or repaint. TagListWidget keeps its tags vector in step with rows and toggles a tag on
 * any click of its row, emitting _on_tag_toggled. TagListItem components draw each row by asking
 * the owning list for its text and selection, and pass their presses on to their parent.
 */
#include "ui/widgets/ListBoxes.h"

namespace vexa
{
SimpleListBox::SimpleListBox (PluginUi* root_ui) : Layoutable (root_ui, *this, LayoutGeometry {})
{
    box.setModel (this);
    // A transparent background lets whatever is behind the list show through.
    box.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (box);
    add_string_param ("txt_clr", &txt_clr.name);
    add_string_param ("hoover_clr", &hoover_clr.name);
    add_float_param ("n_rows", &n_rows);
    // Run once so the box gets its bounds and row height from the current size and the default
    // n_rows.
    resized();
}

SimpleListBox::~SimpleListBox()
{
    // The box is a member destroyed after this body, so detaching the model keeps it from calling
    // back into a half-destroyed list.
    box.setModel (nullptr);
    unlink_all();
}

void SimpleListBox::_update()
{
    // updateContent makes the box re-read getNumRows and refresh its rows.
    box.updateContent();
    repaint();
}

void SimpleListBox::add_row (const juce::String& text)
{
    rows.add (text);
    _update();
}

void SimpleListBox::set_rows (const juce::StringArray& new_rows)
{
    rows = new_rows;
    _update();
}

void SimpleListBox::clear()
{
    rows.clear();
    _update();
}

void SimpleListBox::set_highlighted_row (int row)
{
    highlighted_row = row;
    repaint();
}

void SimpleListBox::set_row_colour (int row, juce::Colour colour)
{
    // Colours are keyed by row number, so a colour stays with that number when the texts change.
    row_colours[row] = colour;
    repaint();
}

void SimpleListBox::scroll_to_row (int row)
{
    box.scrollToEnsureRowIsOnscreen (row);
}

juce::Component* SimpleListBox::get_row_component (int row) const
{
    return box.getComponentForRowNumber (row);
}

int SimpleListBox::get_row_height() const
{
    // A count below one still gives a divisor of at least one.
    const int divisor = juce::jmax (1, (int) (n_rows + 1.0f));
    // Heights below the divisor still give 1 px rows.
    return juce::jmax (1, getHeight() / divisor);
}

void SimpleListBox::resized()
{
    box.setBounds (getLocalBounds());
    box.setRowHeight (get_row_height());
}

void SimpleListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A row that has a component draws itself.
    if (get_row_component (row) != nullptr)
        return;
    juce::Colour colour = txt_clr.get();
    // A row's own colour wins over the highlight, which wins over txt_clr.
    if (auto it = row_colours.find (row); it != row_colours.end())
        colour = it->second;
    else if (row == highlighted_row)
        colour = NamedColour ("lb_select_clr").get();
    g.setColour (colour);
    g.setFont ((float) height * 0.7f);
    // Font height is 70 % of the row height, with a 2 px left inset.
    g.drawText (rows[row], 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

void SimpleListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // A right click emits the right-click signal; any other button emits the left-click signal and
    // the left-click-with-x signal. _on_row_clicked fires after either.
    if (e.mods.isRightButtonDown())
        _on_row_right_clicked.emit (row);
    else
    {
        _on_row_left_clicked.emit (row);
        // The x of the press, rounded, in the event component's coordinates.
        _on_row_left_clicked_at.emit (row, juce::roundToInt (e.getMouseDownX()));
    }
    _on_row_clicked.emit (row);
}

void SimpleListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    _on_row_double_clicked.emit (row);
}

// ----------------------------------------------------------------------------------------------
TagListItem::TagListItem (PluginUi* root_ui, int r, TagListWidget* list)
    : Layoutable (root_ui, *this, LayoutGeometry {}), row (r), owner (list)
{
    set_tooltip ("Click to toggle selection. Right-click to 'solo' selection.");
}

TagListItem::~TagListItem()
{
    unlink_all();
}

void TagListItem::set_row (int new_row)
{
    row = new_row;
    repaint();
}

void TagListItem::mouseDown (const juce::MouseEvent& e)
{
    // Hands the press to the parent in the parent's coordinates, so the list's own row handling
    // sees clicks made on the item.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

void TagListItem::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (e.getEventRelativeTo (parent));
}

void TagListItem::mouseUp (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (e.getEventRelativeTo (parent));
}

void TagListItem::paint (juce::Graphics& g)
{
    if (owner == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    g.setColour (owner->is_tag_selected (row) ? owner->sel_clr.get() : owner->normal_clr.get());
    g.setFont ((float) h * owner->text_h);
    // The inset is 3 % of the width, but 2 px when that is under 3. Width 100 gives 3; width 90
    // gives trunc(2.7) = 2, so 2.
    const int p = (int) (0.03f * (float) w) >= 3 ? (int) (0.03f * (float) w) : 2;
    g.drawText (owner->get_tag_text (row), p, 0, w, h, juce::Justification::left, true);
}

// ----------------------------------------------------------------------------------------------
TagListWidget::TagListWidget (PluginUi* root_ui) : SemiSimpleListBox (root_ui)
{
    add_string_param ("normal_clr", &normal_clr.name);
    add_string_param ("sel_clr", &sel_clr.name);
    add_float_param ("text_h", &text_h);
    // Every click on a row, of any button, toggles that tag.
    _on_row_clicked.connect (this, &TagListWidget::_on_row);
}

TagListWidget::~TagListWidget()
{
    // The rows' components ask this list for their texts while they go.
    box.setModel (nullptr);
    unlink_all();
}

int TagListWidget::add_tag (const juce::String& text, bool selected)
{
    // Tags and rows grow together, so the returned index is also the row number.
    tags.push_back ({ text, selected });
    add_row (text);
    return (int) tags.size() - 1;
}

void TagListWidget::set_tag_selected (int row, bool selected)
{
    if (row < 0 || row >= (int) tags.size())
        return;
    tags[(size_t) row].selected = selected;
    repaint();
}

juce::String TagListWidget::get_tag_text (int row) const
{
    return row >= 0 && row < (int) tags.size() ? tags[(size_t) row].text : juce::String();
}

bool TagListWidget::is_tag_selected (int row) const
{
    return row >= 0 && row < (int) tags.size() && tags[(size_t) row].selected;
}

void TagListWidget::clear()
{
    tags.clear();
    // The base clear empties rows and refreshes the box.
    SimpleListBox::clear();
}

void TagListWidget::_on_row (int row)
{
    if (row < 0 || row >= (int) tags.size())
        return;
    const bool s = tags[(size_t) row].selected;
    // The tag is flipped before the signal fires, so receivers see the new state both in the
    // argument and in tags.
    tags[(size_t) row].selected = ! s;
    _on_tag_toggled.emit (row, ! s);
    repaint();
}
}
