/*
 * Implements the process-wide look-and-feel on JUCE's V4 look, fetching each named colour from the
 * registry when it draws, so a colour reload shows at the next paint. Popup item texts may carry a
 * marker suffix: add_check_markers writes it and drawPopupMenuItem reads it back through
 * read_check_markers, choosing a cross, a dot or nothing for the tick cell and drawing the text
 * without the markers. getMouseCursorFor swaps in a lazily built trash-can cursor while
 * trash_cursor_wanted is set. Alert boxes, section headers, table header columns and combo-box
 * popups get their own geometry here.
 */
#include "ui/framework/LookAndFeel.h"

#include "ui/framework/NamedColour.h"
#include "ui/framework/Resources.h"

namespace vexa
{
namespace
{
const juce::String markers_mark = "%";
const juce::String check_mark = juce::String::charToString ((juce::juce_wchar) 0xa7);  // "§"
const juce::String active_mark = "$";

// Builds a temporary NamedColour on each call, so the value follows the registry's current
// generation and its high-contrast flag.
juce::Colour named (const char* name)
{
    return NamedColour (name).get();
}
}

// "Mute" with active true gives "Mute%§$"; with active false the "$" is left off, and
// read_check_markers then reports the item as not active.
juce::String add_check_markers (const juce::String& text, bool active)
{
    return text + markers_mark + check_mark + (active ? active_mark : juce::String());
}

juce::String add_all_check_markers (const juce::String& text)
{
    return text + markers_mark + check_mark + active_mark;
}

CheckMarkers read_check_markers (const juce::String& text)
{
    // A text without "%" passes through unchanged as a plain, active item that is not a check
    // item.
    if (! text.contains (markers_mark))
        return { false, true, text };
    // Each "%", "§" and "$" is removed wherever it stands, not only at the end: "Mute%§" gives a
    // check item that is not active, with text "Mute".
    auto rest = text.removeCharacters (markers_mark);
    CheckMarkers result;
    result.is_check_item = rest.contains (check_mark);
    result.active = rest.contains (active_mark);
    result.text = rest.removeCharacters (check_mark + active_mark);
    return result;
}

LookAndFeel::LookAndFeel()
{
    // Resolved once, here: the scheme is JUCE's and does not follow later colour reloads.
    auto scheme = getCurrentColourScheme();
    // Only these two UI colours change; the rest of the current scheme stays as JUCE has it.
    scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, named ("panel_back_clr"));
    scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::outline, named ("shade5"));
    setColourScheme (scheme);
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // While the flag is set, every component gets the trash cursor, whatever cursor it asks for
    // itself.
    if (trash_cursor_wanted)
    {
        // Built once and then reused until trash_cursor is reset, so its scale comes from the
        // display under the first component that asked for it.
        if (trash_cursor == nullptr)
        {
            // The image is drawn at 1/20 of its pixel size on a display of scale 1.
            float scale = 1.0f;
            // With no display found, the scale stays 1.
            if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getScreenBounds()))
                scale = (float) display->scale;
            // The hotspot is the image's top-left corner; on a display of scale 2 the factor
            // passed is 40.
            trash_cursor = std::make_shared<juce::MouseCursor> (get_binary_image ("trash_png"), 0, 0, 20.0f * scale);
        }
        return *trash_cursor;
    }

    // A ParentCursor is resolved by walking up the parents until one gives another cursor; if the
    // top is reached first, ParentCursor itself is returned.
    auto cursor = component.getMouseCursor();
    for (auto* parent = component.getParentComponent(); cursor == juce::MouseCursor::ParentCursor && parent != nullptr;
         parent = parent->getParentComponent())
        cursor = parent->getMouseCursor();
    return cursor;
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int button_height)
{
    // 60 % of the button height, but never under 15: a 20-pixel button gets 15, a 40-pixel one 24.
    return juce::Font (juce::jmax (0.6f * (float) button_height, 15.0f));
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& text_area,
                                juce::TextLayout& text_layout)
{
    // The background is filled after the outline and one pixel in from the edge; the saved state
    // ends the reduced clip at the closing brace, so it does not limit the icon and text drawn
    // later.
    const auto bounds = alert.getLocalBounds();
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.toFloat(), 4.0f, 2.0f);
    {
        juce::Graphics::ScopedSaveState state (g);
        const auto inner = bounds.reduced (1);
        g.reduceClipRegion (inner);
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle (inner.toFloat(), 4.0f);
    }

    // The icon side is at most 130 and at most the height plus 20; with extra components or more
    // than two buttons it is also capped at the text area's height plus 50.
    int icon_size = juce::jmin (130, bounds.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        icon_size = juce::jmin (icon_size, text_area.getHeight() + 50);
    // Offset by minus a tenth of its side, so the icon reaches past the box's top-left corner: a
    // 130-pixel icon starts at (-13, -13).
    const juce::Rectangle<int> icon_rect (icon_size / -10, icon_size / -10, icon_size, icon_size);

    int icon_space = 0;
    const auto type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::Colour colour;
        char character;
        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            colour = juce::Colour (0x66FF2A00);
            character = '!';
            icon.addTriangle ((float) icon_rect.getCentreX(), (float) icon_rect.getY(), (float) icon_rect.getRight(),
                              (float) icon_rect.getBottom(), (float) icon_rect.getX(), (float) icon_rect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            colour = named ("alert_icon_clr");
            // Every icon type other than warning and info draws '?'.
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (icon_rect.toFloat());
        }

        // The character is cut out of the shape.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font ((float) icon_rect.getHeight() * 0.9f, juce::Font::bold),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              (float) icon_rect.getX(), (float) icon_rect.getY(), (float) icon_rect.getWidth(),
                              (float) icon_rect.getHeight(), juce::Justification::centred, false);
        glyphs.createPath (icon);
        // Under even-odd filling, the glyph outlines lying inside the shape become holes.
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);
        // The text moves right by 80 pixels only when an icon was drawn.
        icon_space = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const int button_height = getAlertWindowButtonHeight();
    // The text starts 30 pixels down and ends above the button row plus 20 pixels.
    text_layout.draw (g, juce::Rectangle<int> (1 + icon_space, 30, alert.getWidth() - 2,
                                               alert.getHeight() - 2 - button_height - 20).toFloat());
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // One named colour fills the whole menu; width and height are not needed.
    g.fillAll (named ("popup_back_clr"));
}

LookAndFeel::PopupItemMetrics LookAndFeel::get_popup_item_metrics (juce::Rectangle<int> area) const
{
    // Uses the same insets as drawPopupMenuItem: one pixel all round, then up to 5 pixels per
    // side. An area of 200 by 32 leaves 188 by 30, giving a font height of 20 and a tick cell of
    // 20.
    auto r = area.reduced (1);
    const int inset = juce::jmin (5, area.getWidth() / 20);
    r.reduce (inset, 0);
    const float font_height = (float) r.getHeight() / 1.5f;
    return { font_height, juce::jmin (r.getWidth(), juce::roundToInt (font_height)) };
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool is_separator,
                                     bool is_active, bool is_highlighted, bool is_ticked, bool has_sub_menu,
                                     const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                     const juce::Colour*)
{
    if (is_separator)
    {
        auto r = area.reduced (5, 0);
        // Puts the one-pixel line near the middle: for a height of 21, 10 rows are removed, so the
        // line is row 10 of 0 to 20.
        r.removeFromTop (juce::jmin (r.getHeight(), juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f)));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 76));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    auto text_colour = named ("popup_text_normal");
    // Inactive items are half transparent; only active items are highlighted, and then the
    // highlighted text colour replaces the normal one.
    if (! is_active)
        text_colour = text_colour.withMultipliedAlpha (0.5f);
    if (is_highlighted && is_active)
    {
        g.setColour (named ("popup_back_highlighted"));
        g.fillRect (r);
        text_colour = named ("popup_text_highlighted");
    }

    const auto metrics = get_popup_item_metrics (area);
    // Matches the reduction in get_popup_item_metrics, so the left cell here has the size of its
    // tick_cell.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    font.setHeight (metrics.font_height);

    const auto markers = read_check_markers (text);
    // A plain ticked item counts as active-marked.
    const bool active_marked = markers.is_check_item ? markers.active : true;

    const int c = juce::jmin (r.getWidth(), juce::roundToInt (font.getHeight()));
    auto cell = r.removeFromLeft (c);
    // An icon wins over any marker; an unticked check item gets a cross, and a ticked item gets a
    // dot whether or not it is a check item. A plain unticked item still keeps its empty cell, so
    // the texts line up.
    if (icon != nullptr)
    {
        icon->drawWithin (g, cell.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // Only after an icon is there a gap of half the font height before the text.
        r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (font.getHeight() * 0.5f)));
    }
    else if (markers.is_check_item && ! is_ticked)
    {
        // For a 20-pixel cell the cross spans an 8-pixel square, drawn in lines of about 2.9
        // pixels.
        const float side = 0.4f * (float) c;
        const auto square = juce::Rectangle<float> (side, side).withCentre (cell.toFloat().getCentre());
        g.setColour (named (active_marked ? "popup_tick_off" : "popup_tick_inactive"));
        const float thickness = (float) c / 7.0f;
        g.drawLine ({ square.getTopLeft(), square.getBottomRight() }, thickness);
        g.drawLine ({ square.getBottomLeft(), square.getTopRight() }, thickness);
    }
    else if (is_ticked)
    {
        const float d = 0.4f * (float) c;
        g.setColour (named (active_marked ? "popup_tick_clr" : "popup_tick_inactive"));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (cell.toFloat().getCentre()));
    }

    if (has_sub_menu)
    {
        const float h = 0.6f * font.getHeight();
        // The arrow's width comes off the right of the text area, so the text cannot run under it.
        const auto arrow = r.removeFromRight (juce::jmin (r.getWidth(), (int) h));
        const float x = (float) arrow.getX();
        const float y = (float) (r.getY() + r.getHeight() / 2);
        juce::Path path;
        path.startNewSubPath (x, y - h * 0.5f);
        path.lineTo (x + 0.6f * h, y);
        path.lineTo (x, y + h * 0.5f);
        g.setColour (text_colour);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    g.setColour (text_colour);
    g.setFont (font);
    // The marker-free text is drawn on a single line, 3 pixels short of the right edge.
    g.drawFittedText (markers.text, r.withTrimmedRight (3), juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    g.setColour (named ("popup_header_line"));
    // The rule is drawn 10 % down, and the name in the top 80 %, aligned bottom-left, 12 pixels in
    // from the left and 4 short of the right.
    const float y = (float) area.getY() + 0.1f * (float) area.getHeight();
    g.drawLine ((float) area.getX(), y, (float) area.getRight(), y, 1.0f);
    g.setColour (named ("popup_header"));
    g.setFont (getPopupMenuFont());
    g.drawFittedText (name, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) (0.8f * (float) area.getHeight()),
                      juce::Justification::bottomLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    // drawPopupMenuItem resets this font's height for each item from the item's own height.
    return juce::Font (text_height);
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The popup is at least as wide as the box, its items are as tall as the box's label, and it
    // opens with the selected item in view.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withStandardItemHeight (label.getHeight());
}

void LookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& column_name,
                                         int, int width, int height, bool is_mouse_over, bool is_mouse_down, int column_flags)
{
    // A pressed column is filled with the full highlight, a hovered one at 62.5 % of its alpha.
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);
    if (is_mouse_down)
        g.fillAll (highlight);
    else if (is_mouse_over)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    juce::Rectangle<int> area (4, 0, width - 8, height);
    auto text_area = area;
    const bool forwards = (column_flags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (column_flags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        juce::Path triangle;
        // In unit space the triangle points up when sorted forwards (negative y) and down when
        // sorted backwards; it is scaled into a square of half the header height, inset by 2,
        // taken from the right of the text area.
        triangle.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        const auto square = text_area.removeFromRight (juce::jmin (height / 2, area.getWidth())).reduced (2).toFloat();
        g.setColour (named ("table_arrow"));
        g.fillPath (triangle, triangle.getTransformToScaleToFit (square, true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText (column_name, text_area,
                      (column_flags & centred_column_flag) != 0 ? juce::Justification::centred : juce::Justification::centredLeft, 1);
}
}
