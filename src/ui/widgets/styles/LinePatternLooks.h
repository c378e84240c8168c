#pragma once

#include "ui/widgets/styles/SymbolLooks.h"

// The looks drawn from lines inside a circle: rose curve, turning star, spiral and moire grids.
// Message thread only.
namespace vexa
{
// A polynomial cosine of an angle in turns (0.9975 at whole turns, not 1); the sine is
// fast_cos_turns (u - 0.25). The looks' shapes depend on these exact values.
float fast_cos_turns (float u);

class RoseStyle : public CircleLook<RoseStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "rose"; }
    // Empty for fewer than one step.
    juce::Path curve (float m) const;
    float line_thick = 0.02f;
    float n_points = 100.0f;
    float max_phi = 10.0f;
    float min_fact = 1.0f;
    float max_fact = 2.0f;
};

class StarStyle : public CircleLook<StarStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "star"; }
    float line_thick = 0.02f;
    float inner_min = -0.707f;
    float inner_max = 0.707f;
};

class SpiralStyle : public CircleLook<SpiralStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "spiral"; }
    // Empty for fewer than one point.
    juce::Path curve (float m) const;
    float n_circles = 8.0f;
    float n_points = 100.0f;
    float line_thick = 0.02f;
};

class MoireLinesStyle : public CircleLook<MoireLinesStyle>
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "moire_lines"; }
    float n_lines = 8.0f;
    float line_thick = 0.04f;
};
}
