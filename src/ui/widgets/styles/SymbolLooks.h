/*
 * Declares the looks that draw a slider's value as a symbol inside a circle. CircleLookBase lays
 * out a centred square area with a background disc coloured by back, and routes draw_value to the
 * four-argument draw with the value passed as both v and m. CircleLook<Derived> supplies clone by
 * copy-constructing the concrete Derived, so each concrete look declares only draw,
 * add_properties, its key and its tuning fields. The fields are plain floats and NamedColours with
 * their defaults given here. GainStyle also overrides resized.
 */
#pragma once

#include "ui/widgets/styles/SliderStyles.h"

// The looks that draw the value as a symbol inside a circle (and the gain wedge in a box).
// Message thread only.
namespace vexa
{
// Area: a square of 0.95 times the smaller side, centred; a background disc in "back".
class CircleLookBase : public SliderStyleBase
{
public:
    // Both the v and the m arguments of draw get v, so a look that tells them apart sees the same
    // number twice on this path.
    void draw_value (juce::Graphics& g, float v, SliderWidget& slider) override { draw (g, v, v, slider); }
    void resized (SliderWidget& slider, juce::Rectangle<float> bounds) override;
    void add_properties (Layoutable& target) override;

    // The square of 0.92 times the area's width, centred in the area.
    juce::Rectangle<float> inner_square() const;
    void fill_background (juce::Graphics& g) const;

    // Colour name of the background disc. It defaults to "invisible", and MoonStyle's constructor
    // replaces it with "shade3".
    NamedColour back { "invisible" };
};

template <typename Derived>
class CircleLook : public CircleLookBase
{
public:
    // The static_cast holds only when Derived is the concrete class that inherits
    // CircleLook<Derived>. The copy carries every tuning field over, back included.
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<Derived> (static_cast<const Derived&> (*this)); }
};

class SmoothStyle : public CircleLook<SmoothStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "smooth"; }
    float thick = 0.1f;
};

class MoonStyle : public CircleLook<MoonStyle>
{
public:
    // The name is set in the constructor body, and a clone uses the implicit copy constructor,
    // which copies whatever back holds at that moment.
    MoonStyle() { back.name = "shade3"; }
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "moon"; }
    float excursion = 0.5f;
    float darken = 0.7f;
};

class GainStyle : public CircleLook<GainStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    // Among these looks, only GainStyle overrides resized as well as draw.
    void resized (SliderWidget& slider, juce::Rectangle<float> bounds) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "gain"; }
    float line_thick = 0.05f;
    float db0 = 0.7f;
    NamedColour top_clr { "red" };
    NamedColour bot_clr { "green" };
};

class PanStyle : public CircleLook<PanStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "pan"; }
    // Diameters of the left and the right circle at m.
    std::pair<float, float> diameters (float m) const;
    float line_thick = 0.05f;
    float radius = 0.7f;
    float dist = 0.7f;
};

class SpreadStyle : public CircleLook<SpreadStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "spread"; }
    float line_thick = 0.02f;
    float radius = 0.7f;
};

class TiltStyle : public CircleLook<TiltStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "tilt"; }
    float line_thick = 0.05f;
};

class IrisPosStyle : public CircleLook<IrisPosStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "irispos"; }
    // From and to angle of the pie at m; equal angles draw no pie.
    static std::pair<float, float> pie_angles (float m);
    float line_thick = 0.01f;
    float radius = 0.2f;
    NamedColour ring_clr { "iris_pos_ring_clr" };
};

class ColourDotStyle : public CircleLook<ColourDotStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "clr_dot"; }
    float ring_thick = 0.04f;
    float min_r = 0.15f;
    float alpha0 = 1.0f;
    float alpha1 = 1.0f;
};
}
