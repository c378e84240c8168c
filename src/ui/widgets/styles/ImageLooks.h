#pragma once

#include "ui/framework/Resources.h"
#include "ui/widgets/styles/SliderStyles.h"

#include <vector>

// The two looks that draw embedded images, and their image scaling. Message thread only.
namespace vexa
{
// The image resampled with the high-quality Lanczos resizer, in the source's pixel format; no
// image for no source or a pixel format other than ARGB, RGB or single channel.
juce::Image resize_image_lanczos (const juce::Image& source, int width, int height);
// JUCE's high-quality rescaling in steps of at most a factor of two per dimension, then to the
// exact size. The intermediate sizes are appended to steps when given.
juce::Image resize_image_stepwise (const juce::Image& source, int width, int height,
                                   std::vector<juce::Point<int>>* steps = nullptr);

struct ScaledImage
{
    // Resamples only when the size differs from the scaled image's; a zero size keeps it.
    void set_size (int width, int height);

    juce::Image source;
    juce::Image scaled;
    bool use_lanczos = false;
    int resample_count = 0;
};

// A level line with a ringed handle over an image that covers the slider.
class OctopusStyle : public SliderStyleBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void add_properties (Layoutable& target) override;
    juce::String get_key() const override { return "octopus"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<OctopusStyle> (*this); }

    juce::String image;
    float thick = 0.02f;
    ScaledImage scaled_image;
    juce::String loaded_name;
    NamedColour shade { "shade0" };
};

// A vertical bar over two images whose rotation, scale, position and opacity follow the value,
// with an orb strip on the left that shows modulation.
class PallexSliderStyle : public SliderStyleBase
{
public:
    void draw (juce::Graphics& g, float v, float m, SliderWidget& slider) override;
    void draw_value (juce::Graphics& g, float v, SliderWidget& slider) override;
    void resized (SliderWidget& slider, juce::Rectangle<float> bounds) override;
    void add_properties (Layoutable& target) override;
    void load_resources() override;
    juce::String get_key() const override { return "pallex"; }
    std::shared_ptr<ISliderStyle> clone() const override { return std::make_shared<PallexSliderStyle> (*this); }

    // Per transform, the values of image a at 0 and 1, then of image b at 0 and 1.
    float rotation[4] {}, x_offset[4] {}, y_offset[4] {}, x_scale[4] {}, y_scale[4] {}, opacity[4] {};
    juce::String file_a, file_b;
    BinaryImageHolder image_a, image_b;
    NamedColour non_bar_clr { "shade4" };
    NamedColour img_back_clr { "shade4" };
    NamedColour orb_clr { "slider_selected" };
    float orb_area_w = 0.2f;
    float orb_size = 3.0f;
    juce::Rectangle<float> full_area;

private:
    void _draw_images (juce::Graphics& g, float v, bool bipolar, const SliderWidget& slider);
};
}
