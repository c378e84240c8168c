#pragma once

#include "ui/widgets/SliderWidget.h"

#include <memory>

// The slider looks the layout script chooses by key, and the colour rules they share.
// Message thread only.
namespace vexa
{
// A new look with its default settings for a style key (compared exactly), or none.
std::shared_ptr<ISliderStyle> create_slider_style (const juce::String& key);

// Colour rules shared by the looks; each resolves the slider's named colour at draw time.
namespace style_colours
{
// Red, green and blue times f, truncated; alpha kept.
juce::Colour scaled (juce::Colour c, float f);
// Saturation 0 at the colour's own brightness (its largest component), alpha kept.
juce::Colour grey (juce::Colour c);
// A disabled slider shows its colours darkened to 5/7.
constexpr float disabled_factor = 0.71428573f;
juce::Colour back (const SliderWidget& slider);
juce::Colour value (const SliderWidget& slider);
juce::Colour grab (const SliderWidget& slider, bool darken_when_disabled);
bool is_bipolar (const SliderWidget& slider);
}

// Common set-up: dragging either way changes the value, no text box.
class SliderStyleBase : public ISliderStyle
{
public:
    void setup_slider (SliderWidget& slider) override;
};

class FlatBarSliderStyle : public SliderStyleBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void draw_value (juce::Graphics& g, float v, SliderWidget& slider) override;
    void resized (SliderWidget& slider, juce::Rectangle<float> bounds) override;
    juce::String get_key() const override { return "bar"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<FlatBarSliderStyle> (*this); }

    // The filled part for value u, in the area, from the edge or from the middle when bipolar.
    juce::Rectangle<float> bar_rect (float u, bool bipolar) const;
};

// Arc range and value arc shared by the three dials.
class DialBase : public SliderStyleBase
{
public:
    static constexpr float pi = 3.14159f;
    float dial_frac = 0.8f;
    float thick = 0.1f;

    float start_angle() const { return (2.0f - dial_frac) * pi; }
    float end_angle() const { return (2.0f + dial_frac) * pi; }
    float angle_of (float u) const { return start_angle() + (end_angle() - start_angle()) * u; }
    // From and to angle of the value arc at m.
    std::pair<float, float> value_arc (float m, bool bipolar) const;
    // The square of side d centred in the area.
    juce::Rectangle<float> dial_square (float d) const;
    // A pointer along the radius at the outer edge of the square, turned to angle.
    static juce::Path pointer (juce::Rectangle<float> square, float thick, float grab_size, float angle);
    static void fill_arc (juce::Graphics& g, juce::Rectangle<float> square, float from, float to, float inner);
};

class DialSliderStyle : public DialBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "dial"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<DialSliderStyle> (*this); }

    float thick_back = -1.0f;
};

class ElegantDialStyle : public DialBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "elegant_dial"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<ElegantDialStyle> (*this); }

    float knob_size = 0.7f;
    float knob_alpha = 0.4f;
};

class FullDialStyle : public DialBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "full_dial"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<FullDialStyle> (*this); }
};

// The parameter's value as a signed whole number ("+-0", "+3", "-3").
class TuningStyle : public SliderStyleBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    juce::String get_key() const override { return "tuning"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<TuningStyle> (*this); }

    static juce::String text_for (float value);
};
}
