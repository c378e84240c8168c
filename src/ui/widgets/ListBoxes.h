/*
 * Declares the scrolling text lists. SimpleListBox owns a ListBox and is its model.
 * SemiSimpleListBox is a template that adds refreshComponentForRow, so each row is shown by an
 * Item component. TagListItem and TagListWidget are that template's tag form, where each item
 * reads its text and selection from the owning widget. Clicks leave these lists only as signals
 * carrying row numbers.
 */
#pragma once

#include "core/Signal.h"
#include "ui/framework/Layoutable.h"
#include "ui/framework/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// Scrolling lists of text rows in named colours, with a row height from the script's row count
// and one signal per kind of click; the row-component form under the preset and tag lists.
// Message thread only.
namespace vexa
{
class SimpleListBox : public juce::ListBoxModel, public juce::Component, public Layoutable, public virtual Receiver
{
public:
    explicit SimpleListBox (PluginUi* root);
    ~SimpleListBox() override;

    void add_row (const juce::String& text);
    void set_rows (const juce::StringArray& new_rows);
    virtual void clear();
    void set_highlighted_row (int row);
    void set_row_colour (int row, juce::Colour colour);
    void scroll_to_row (int row);
    juce::Component* get_row_component (int row) const;
    // max(1, height / trunc(n_rows + 1)).
    int get_row_height() const;

    // The row count comes from rows alone; TagListWidget keeps its tags the same length.
    int getNumRows() override { return rows.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    // Empty because the child box does all the drawing.
    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::StringArray rows;
    juce::ListBox box;
    NamedColour txt_clr { "shade6" };
    NamedColour hoover_clr { "lb_hoover_clr" };
    // A row's own colour, which takes precedence over the highlight.
    std::map<int, juce::Colour> row_colours;
    // -1 highlights no row.
    int highlighted_row = -1;
    float n_rows = 8.0f;

    // Fires on every click, after the button-specific signal.
    Signal<int> _on_row_clicked;
    Signal<int> _on_row_right_clicked;
    Signal<int> _on_row_left_clicked;
    // Carries the row and the press's x in pixels.
    Signal<int, int> _on_row_left_clicked_at;
    Signal<int> _on_row_double_clicked;

protected:
    void _update();
};

// Rows shown by Item components (editor root, row, owning list), reused with a new row.
template <typename Item, typename Owner>
class SemiSimpleListBox : public SimpleListBox
{
public:
    using SimpleListBox::SimpleListBox;

    juce::Component* refreshComponentForRow (int row, bool, juce::Component* existing) override
    {
        // The ListBox hands over ownership of the existing component, so a row out of range
        // deletes it and returns nothing.
        if (row < 0 || row >= getNumRows())
        {
            delete existing;
            return nullptr;
        }
        // An item of the right type is reused with only its row changed, so scrolling does not
        // rebuild items.
        if (auto* item = dynamic_cast<Item*> (existing))
        {
            item->set_row (row);
            return item;
        }
        delete existing;
        // The list passes itself to the new item as Owner, the derived class that names itself as
        // the template's second argument.
        return new Item (root, row, static_cast<Owner*> (this));
    }
};

class TagListWidget;

class TagListItem : public juce::Component, public Layoutable, public virtual Receiver
{
public:
    TagListItem (PluginUi* root, int row, TagListWidget* owner);
    ~TagListItem() override;

    void set_row (int new_row);

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The row this item shows; set_row changes it when the list reuses the item.
    int row;
    // Not owned; its texts and selection are read at each paint.
    TagListWidget* owner;
};

// Words switched on and off by a click; the owner applies the change.
class TagListWidget : public SemiSimpleListBox<TagListItem, TagListWidget>
{
public:
    explicit TagListWidget (PluginUi* root);
    ~TagListWidget() override;

    struct Tag
    {
        juce::String text;
        bool selected = false;
    };

    int add_tag (const juce::String& text, bool selected);
    void set_tag_selected (int row, bool selected);
    juce::String get_tag_text (int row) const;
    bool is_tag_selected (int row) const;
    void clear() override;

    NamedColour normal_clr { "text_off" };
    NamedColour sel_clr { "text_on" };
    float text_h = 0.7f;
    // Each tag's index equals its row number.
    std::vector<Tag> tags;
    Signal<int, bool> _on_tag_toggled;

private:
    void _on_row (int row);
};
}
