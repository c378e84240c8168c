/*
 * Checks the editor's LookAndFeel: how menu item texts carry check-item markers, which named
 * colours and font sizes it hands out, and what its popup items, section headers, table headers
 * and cursors look like. The drawing tests paint into an ARGB image filled black and compare
 * single pixels with the ARGB values of named colours. A change to the colour table or to item
 * geometry therefore shows up here. draw_item and tick_centre fix one 200 × 30 item, so every
 * probe stays at a known position.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/LookAndFeel.h"

namespace vexa
{
namespace
{
using LookAndFeelTest = test::EditorTest;

// A one-character string built from a code point. The marker cases put it after "%" to turn a text
// into a check item.
const juce::String section = juce::String::charToString ((juce::juce_wchar) 0xa7);

juce::Image draw_item (LookAndFeel& laf, const juce::String& text, bool active, bool highlighted, bool ticked,
                       int width = 200, int height = 30)
{
    // The image starts transparent and is then filled black, so any pixel the item leaves alone
    // reads exactly 0xff000000.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // Only the active, highlighted and ticked flags vary. The item is never a separator and never
    // has a submenu, shortcut text, icon or own text colour.
    laf.drawPopupMenuItem (g, { 0, 0, width, height }, false, active, highlighted, ticked, false, text, {}, nullptr, nullptr);
    return image;
}

// The colour of the tick cell's centre for an item 30 px high: cell 19 px from x = 6.
juce::uint32 tick_centre (const juce::Image& image)
{
    // The tick cell spans x 6 to 25, so x 15 lies in its middle; y 15 is half of the 30 px height.
    return image.getPixelAt (15, 15).getARGB();
}
}

TEST_F (LookAndFeelTest, CheckMarkers)
{
    struct Case { juce::String text; bool check_item, active; juce::String label; };
    // "%" plus the marker makes a check item and a following "$" makes it active; both are
    // stripped from the label. Without "%" the text is left as it is. "A%%B$" loses both "%" and
    // the "$" but is still no check item. The add_ helpers must round-trip through
    // read_check_markers.
    const Case cases[] = {
        { "USE OPENGL%" + section, true, false, "USE OPENGL" },
        { "USE OPENGL%" + section + "$", true, true, "USE OPENGL" },
        { "PLAIN", false, true, "PLAIN" },
        { "PLAIN$" + section, false, true, "PLAIN$" + section },          // no "%": unchanged
        { "A%%B$", false, true, "AB" },
        { add_check_markers ("X", false), true, false, "X" },
        { add_check_markers ("X", true), true, true, "X" },
        { add_all_check_markers ("Y"), true, true, "Y" },
    };
    for (const auto& c : cases)
    {
        const auto m = read_check_markers (c.text);
        EXPECT_EQ (m.is_check_item, c.check_item) << c.text;
        EXPECT_EQ (m.active, c.active) << c.text;
        EXPECT_EQ (m.text, c.label) << c.text;
    }
}

TEST_F (LookAndFeelTest, ColourSchemeTakesNamedColours)
{
    LookAndFeel laf;
    // Each failure message names the colour table entry that the value stands for.
    EXPECT_EQ (laf.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff000000u) << "panel_back_clr";
    EXPECT_EQ (laf.findColour (juce::TextEditor::outlineColourId).getARGB(), 0xff909090u) << "shade5";
}

TEST_F (LookAndFeelTest, PopupItemMetricsAndButtonFonts)
{
    LookAndFeel laf;
    // Metrics for a 200 × 30 item. The 19 px tick cell is the width that tick_centre relies on.
    const auto m = laf.get_popup_item_metrics ({ 0, 0, 200, 30 });
    EXPECT_NEAR (m.font_height, 18.67f, 0.01f);
    EXPECT_EQ (m.tick_cell, 19);

    juce::TextButton button;
    struct Case { int height; float font; };
    // 10 and 20 px buttons both get a 15 px font; only the 40 px button grows, to 24.
    for (auto c : { Case { 20, 15.0f }, Case { 40, 24.0f }, Case { 10, 15.0f } })
        EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, c.height).getHeight(), c.font) << c.height;
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 20.0f);
}

TEST_F (LookAndFeelTest, PopupItemTicksAndCrosses)
{
    LookAndFeel laf;
    struct Case { const char* what; juce::String text; bool ticked; juce::uint32 centre; };
    const Case cases[] = {
        { "ticked plain item: dot", "SYNC", true, 0xff18eaf1 },                               // popup_tick_clr
        { "unticked inactive check item: cross", "USE OPENGL%" + section, false, 0xff535353 }, // popup_tick_inactive
        { "unticked active check item: cross", "USE OPENGL%" + section + "$", false, 0xffc80028 }, // popup_tick_off
        { "ticked inactive check item: dot", "USE OPENGL%" + section, true, 0xff535353 },
        { "unticked plain item: nothing", "SYNC", false, 0xff000000 },
    };
    for (const auto& c : cases)
    {
        // Every case is drawn active and not highlighted, so only the text markers and the tick
        // flag change what the cell shows.
        const auto image = draw_item (laf, c.text, true, false, c.ticked);
        test::save_screenshot (image, "popup_item_" + juce::String (c.what).replaceCharacters (" :", "__"));
        // An inactive check item shows the inactive colour whether it is ticked or not. An
        // unticked plain item leaves the black fill untouched.
        EXPECT_EQ (tick_centre (image), c.centre) << c.what;
    }
}

TEST_F (LookAndFeelTest, PopupItemBackgroundAndTextColours)
{
    LookAndFeel laf;
    auto brightest = [] (const juce::Image& image)
    {
        float best = 0.0f;
        // The scan starts at x 30 to skip the tick cell, so only the text is measured.
        for (int x = 30; x < 200; ++x)
            for (int y = 0; y < 30; ++y)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };

    const auto highlighted = draw_item (laf, "SAVE", true, true, false);
    EXPECT_EQ (highlighted.getPixelAt (190, 2).getARGB(), 0xff3d3d3du) << "popup_back_highlighted";
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getARGB(), 0xff000000u) << "the fill leaves a 1 px border";

    const auto inactive = draw_item (laf, "SAVE", false, true, false);
    EXPECT_EQ (inactive.getPixelAt (190, 2).getARGB(), 0xff000000u) << "an inactive item is never highlighted";
    const auto normal = draw_item (laf, "SAVE", true, false, false);
    EXPECT_GT (brightest (normal), 0.9f);
    // Inactive text is drawn at half alpha over black, which puts its brightest pixel near 0.5.
    EXPECT_NEAR (brightest (inactive), 0.5f, 0.05f) << "half the alpha of popup_text_normal";
}

TEST_F (LookAndFeelTest, TrashCursorOnlyWhileWanted)
{
    LookAndFeel laf;
    juce::Component parent, child;
    parent.addChildComponent (child);
    parent.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The child asks for its parent's cursor, so without the flag it resolves to the pointing
    // hand.
    child.setMouseCursor (juce::MouseCursor::ParentCursor);
    EXPECT_TRUE (laf.getMouseCursorFor (child) == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
        << "a parent cursor is taken from the parent";

    // Once the flag is set, any component gets the trash cursor instead of its own.
    laf.trash_cursor_wanted = true;
    const auto trash = laf.getMouseCursorFor (child);
    EXPECT_FALSE (trash == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (laf.getMouseCursorFor (parent) == trash) << "built once, then kept";
}

TEST_F (LookAndFeelTest, MenuAndTableHeadersDrawInNamedColours)
{
    LookAndFeel laf;
    juce::Image image (juce::Image::ARGB, 200, 35, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        laf.drawPopupMenuBackground (g, 200, 35);
    }
    // Read from the middle, where the background fill has replaced the black.
    EXPECT_EQ (image.getPixelAt (100, 15).getARGB(), 0xff101010u) << "popup_back_clr";
    {
        juce::Graphics g (image);
        laf.drawPopupMenuSectionHeader (g, { 0, 0, 200, 35 }, "FILTERS");
    }
    test::save_screenshot (image, "popup_section_header");
    EXPECT_EQ (image.getPixelAt (100, 3).getARGB(), 0xff18eaf1u) << "popup_header_line at a tenth of the height";

    juce::TableHeaderComponent header;
    juce::Image column (juce::Image::ARGB, 100, 24, true);
    {
        juce::Graphics g (column);
        laf.drawTableHeaderColumn (g, header, "NAME", 1, 100, 24, false, false, juce::TableHeaderComponent::sortedForwards);
    }
    test::save_screenshot (column, "table_header_sorted");
    // Looks for the sortedForwards arrow in x 80 to 95 of the 100 px column and stops at the first
    // pixel in table_arrow's colour.
    bool arrow = false;
    for (int x = 80; x < 96 && ! arrow; ++x)
        for (int y = 0; y < 24 && ! arrow; ++y)
            arrow = column.getPixelAt (x, y).getARGB() == 0xff18eaf1u;
    EXPECT_TRUE (arrow) << "the sort arrow in table_arrow at the right";
}
}
