/*
 * Draws four circular slider looks from lines: each fills the circle background, then builds its
 * figure from the modulated value m in proportion to the area's width. Rose and spiral build paths
 * in curve, placing points with fast_cos_turns in turns rather than radians; star and moire lines
 * turn their figure inside a saved graphics state, so the rotation ends with the draw.
 */
#include "ui/widgets/styles/LinePatternLooks.h"

#include <cmath>

namespace vexa
{
// Folds u into t in [-0.5, 0.5), half a turn off, and negates an even polynomial in t squared. For
// u = 0: s = 0.25, the bracket is -0.9975 and the result 0.9975; for u = 0.5, s = 0 gives -0.9975.
float fast_cos_turns (float u)
{
    const float a = std::abs (u);
    const float t = (a - std::trunc (a)) - 0.5f;
    const float s = t * t;
    return -(((59.87f - 55.9f * s) * s - 19.45375f) * s + 0.9975f);
}

// ---- rose ----

juce::Path RoseStyle::curve (float m) const
{
    juce::Path p;
    if (! (n_points > 0.0f))
        return p;
    // k runs from min_fact at m = 0 to max_fact at m = 1; each point advances max_phi / n_points
    // turns.
    const float k = min_fact + (max_fact - min_fact) * m, step = max_phi / n_points;
    const float w = area.getWidth(), cx = area.getCentreX(), cy = area.getCentreY();
    float phi = 0.2f;
    // Runs while i is at most n_points, so 100 gives 101 vertices; phi steps before each point is
    // placed, so the first sits at 0.2 plus one step.
    for (int i = 0; (float) i <= n_points; ++i)
    {
        // The radius is signed, so negative lobes land on the opposite side.
        const float r = 0.46f * w * fast_cos_turns (k * phi);
        phi += step;
        const juce::Point<float> point (cx - r * fast_cos_turns (phi), cy + r * fast_cos_turns (phi - 0.25f));
        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }
    return p;
}

void RoseStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    g.setColour (slider.bar_clr.get());
    g.strokePath (curve (m), juce::PathStrokeType (area.getWidth() * line_thick, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void RoseStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
    target.add_float_param ("n_points", &n_points);
    target.add_float_param ("max_phi", &max_phi);
    target.add_float_param ("min_fact", &min_fact);
    target.add_float_param ("max_fact", &max_fact);
}

// ---- star ----

void StarStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    // q moves from inner_min to inner_max with m; with the defaults it passes zero at m = 0.5,
    // sending the inner points through the centre to the opposite diagonals.
    const float r = area.getWidth() / 2.0f, q = (inner_min + (inner_max - inner_min) * m) * r;
    const float cx = area.getCentreX(), cy = area.getCentreY();
    juce::Path p;
    p.startNewSubPath (cx - r, cy);
    p.lineTo (cx + q, cy + q);
    p.lineTo (cx, cy - r);
    p.lineTo (cx - q, cy + q);
    p.lineTo (cx + r, cy);
    p.lineTo (cx - q, cy - q);
    p.lineTo (cx, cy + r);
    p.lineTo (cx + q, cy - q);
    p.closeSubPath();
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (3.14f * m, cx, cy));
    g.setColour (slider.bar_clr.get());
    g.strokePath (p, juce::PathStrokeType (area.getWidth() * line_thick));
}

void StarStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("line_thick", &line_thick);
}

// ---- spiral ----

juce::Path SpiralStyle::curve (float m) const
{
    juce::Path p;
    if (! (n_points > 0.0f))
        return p;
    // Segments grow from 30 at m = 0 to n_points at m = 1; with 100 points and m = 0.5, n = 65.
    const int n = (int) ((n_points - 30.0f) * m) + 30;
    const float step = n_circles / n_points, w = area.getWidth(), cx = area.getCentreX(), cy = area.getCentreY();
    float phi = m;
    p.startNewSubPath (cx, cy);
    for (int i = 0; i <= n; ++i)
    {
        // Scaled by n_points, not n, so only at m = 1 does the spiral reach the half width; at m =
        // 0.5 with the defaults it stops at 0.65 of it.
        const float rho = ((float) i / n_points) * w * 0.5f;
        phi += step;
        p.lineTo (cx - rho * fast_cos_turns (phi), cy + rho * fast_cos_turns (phi - 0.25f));
    }
    return p;
}

void SpiralStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    const float w = area.getWidth();
    g.setColour (slider.bar_clr.get());
    g.strokePath (curve (m), juce::PathStrokeType (w * line_thick));
    const float d = (1.0f - line_thick) * w;
    g.drawEllipse (juce::Rectangle<float> (d, d).withCentre (area.getCentre()), line_thick * w);
}

void SpiralStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("n_circles", &n_circles);
    target.add_float_param ("n_points", &n_points);
    target.add_float_param ("line_thick", &line_thick);
}

// ---- moire_lines ----

void MoireLinesStyle::draw (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    fill_background (g);
    const auto inner = inner_square();
    const float d = inner.getWidth(), xi = inner.getX(), yi = inner.getY();
    const int n = (int) n_lines;
    if (n <= 0)
        return;
    juce::Graphics::ScopedSaveState outer (g);
    juce::Path disc;
    disc.addEllipse (inner);
    g.reduceClipRegion (disc);
    g.setColour (slider.bar_clr.get());
    for (int i = 0; i < n; ++i)
        g.drawLine (xi + (float) i * d / n_lines, yi, xi + (float) i * d / n_lines, yi + d, 1.0f);

    // Intersects with the square, so the disc clip stays in force; the outer saved state restores
    // both at the end.
    g.reduceClipRegion (juce::roundToInt (xi), juce::roundToInt (yi), juce::roundToInt (d), juce::roundToInt (d));
    juce::Graphics::ScopedSaveState state (g);
    // The second grid turns by up to 2.57 radians either way, and not at all at m = 0.5.
    g.addTransform (juce::AffineTransform::rotation (5.14f * (m - 0.5f), inner.getCentreX(), inner.getCentreY()));
    const float thickness = juce::jmin (area.getWidth() * line_thick * (m + 0.2f), 1.0f);
    // Starts four spacings left of the square and runs 20 units past its top and bottom, giving
    // the turned lines more reach across the disc.
    for (int i = -4; i < n; ++i)
        g.drawLine (xi + (float) i * d / n_lines, yi - 20.0f, xi + (float) i * d / n_lines, yi + d + 20.0f, thickness);
}

void MoireLinesStyle::add_properties (Layoutable& target)
{
    CircleLookBase::add_properties (target);
    target.add_float_param ("n_lines", &n_lines);
    target.add_float_param ("line_thick", &line_thick);
}
}
