/*
 * Checks SimpleListBox and TagListWidget by calling their list-box callbacks directly with
 * synthetic mouse events, so no window or real mouse is needed. Signals are connected with an
 * Owner as receiver and their calls are logged into strings. Colour checks take the most opaque
 * pixel of an offscreen paint as the colour a row was drawn in.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/ListBoxes.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
struct Owner : Receiver
{
    // Drops its connections when destroyed.
    ~Owner() override { unlink_all(); }
};

juce::MouseEvent click_event (juce::Component& c, juce::ModifierKeys mods, float x)
{
    const auto now = juce::Time::getCurrentTime();
    // A single, undragged click at (x, 2), with the press at the same place and time, and c as
    // both source and target.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 2.0f }, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             now, { x, 2.0f }, now, 1, false);
}

// With the strict comparison the first pixel of the highest alpha wins; a fully transparent image
// gives transparent black.
juce::Colour strongest (const juce::Image& image)
{
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}
}

using ListBoxesTest = EditorTest;

TEST_F (ListBoxesTest, RowHeightComesFromTheRowCount)
{
    struct Case
    {
        int height;
        float n_rows;
        int row_height;
    };
    // The expected heights fit height / (n_rows + 1) rounded down with a floor of 1: 90 / 9 = 10,
    // 140 / 14 = 10, 5 / 9 gives 1 and 40 / 1 = 40.
    for (const auto c : { Case { 90, 8.0f, 10 }, Case { 5, 8.0f, 1 }, Case { 140, 13.0f, 10 }, Case { 40, 0.0f, 40 } })
    {
        SimpleListBox list (nullptr);
        list.n_rows = c.n_rows;
        list.setBounds (0, 0, 100, c.height);
        EXPECT_EQ (list.box.getRowHeight(), c.row_height) << c.height << " / " << c.n_rows;
    }
}

TEST_F (ListBoxesTest, ClickSignalsByButton)
{
    Owner owner;
    SimpleListBox list (nullptr);
    list.set_rows ({ "A", "B", "C", "D" });
    juce::StringArray log;
    list._on_row_clicked.add_connection (&owner, [&] (int r) { log.add ("clicked " + juce::String (r)); });
    list._on_row_right_clicked.add_connection (&owner, [&] (int r) { log.add ("right " + juce::String (r)); });
    list._on_row_left_clicked.add_connection (&owner, [&] (int r) { log.add ("left " + juce::String (r)); });
    list._on_row_left_clicked_at.add_connection (&owner, [&] (int r, int x) { log.add ("left at " + juce::String (r) + " " + juce::String (x)); });
    list._on_row_double_clicked.add_connection (&owner, [&] (int r) { log.add ("double " + juce::String (r)); });

    list.listBoxItemClicked (3, click_event (list, juce::ModifierKeys::rightButtonModifier, 5.0f));
    // A right click reports the button signal before the generic one.
    EXPECT_EQ (log.joinIntoString (","), "right 3,clicked 3");
    log.clear();
    list.listBoxItemClicked (1, click_event (list, juce::ModifierKeys::leftButtonModifier, 6.6f));
    list.listBoxItemDoubleClicked (1, click_event (list, juce::ModifierKeys::leftButtonModifier, 6.6f));
    // The x of 6.6 is reported as 7 by the positional signal, and the double click fires only its
    // own signal.
    EXPECT_EQ (log.joinIntoString (","), "left 1,left at 1 7,clicked 1,double 1");
}

TEST_F (ListBoxesTest, RowColourWinsOverHighlightWhichWinsOverText)
{
    SimpleListBox list (nullptr);
    list.set_rows ({ "ROW ZERO", "ROW ONE", "ROW TWO" });
    const auto colour_of_row = [&] (int row)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        list.paintListBoxItem (row, g, 200, 40, false);
        return strongest (image).getARGB();
    };
    // Row 0 is plain text and row 2 is highlighted; a row colour then overrides the highlight.
    list.set_highlighted_row (2);
    EXPECT_EQ (colour_of_row (0), NamedColour ("shade6").get().getARGB());
    EXPECT_EQ (colour_of_row (2), NamedColour ("lb_select_clr").get().getARGB());
    list.set_row_colour (2, juce::Colour (0xff00ff00u));
    EXPECT_EQ (colour_of_row (2), 0xff00ff00u);
}

TEST_F (ListBoxesTest, TagClicksFlipTheRowAndReportTheNewState)
{
    Owner owner;
    TagListWidget tags (nullptr);
    tags.setBounds (0, 0, 100, 140);
    EXPECT_EQ (tags.add_tag ("BASS", false), 0);
    EXPECT_EQ (tags.add_tag ("LEAD", true), 1);
    juce::StringArray toggles;
    tags._on_tag_toggled.add_connection (&owner, [&] (int r, bool s) { toggles.add (juce::String (r) + (s ? " on" : " off")); });

    tags.listBoxItemClicked (1, click_event (tags, juce::ModifierKeys::leftButtonModifier, 5.0f));
    tags.listBoxItemClicked (0, click_event (tags, juce::ModifierKeys::rightButtonModifier, 5.0f));
    // A left click on the selected row 1 turns it off and a right click on row 0 turns it on; each
    // toggle reports the row's new state.
    EXPECT_EQ (toggles.joinIntoString (","), "1 off,0 on");
    EXPECT_TRUE (tags.is_tag_selected (0));
    EXPECT_FALSE (tags.is_tag_selected (1));

    // An index past the rows is ignored and reads back as unselected.
    tags.set_tag_selected (5, true);
    EXPECT_FALSE (tags.is_tag_selected (5));

    // Rows are drawn by their components, selected ones in the selection colour.
    auto* row0 = dynamic_cast<TagListItem*> (tags.get_row_component (0));
    ASSERT_NE (row0, nullptr);
    EXPECT_EQ (row0->get_tooltip(), "Click to toggle selection. Right-click to 'solo' selection.");
    save_screenshot (render (tags), "tag_list");
    EXPECT_EQ (strongest (render (*row0)).getARGB(), NamedColour ("text_on").get().getARGB());

    // After clear, lookups past the end give an empty text and false rather than failing.
    tags.clear();
    EXPECT_EQ (tags.get_tag_text (0), "");
    EXPECT_FALSE (tags.is_tag_selected (0));
    EXPECT_EQ (tags.getNumRows(), 0);
}
}
