/*
 * Draws a layout's frame from its frame_type string, using only the component's width and height
 * and the Layoutable's colour, corner and header fields. The debug outlines come first when
 * switched on. Then one branch is chosen: any type ending in "oval" fills a pill (outlined for
 * "foval"), "inner" draws a bevel, and "flat", "round", "fill" and "block" draw rectangles. Any
 * other type draws nothing more.
 */
#include "ui/framework/PaintBackground.h"

#include "ui/framework/Layoutable.h"

namespace vexa
{
namespace
{
constexpr float oval_corner_factor = 0.5f;
constexpr float sharp_end_factor = 1.2f;
constexpr float block_corner_factor = 0.05f;

// Clamps an alpha in 0..1 to a byte, for example 0.2 to 51; values at or past either end give 0 or
// 255.
juce::uint8 header_alpha_byte (float header_alpha)
{
    if (header_alpha <= 0.0f)
        return 0;
    if (header_alpha >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (header_alpha * 255.0f);
}
}

// The 2 px frame lines on the bottom and right sit 1 px inside the edge, and the 1 px outer lines
// lie on x + w and y + h themselves.
void draw_bevel_frame (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour outer, juce::Colour frame)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (frame);
    g.drawLine (x, y + h - 1, x + w, y + h - 1, 2.0f);
    g.drawLine (x, y + h - 1, x, y, 2.0f);
    g.drawLine (x, y, x + w, y, 2.0f);
    g.drawLine (x + w - 1, y, x + w - 1, y + h - 1, 2.0f);
    g.setColour (outer);
    g.drawLine (x, y + h, x + w, y + h);
    g.drawLine (x + w, y + h, x + w, y);
}

void paint_background (const Layoutable& l, juce::Graphics& g, const juce::Component& component)
{
    const float w = (float) component.getWidth();
    const float h = (float) component.getHeight();
    const juce::Rectangle<float> all (0.0f, 0.0f, w, h);
    const auto& type = l.frame_type;

    if (LayoutDebugOptions::outer_rect)
    {
        g.setColour (juce::Colour (0xff008000));
        g.drawRect (all, 1.0f);
    }
    if (LayoutDebugOptions::inner_rect)
    {
        g.setColour (juce::Colour (0xffffff00));
        g.drawRect (all, 1.0f);
    }

    if (type.endsWith ("oval"))
    {
        g.setColour (l.frame_clr.get());
        // Half the height times round_corners: on a 30 px high item, round_corners 1 gives a 15 px
        // corner and fully round ends. A sharp end is covered by a rectangle 1.2 corners wide (18
        // px here), which squares it.
        const float corner = h * oval_corner_factor * l.round_corners;
        g.fillRoundedRectangle (all, corner);
        const float e = corner * sharp_end_factor;
        if (l.sharp_left > 0.0f)
            g.fillRect (0.0f, 0.0f, e, h);
        if (l.sharp_right > 0.0f)
            g.fillRect (w - e, 0.0f, e, h);
        g.setColour (l.frame_clr2.get());
        if (type == "foval")
        {
            // The outline is inset by its thickness so the stroke stays inside, and jmax keeps the
            // inset size from going negative on tiny components.
            const float t = l.frame_thick;
            const juce::Rectangle<float> inner (t, t, juce::jmax (0.0f, w - 2 * t), juce::jmax (0.0f, h - 2 * t));
            g.drawRoundedRectangle (inner, corner, t);
        }
    }
    else if (type == "inner")
    {
        draw_bevel_frame (g, all, l.frame_clr.get(), juce::Colour (0xff000000));
    }
    else if (type == "flat")
    {
        g.setColour (l.frame_clr.get());
        g.drawRect (all, 1.0f);
    }
    else if (type == "round")
    {
        g.setColour (l.frame_clr.get());
        g.drawRoundedRectangle (all, h * block_corner_factor, 1.0f);
    }
    else if (type == "fill")
    {
        g.setColour (l.frame_clr.get());
        g.fillRect (all);
    }
    else if (type == "block")
    {
        // Corners are 5% of the height times round_corners, so 100 px and round_corners 1 give 5
        // px.
        const float corner = h * block_corner_factor * l.round_corners;
        g.setColour (l.frame_back_clr.get());
        g.fillRoundedRectangle (all, corner);

        // A greyed-out block takes the disabled colour as it is; otherwise the frame colour gets
        // header_alpha.
        const auto header = l.is_greyed_out() ? l.disabled_frame_clr.get()
                                              : l.frame_clr.get().withAlpha (header_alpha_byte (l.header_alpha));
        if (l.with_header > 0.5f)
        {
            // The header band is header_h of the height, measured up from the bottom: 0.2 on 100
            // px gives y0 = 80 and a 20 px band.
            const float y0 = (1.0f - l.header_h) * h;
            const float band = juce::jmax (0.0f, h - y0);
            // Square upper corners, rounded lower ones matching the block.
            juce::Path path;
            path.addRoundedRectangle (0.0f, y0, w, band, corner);
            // A plain rectangle over the upper half of the band squares its top corners, and
            // non-zero winding fills the union of the two shapes.
            path.addRectangle (0.0f, y0, w, juce::jmax (0.0f, band - band * 0.5f));
            path.setUsingNonZeroWinding (true);
            g.setColour (header);
            g.fillPath (path);
        }
        // The outline is drawn last so that it lies over the header band.
        g.setColour (l.frame_clr.get());
        g.drawRoundedRectangle (all, corner, l.frame_thick);
    }
}
}
