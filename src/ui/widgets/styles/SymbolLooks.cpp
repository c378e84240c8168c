/*
 * Draws the circle-based symbol looks. Each paints inside the square area that
 * CircleLookBase::resized centres in the bounds, fills the background disc, then shows the
 * modulated value m and, in some looks, the plain value v as a second mark, all sized from the
 * area. Gain keeps its own non-square area and paints no disc. Rotations sit inside saved graphics
 * states so they end with the draw.
 */
#include "ui/widgets/styles/SymbolLooks.h"

#include <cmath>

namespace vexa
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
}

void CircleLookBase::resized (SliderWidget&, juce::Rectangle<float> b)
{
    // Bounds 200 × 100 give a 95 × 95 area at (52.5, 2.5): the largest centred square, inset by
    // 2.5% on each edge.
    const float c = juce::jmin (b.getWidth(), b.getHeight());
    area = { b.getX() + (b.getWidth() - c) / 2.0f + 0.025f * c, b.getY() + (b.getHeight() - c) / 2.0f + 0.025f * c, 0.95f * c, 0.95f * c };
}

void CircleLookBase::add_properties (Layoutable& target)
{
    // Looks that call this inherit the "back" colour name.
    target.add_string_param ("back", &back.name);
}

juce::Rectangle<float> CircleLookBase::inner_square() const
{
    const float d = 0.92f * area.getWidth();
    return area.withSizeKeepingCentre (d, d);
}

void CircleLookBase::fill_background (juce::Graphics& g) const
{
    g.setColour (back.get());
    g.fillEllipse (area);
}

// ---- smooth ----

void SmoothStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    const float t = thick / 2.0f;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto band = [&] (float x1, float y1, float x2, float y2)
    {
        juce::ColourGradient gradient (juce::Colour (0u), x1, y1, juce::Colour (0u), x2, y2, false);
        // The transparent stops spread with m: thick 0.2 gives 0.4, 0.5 and 0.6 at m = 0, and 0,
        // 0.5 and 1 at m = 1, widening the stripe to the whole disc.
        gradient.addColour ((0.5f - t) * (1.0f - m), juce::Colour (0u));
        gradient.addColour (0.5, slider.bar_clr.get());
        gradient.addColour (0.5f + t + (0.5f - t) * m, juce::Colour (0u));
        g.setGradientFill (gradient);
        g.fillEllipse (inner_square());
    };
    // Bands along both diagonals cross as an X.
    band (x, y + h, x + w, y);
    band (x, y, x + w, y + h);
}

void SmoothStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("thick", &thick);
}

// ---- moon ----

void MoonStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    // k is m's distance to the nearer end, 0 to 0.5; s is the lit ellipse's width as a share of
    // the area.
    const float f = excursion, k = juce::jmin (m, 1.0f - m), s = f + k;
    // r stretches the height as s nears f at the ends; the small constant keeps the divisor above
    // zero at m = 0 or 1.
    const float r = std::sqrt (s * s / (s * s - f * f + 0.0001f));
    // Below the middle the lit ellipse's left edge stays f widths left of centre, and above it its
    // right edge stays f widths right, so the lit side swaps at m = 0.5.
    const float o = m <= 0.5f ? -f : f - s;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // With excursion 0.2 and m = 0.5: s = 0.7 and r ≈ 1.04, so the ellipse is 0.7 of the width and
    // about 1.04 of the height.
    const float lit_h = (1.0f - 0.8f * std::abs (0.5f - m)) * h * r;
    const juce::Rectangle<float> lit (x + w / 2.0f + w * o, area.getCentreY() - lit_h / 2.0f, w * s, lit_h);

    const auto colour = slider.selected ? slider.selected_clr.get() : slider.bar_clr.get();
    const auto dark = juce::Colour::fromHSL (colour.getHue(), colour.getSaturationHSL(),
                                             juce::jmin (1.0f, colour.getLightness() * darken), colour.getFloatAlpha());
    juce::Graphics::ScopedSaveState state (g);
    // The disc gets a left-to-right gradient from dark to colour, and the clip set next leaves
    // only the lit ellipse visible.
    g.setGradientFill (juce::ColourGradient (dark, x, y, colour, x + w, y, false));
    juce::Path clip;
    clip.addEllipse (lit);
    g.reduceClipRegion (clip);
    g.fillEllipse (area);
}

void MoonStyle::add_properties (Layoutable& target)
{
    target.add_float_param ("excursion", &excursion);
    target.add_float_param ("darken", &darken);
    // No call to CircleLookBase::add_properties: the background is bound as "moon_back", not
    // "back".
    target.add_string_param ("moon_back", &back.name);
}

// ---- gain ----

void GainStyle::resized (SliderWidget&, juce::Rectangle<float> b)
{
    area = b.withSizeKeepingCentre (0.95f * b.getWidth(), 0.95f * b.getHeight());
}

void GainStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const float H = 0.8f * area.getHeight(), W = 0.95f * area.getWidth();
    const float y0 = area.getY() + (area.getHeight() - H) / 2.0f, yb = y0 + H, cx = area.getCentreX();
    // Tip at the bottom centre; u of W wide at u of H above it.
    const auto wedge = [&] (float u)
    {
        juce::Path p;
        p.startNewSubPath (cx, yb);
        p.lineTo (cx - u * W / 2.0f, y0 + (1.0f - u) * H);
        p.lineTo (cx + u * W / 2.0f, y0 + (1.0f - u) * H);
        p.closeSubPath();
        return p;
    };
    juce::ColourGradient gradient (top_clr.get(), 0.0f, y0, bot_clr.get(), 0.0f, yb, false);
    // This stop makes the lowest db0 of the span solid bot_clr, blending to top_clr above.
    gradient.addColour (1.0 - db0, bot_clr.get());
    g.setGradientFill (gradient);
    // The fill shows m and the outline v; both are floored at 0.03 so the wedge never vanishes.
    g.fillPath (wedge (juce::jlimit (0.03f, 1.0f, m)));
    g.setColour (slider.bar_clr.get());
    g.strokePath (wedge (juce::jlimit (0.03f, 1.0f, v)),
                  juce::PathStrokeType (W * line_thick, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void GainStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
    target.add_float_param ("db0", &db0);
    target.add_string_param ("top_clr", &top_clr.name);
    target.add_string_param ("bot_clr", &bot_clr.name);
}

// ---- pan ----

std::pair<float, float> PanStyle::diameters (float m) const
{
    const float p = 2.0f * m - 1.0f, D = area.getWidth() * radius;
    // The circle on the side p points to stays at D while the other shrinks: m = 0.75 gives p =
    // 0.5, left 0.5 D, right D.
    return { juce::jmin (1.0f - p, 1.0f) * D, juce::jmin (1.0f + p, 1.0f) * D };
}

void PanStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    const float D = area.getWidth() * radius, offset = D / 2.0f * dist;
    const auto [left, right] = diameters (m);
    g.setColour (slider.bar_clr.get());
    const float t = area.getWidth() * line_thick;
    g.drawEllipse (juce::Rectangle<float> (left, left).withCentre ({ area.getCentreX() - offset, area.getCentreY() }), t);
    g.drawEllipse (juce::Rectangle<float> (right, right).withCentre ({ area.getCentreX() + offset, area.getCentreY() }), t);
}

void PanStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
    target.add_float_param ("radius", &radius);
    target.add_float_param ("dist", &dist);
}

// ---- spread ----

void SpreadStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    // Area 100, radius 0.5: D = 50, with centres 12.5 either side at m = 1 and together at m = 0.
    const float D = radius * area.getWidth(), e = (1.0f - radius) * (D / 2.0f) * m;
    g.setColour (slider.bar_clr.get());
    for (float sign : { -1.0f, 1.0f })
        g.drawEllipse (juce::Rectangle<float> (D, D).withCentre ({ area.getCentreX() + sign * e, area.getCentreY() }),
                       area.getWidth() * line_thick);
}

void SpreadStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
    target.add_float_param ("radius", &radius);
}

// ---- tilt ----

void TiltStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    fill_background (g);
    const auto inner = inner_square();
    const float cx = inner.getCentreX(), cy = inner.getCentreY();
    juce::Path half;
    half.startNewSubPath (cx, inner.getY());
    // Clockwise from the top to the bottom, so closing gives the right half disc.
    half.addCentredArc (cx, cy, inner.getWidth() / 2.0f, inner.getHeight() / 2.0f, 0.0f, 0.0f, pi);
    half.closeSubPath();
    {
        juce::Graphics::ScopedSaveState state (g);
        // Goes from 0.9π at m = 0 down to 0.1π at 1; the filled half shows m, and the
        // grab-coloured outline shows v.
        g.addTransform (juce::AffineTransform::rotation ((1.0f - (0.8f * m + 0.1f)) * pi, cx, cy));
        g.setColour (slider.bar_clr.get());
        g.fillPath (half);
    }
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation ((1.0f - (0.8f * v + 0.1f)) * pi, cx, cy));
    g.setColour (slider.grab_clr.get());
    g.strokePath (half, juce::PathStrokeType (area.getWidth() * line_thick));
}

void TiltStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
}

// ---- irispos ----

std::pair<float, float> IrisPosStyle::pie_angles (float m)
{
    // The pie shrinks from full at m = 0 to nothing at 0.5, then grows again from 0: m = 0.25
    // covers π to 2π, m = 0.75 covers 0 to π.
    return m < 0.5f ? std::pair { 4.0f * pi * m, 2.0f * pi } : std::pair { 0.0f, (2.0f * m - 1.0f) * 2.0f * pi };
}

void IrisPosStyle::draw (juce::Graphics& g, float v, float m, SliderWidget&)
{
    fill_background (g);
    const auto inner = inner_square();
    const float w = area.getWidth(), cx = inner.getCentreX(), cy = inner.getCentreY();
    const auto ring = ring_clr.get();
    g.setColour (ring);
    g.drawEllipse (inner, w * line_thick);

    const auto [from, to] = pie_angles (m);
    // At m = 0.5 both angles are 0, so no pie is drawn.
    if (from != to)
    {
        juce::Path pie;
        pie.addPieSegment (inner, from, to, 0.0f);
        g.setColour (ring.withMultipliedAlpha (0.5f));
        g.fillPath (pie);
    }

    g.setColour (juce::Colour (0xFF000000u));
    const float dot = w * radius;
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre ({ cx, cy }));

    juce::Graphics::ScopedSaveState state (g);
    // The hand makes two full turns over v's range.
    g.addTransform (juce::AffineTransform::rotation (4.0f * pi * v, cx, cy));
    g.setColour (ring);
    g.drawLine (cx, inner.getY(), cx, cy, 2.5f * w * line_thick);
}

void IrisPosStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
    target.add_float_param ("radius", &radius);
}

// ---- clr_dot ----

void ColourDotStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    fill_background (g);
    const float w = area.getWidth(), D = (1.0f - ring_thick) * w;
    // Both diameters go from min_r to 1 of D: min_r 0.2, D = 90 and m = 0.5 give 54.
    const float dm = (min_r + (1.0f - min_r) * m) * D, dv = (min_r + (1.0f - min_r) * v) * D;
    const auto dot = slider.bar_clr.get().withMultipliedAlpha ((1.0f - m) * alpha0 + m * alpha1);
    g.setColour (dot);
    g.fillEllipse (juce::Rectangle<float> (dm, dm).withCentre (area.getCentre()));
    // Black when the v ring lies on or inside the m dot, where the dot's colour would hide it.
    g.setColour (dv <= dm ? juce::Colour (0xFF000000u) : dot);
    g.drawEllipse (juce::Rectangle<float> (dv, dv).withCentre (area.getCentre()), w * ring_thick);
}

void ColourDotStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("ring_thick", &ring_thick);
    target.add_float_param ("min_r", &min_r);
    target.add_float_param ("alpha0", &alpha0);
    target.add_float_param ("alpha1", &alpha1);
}
}
