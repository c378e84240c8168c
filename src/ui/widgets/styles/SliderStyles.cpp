/*
 * Builds slider looks by key and draws the flat bar, the three dials and the tuning text. Each
 * look paints the modulated value m as a bar or arc and the plain value v as a grab or pointer,
 * taking colours through the style_colours rules so disabled and selected sliders look alike
 * across looks. DialBase's angles are radians clockwise from twelve o'clock, as JUCE's pie
 * segments and rotations use them.
 */
#include "ui/widgets/styles/SliderStyles.h"

#include "params/PluginParam.h"
#include "ui/widgets/styles/ImageLooks.h"
#include "ui/widgets/styles/LinePatternLooks.h"
#include "ui/widgets/styles/SymbolLooks.h"
#include "ui/framework/PaintBackground.h"

#include <cmath>

namespace vexa
{
// Keys are compared in turn; an unknown key gives nullptr, so callers must check the result.
std::shared_ptr<ISliderStyle> create_slider_style (const juce::String& key)
{
    if (key == "bar")
        return std::make_shared<FlatBarSliderStyle>();
    if (key == "dial")
        return std::make_shared<DialSliderStyle>();
    if (key == "elegant_dial")
        return std::make_shared<ElegantDialStyle>();
    if (key == "full_dial")
        return std::make_shared<FullDialStyle>();
    if (key == "tuning")
        return std::make_shared<TuningStyle>();
    if (key == "smooth")
        return std::make_shared<SmoothStyle>();
    if (key == "moon")
        return std::make_shared<MoonStyle>();
    if (key == "gain")
        return std::make_shared<GainStyle>();
    if (key == "pan")
        return std::make_shared<PanStyle>();
    if (key == "spread")
        return std::make_shared<SpreadStyle>();
    if (key == "tilt")
        return std::make_shared<TiltStyle>();
    if (key == "irispos")
        return std::make_shared<IrisPosStyle>();
    if (key == "clr_dot")
        return std::make_shared<ColourDotStyle>();
    if (key == "rose")
        return std::make_shared<RoseStyle>();
    if (key == "star")
        return std::make_shared<StarStyle>();
    if (key == "spiral")
        return std::make_shared<SpiralStyle>();
    if (key == "moire_lines")
        return std::make_shared<MoireLinesStyle>();
    if (key == "octopus")
        return std::make_shared<OctopusStyle>();
    if (key == "pallex")
        return std::make_shared<PallexSliderStyle>();
    return nullptr;
}

namespace style_colours
{
juce::Colour scaled (juce::Colour c, float f)
{
    // Casting through int drops fractions: red 200 with disabled_factor becomes 142.
    return juce::Colour ((juce::uint8) (int) ((float) c.getRed() * f), (juce::uint8) (int) ((float) c.getGreen() * f),
                         (juce::uint8) (int) ((float) c.getBlue() * f), c.getAlpha());
}

juce::Colour grey (juce::Colour c)
{
    // (200, 100, 50) becomes (200, 200, 200).
    const auto level = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return juce::Colour (level, level, level, c.getAlpha());
}

juce::Colour back (const SliderWidget& slider)
{
    const auto c = slider.slider_back_clr.get();
    // A disabled background is darkened but not greyed.
    return slider.isEnabled() ? c : scaled (c, disabled_factor);
}

juce::Colour value (const SliderWidget& slider)
{
    // A disabled slider ignores selection.
    if (! slider.isEnabled())
        return scaled (grey (slider.bar_clr.get()), disabled_factor);
    return slider.selected ? slider.selected_clr.get() : slider.bar_clr.get();
}

juce::Colour grab (const SliderWidget& slider, bool darken_when_disabled)
{
    const auto c = slider.grab_clr.get();
    // Only darkens when asked; the dials pass false.
    return darken_when_disabled && ! slider.isEnabled() ? scaled (grey (c), disabled_factor) : c;
}

bool is_bipolar (const SliderWidget& slider)
{
    // A slider with no parameter counts as unipolar.
    return slider.param != nullptr && slider.param->description.bipolar;
}
}

void SliderStyleBase::setup_slider (SliderWidget& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

// ---- bar ----

juce::Rectangle<float> FlatBarSliderStyle::bar_rect (float u, bool bipolar) const
{
    // Unipolar bars fill upward from the bottom or rightward from the left: y = 0, h = 100, u =
    // 0.3 gives y 70, height 30.
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (! bipolar)
        return vertical ? juce::Rectangle<float> (x, y + (1.0f - u) * h, w, u * h) : juce::Rectangle<float> (x, y, u * w, h);
    if (! vertical)
    {
        // Bipolar bars span the middle and the value: x = 0, w = 100, u = 0.2 covers 20 to 50; u =
        // 0.8 covers 50 to 80.
        const float middle = x + w * 0.5f, at = x + u * w;
        return u <= 0.5f ? juce::Rectangle<float> (at, y, juce::jmax (0.0f, middle - at), h)
                         : juce::Rectangle<float> (middle, y, at - middle, h);
    }
    // Vertically, h = 100 and u = 0.2 cover y 50 to 80, and u = 0.8 covers y 20 to 50; jmax keeps
    // heights from going negative.
    return u <= 0.5f ? juce::Rectangle<float> (x, y + h * 0.5f, w, juce::jmax (0.0f, h * 0.5f - u * h))
                     : juce::Rectangle<float> (x, y + (1.0f - u) * h, w, juce::jmax (0.0f, u * h - h * 0.5f));
}

static void draw_bar_frame (juce::Graphics& g, const juce::Rectangle<float>& area, const SliderWidget& slider)
{
    // with_frame is a float flag, on above 0.5.
    if (slider.with_frame > 0.5f)
        draw_bevel_frame (g, area, juce::Colour (0xFF535353u), juce::Colour (0xFF000000u));
}

void FlatBarSliderStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    g.setColour (style_colours::back (slider));
    g.fillRect (area);
    g.setColour (style_colours::value (slider));
    g.fillRect (bar_rect (m, style_colours::is_bipolar (slider)));
    draw_bar_frame (g, area, slider);

    // The grab follows the value, the bar its modulation.
    g.setColour (style_colours::grab (slider, true));
    if (vertical)
    {
        const float gh = area.getHeight() * slider.grab_size;
        // The grab moves over the height less its own, so it stays inside: h = 100, grab_size 0.1
        // and v = 0.5 put its top 45 down.
        g.fillRect (area.getX(), area.getY() + (1.0f - v) * (area.getHeight() - gh), area.getWidth(), gh);
    }
    else
    {
        const float gw = area.getWidth() * slider.grab_size;
        g.fillRect (area.getX() + v * (area.getWidth() - gw), area.getY(), gw, area.getHeight());
    }
}

void FlatBarSliderStyle::draw_value (juce::Graphics& g, float v, SliderWidget& slider)
{
    // Without a parameter there is no grab, and a disabled bar fades further than a bound one.
    const bool enabled = slider.isEnabled();
    const auto back = slider.slider_back_clr.get();
    // Disabled, the background drops to a third and the greyed bar to a quarter, darker than the
    // disabled_factor that draw uses.
    g.setColour (enabled ? back : style_colours::scaled (back, 0.33333334f));
    g.fillRect (area);
    if (enabled)
        g.setColour (slider.selected ? slider.selected_clr.get() : slider.bar_clr.get());
    else
        g.setColour (style_colours::scaled (style_colours::grey (slider.bar_clr.get()), 0.25f));
    // Always filled from the edge, even for bipolar parameters.
    g.fillRect (bar_rect (v, false));
    draw_bar_frame (g, area, slider);
}

void FlatBarSliderStyle::resized (SliderWidget& slider, juce::Rectangle<float> bounds)
{
    area = bounds;
    // A square counts as horizontal; the drag style is set again on each resize.
    vertical = bounds.getWidth() < bounds.getHeight();
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

// ---- dials ----

std::pair<float, float> DialBase::value_arc (float m, bool bipolar) const
{
    // Bipolar arcs start at the top, where angle_of (0.5) = 2π also points, and swing either way:
    // with dial_frac 0.8, m = 0.75 ends at 0.4π and m = 0.25 at -0.4π.
    if (bipolar)
        return { 0.0f, 2.0f * (m - 0.5f) * dial_frac * pi };
    // With dial_frac 0.8 the range is 1.2π to 2.8π, leaving a gap centred at the bottom.
    return { start_angle(), angle_of (m) };
}

juce::Rectangle<float> DialBase::dial_square (float d) const
{
    return { area.getX() + (area.getWidth() - d) * 0.5f, area.getY() + (area.getHeight() - d) * 0.5f, d, d };
}

juce::Path DialBase::pointer (juce::Rectangle<float> square, float thick_, float grab_size, float angle)
{
    const float r = square.getWidth() * 0.5f, gw = square.getWidth() * thick_ * 0.25f;
    juce::Path p;
    // Built pointing up from the outer edge inward over r × grab_size, thick / 2 of the side wide,
    // then turned about the origin before moving to the centre; the other order would swing it
    // around the wrong point.
    p.addRectangle (-gw, -r, 2.0f * gw, r * grab_size);
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (square.getCentreX(), square.getCentreY()));
    return p;
}

void DialBase::fill_arc (juce::Graphics& g, juce::Rectangle<float> square, float from, float to, float inner)
{
    juce::Path p;
    // inner is the hole's share of the diameter, so 1 - thick leaves a ring thick times the radius
    // wide.
    p.addPieSegment (square, from, to, inner);
    g.fillPath (p);
}

void DialSliderStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const auto square = dial_square (juce::jmin (area.getWidth(), area.getHeight()));
    // A non-positive thick_back, the default -1, falls back to thick.
    const float tb = thick_back > 0.0f ? thick_back : thick;
    g.setColour (style_colours::back (slider));
    fill_arc (g, square, start_angle(), end_angle(), 1.0f - tb);

    // A thicker background ring holds the value ring in its middle.
    const float d = square.getWidth() * (thick_back > 0.0f ? 1.0f - (thick_back - thick) * 0.5f : 1.0f);
    const auto value_square = square.withSizeKeepingCentre (d, d);
    const auto arc = value_arc (m, style_colours::is_bipolar (slider));
    g.setColour (style_colours::value (slider));
    fill_arc (g, value_square, arc.first, arc.second, 1.0f - thick);

    g.setColour (style_colours::grab (slider, false));
    g.fillPath (pointer (value_square, thick, slider.grab_size, angle_of (v)));
}

void DialSliderStyle::add_properties (Layoutable& target)
{
    target.add_float_param ("dial_frac", &dial_frac);
    target.add_float_param ("thick", &thick);
    target.add_float_param ("thick_back", &thick_back);
}

void ElegantDialStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    // Shrunk by half the grab size so the marker, grab_size of d across, fits in the area.
    const float d = (1.0f - slider.grab_size * 0.5f) * juce::jmin (area.getWidth(), area.getHeight());
    const auto square = dial_square (d);
    g.setColour (style_colours::back (slider));
    fill_arc (g, square, start_angle(), end_angle(), 1.0f - thick);

    const auto value_colour = style_colours::value (slider);
    // knob_alpha is clamped to 0 to 255.
    const auto alpha = knob_alpha <= 0.0f ? 0 : knob_alpha >= 1.0f ? 255 : juce::roundToInt (knob_alpha * 255.0f);
    g.setColour (value_colour.withAlpha ((juce::uint8) alpha));
    const float k = d * knob_size;
    g.fillEllipse (square.withSizeKeepingCentre (k, k));

    const auto arc = value_arc (m, style_colours::is_bipolar (slider));
    g.setColour (value_colour);
    fill_arc (g, square, arc.first, arc.second, 1.0f - thick);

    // The marker sits in the middle of the ring, turned with the value.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (angle_of (v), square.getCentreX(), square.getCentreY()));
    const float s = d * slider.grab_size;
    // A quarter of thick × d is half the ring width.
    const juce::Point<float> centre (square.getCentreX(), square.getY() + thick * d * 0.25f);
    const auto dot = [&] (float diameter, juce::Colour c)
    {
        g.setColour (c);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    };
    // A black rim, a grab-coloured band and a black centre, at 7/7, 5/7 and 2/7 of s.
    dot (s, juce::Colour (0xFF000000u));
    dot (5.0f * s / 7.0f, style_colours::grab (slider, false));
    dot (2.0f * s / 7.0f, juce::Colour (0xFF000000u));
}

void ElegantDialStyle::add_properties (Layoutable& target)
{
    target.add_float_param ("dial_frac", &dial_frac);
    target.add_float_param ("thick", &thick);
    target.add_float_param ("knob_size", &knob_size);
    target.add_float_param ("knob_alpha", &knob_alpha);
}

void FullDialStyle::draw (juce::Graphics& g, float v, float, SliderWidget& slider)
{
    const auto plain = slider.bar_clr.get();
    // Ring and pointer share one colour; selection has no effect and m is not drawn.
    g.setColour (slider.isEnabled() ? plain : style_colours::scaled (style_colours::grey (plain), style_colours::disabled_factor));
    const auto square = dial_square (juce::jmin (area.getWidth(), area.getHeight()));
    // The ring is always whole, so dial_frac only sets the pointer's range.
    fill_arc (g, square, 0.0f, 2.0f * pi, 1.0f - thick);
    g.fillPath (pointer (square, thick, slider.grab_size, angle_of (v)));
}

void FullDialStyle::add_properties (Layoutable& target)
{
    target.add_float_param ("dial_frac", &dial_frac);
    target.add_float_param ("thick", &thick);
}

// ---- tuning ----

juce::String TuningStyle::text_for (float value)
{
    // std::round takes halves away from zero: 2.5 gives "+3", and -0.4 gives "+-0".
    const auto n = (int) std::round (value);
    if (n == 0)
        return "+-0";
    return n > 0 ? "+" + juce::String (n) : juce::String (n);
}

void TuningStyle::draw (juce::Graphics& g, float, float, SliderWidget& slider)
{
    // Reads the parameter's value rather than v, so without a parameter nothing is drawn.
    if (slider.param == nullptr)
        return;
    g.setColour (slider.selected ? slider.selected_clr.get() : slider.bar_clr.get());
    g.setFont (juce::Font (juce::jmax (area.getHeight(), 2.0f)));
    const juce::Rectangle<int> box (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()), juce::roundToInt (area.getWidth()),
                                    juce::roundToInt (area.getHeight()));
    g.drawFittedText (text_for (slider.param->get_value()), box, juce::Justification::centredRight, 1, 0.0f);
}
}
