/*
 * Resizes images and draws two image-based slider looks. resize_image_lanczos copies rows into
 * packed buffers for resize_lanczos3, while resize_image_stepwise doubles or halves toward the
 * target before a last rescale. ScaledImage keeps one resampled copy and redoes it only when the
 * size changes. OctopusStyle draws a filled band, an image and a ring handle at the value's
 * height. PallexSliderStyle blends two transformed images by value, hides the band the value does
 * not cover, then draws the grab bar and, for modulated parameters, an orb.
 */
#include "ui/widgets/styles/ImageLooks.h"

#include "params/PluginParam.h"
#include "platform/ImageResizer.h"

#include <cstring>

namespace vexa
{
juce::Image resize_image_lanczos (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};
    const auto format = source.getFormat();
    // Bytes per pixel; any other format gives an empty image.
    const int channels = format == juce::Image::ARGB ? 4 : format == juce::Image::RGB ? 3 : format == juce::Image::SingleChannel ? 1 : 0;
    if (channels == 0)
        return {};

    const int sw = source.getWidth(), sh = source.getHeight();
    // Both buffers are packed with no row padding, while bitmap lines may be padded, so rows are
    // copied one at a time.
    std::vector<uint8_t> in ((size_t) sw * (size_t) sh * (size_t) channels), out ((size_t) width * (size_t) height * (size_t) channels);
    {
        const juce::Image::BitmapData data (source, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < sh; ++y)
            std::memcpy (in.data() + (size_t) y * (size_t) sw * (size_t) channels, data.getLinePointer (y), (size_t) sw * (size_t) channels);
    }
    if (! resize_lanczos3 (in.data(), sw, sh, out.data(), width, height, channels))
        return {};
    juce::Image result (format, width, height, true);
    {
        const juce::Image::BitmapData data (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (data.getLinePointer (y), out.data() + (size_t) y * (size_t) width * (size_t) channels, (size_t) width * (size_t) channels);
    }
    return result;
}

juce::Image resize_image_stepwise (const juce::Image& source, int width, int height, std::vector<juce::Point<int>>* steps)
{
    if (! source.isValid())
        return {};
    if (source.getWidth() == width && source.getHeight() == height)
        return source;
    // Doubles while the double stays below the target, halves while the target is under half, else
    // stays. Example 1000 to 300: 500, then stays, and the final rescale goes 500 to 300; 100 to
    // 450: 200, 400, then 400 to 450.
    const auto next = [] (int current, int target) { return 2 * current < target ? 2 * current : target < current / 2 ? current / 2 : current; };
    auto image = source;
    for (;;)
    {
        const int nw = next (image.getWidth(), width), nh = next (image.getHeight(), height);
        if (nw == image.getWidth() && nh == image.getHeight())
            break;
        image = image.rescaled (nw, nh, juce::Graphics::highResamplingQuality);
        if (steps != nullptr)
            steps->push_back ({ nw, nh });
    }
    return image.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

void ScaledImage::set_size (int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return;
    // resample_count rises only when a new size forces a resample.
    if (scaled.isValid() && scaled.getWidth() == width && scaled.getHeight() == height)
        return;
    scaled = use_lanczos ? resize_image_lanczos (source, width, height) : resize_image_stepwise (source, width, height);
    ++resample_count;
}

// ---- octopus ----

void OctopusStyle::draw (juce::Graphics& g, float v, float, SliderWidget& slider)
{
    if (image != loaded_name)
    {
        // scaled starts as the unscaled source, so a slider of exactly the image's size needs no
        // resample.
        scaled_image.source = scaled_image.scaled = get_binary_image (image);
        scaled_image.use_lanczos = true;
        loaded_name = image;
    }
    scaled_image.set_size (slider.getWidth(), slider.getHeight());

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Example: h 100, grab_size 0.2, thick 0.02 give grab 20, t 2 and travel 88; v 0.5 puts yv at
    // y + 56, v 1 at y + 12, v 0 at y + 100.
    const float grab = h * slider.grab_size, t = juce::jmax (h * thick, 1.0f), travel = h - grab / 2.0f - t;
    const float yv = y + grab / 2.0f + t + (1.0f - v) * travel;

    // yv + v * travel is always y + h, so the band runs from the handle to the bottom.
    const juce::Rectangle<float> below (x, yv, w, v * travel);
    g.setColour (style_colours::scaled (shade.get(), style_colours::disabled_factor));
    g.fillRect (below);
    const auto plain = slider.bar_clr.get();
    g.setGradientFill (juce::ColourGradient (plain.withAlpha ((juce::uint8) 0x26), x, y, juce::Colour (0x26000000u), x, y + h, false));
    g.fillRect (below);

    if (scaled_image.scaled.isValid())
    {
        g.setOpacity (juce::jlimit (0.1f, 1.0f, v));
        g.drawImageAt (scaled_image.scaled, 0, juce::roundToInt (yv));
    }

    g.setColour (plain);
    g.drawLine (x, yv, x + (w - grab) / 2.0f, yv, t);
    g.drawLine (x + w, yv, x + (w + grab) / 2.0f, yv, t);
    g.drawEllipse (x + (w - grab) / 2.0f, yv - grab / 2.0f, grab, grab, t);
}

void OctopusStyle::add_properties (Layoutable& target)
{
    target.add_string_param ("image", &image);
    target.add_float_param ("thick", &thick);
}

// ---- pallex ----

void PallexSliderStyle::resized (SliderWidget& slider, juce::Rectangle<float> bounds)
{
    full_area = bounds;
    // The left orb_area_w share of the width is kept apart; area, where the bar is drawn, is the
    // rest.
    const float strip = bounds.getWidth() * orb_area_w;
    area = { bounds.getX() + strip, bounds.getY(), juce::jmax (0.0f, bounds.getWidth() - strip), bounds.getHeight() };
    vertical = true;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

void PallexSliderStyle::add_properties (Layoutable& target)
{
    // a0 and a1 are image a's settings at value 0 and 1, b0 and b1 are image b's; they fill
    // indices 0..3 of each array.
    const char* ends[4] = { "a0", "a1", "b0", "b1" };
    for (int i = 0; i < 4; ++i)
    {
        const juce::String end (ends[i]);
        target.add_float_param ("R_" + end, &rotation[i]);
        target.add_float_param ("TX_" + end, &x_offset[i]);
        target.add_float_param ("TY_" + end, &y_offset[i]);
        target.add_float_param ("SX_" + end, &x_scale[i]);
        target.add_float_param ("SY_" + end, &y_scale[i]);
        target.add_float_param ("AL_" + end, &opacity[i]);
    }
    target.add_string_param ("file_a", &file_a);
    target.add_string_param ("file_b", &file_b);
    target.add_string_param ("non_bar_clr", &non_bar_clr.name);
    target.add_string_param ("img_back_clr", &img_back_clr.name);
    target.add_string_param ("orb_clr", &orb_clr.name);
    target.add_float_param ("orb_area_w", &orb_area_w);
    target.add_float_param ("orb_size", &orb_size);
}

void PallexSliderStyle::load_resources()
{
    // An empty name loads nothing.
    if (file_a.isNotEmpty())
        image_a.load (file_a);
    if (file_b.isNotEmpty())
        image_b.load (file_b);
}

void PallexSliderStyle::_draw_images (juce::Graphics& g, float v, bool bipolar, const SliderWidget& slider)
{
    // Opacity follows t: for bipolar it is the distance from the centre, so v 0.25 and 0.75 both
    // give 0.5.
    const float t = bipolar ? 2.0f * std::abs (v - 0.5f) : v;
    const float W = (float) slider.getWidth(), H = (float) slider.getHeight();
    // Position, rotation and scale follow v itself, even for bipolar sliders.
    const auto lerp = [v] (const float* pair) { return (1.0f - v) * pair[0] + v * pair[1]; };
    for (int i = 0; i < 2; ++i)
    {
        const auto& holder = i == 0 ? image_a : image_b;
        if (! holder.image.isValid())
            continue;
        const int o = 2 * i;
        const float alpha = (1.0f - t) * opacity[o] + t * opacity[o + 1];
        // Rotation is in degrees around the centre; scale is per 200 px of height, so 1 on a 400
        // tall slider doubles the image; offsets are fractions of width and height.
        const auto transform = juce::AffineTransform::rotation (lerp (rotation + o) * juce::MathConstants<float>::twoPi / 360.0f, W / 2.0f, H / 2.0f)
                                   .scaled (lerp (x_scale + o) * H / 200.0f, lerp (y_scale + o) * H / 200.0f)
                                   .translated (lerp (x_offset + o) * W, lerp (y_offset + o) * H);
        g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
        g.drawImageTransformed (holder.image, transform, false);
    }

    // Only the band the value covers shows the images.
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (non_bar_clr.get());
    // Example bipolar v 0.75: the top 0.25h and the bottom half are covered, leaving the band from
    // the value down to the centre.
    if (! bipolar)
        g.fillRect (x, y, w, juce::jmax (0.0f, h - h * v));
    else
    {
        g.fillRect (x, y, w, juce::jmin (1.0f - v, 0.5f) * h);
        const float bottom = juce::jmin (v, 0.5f) * h;
        g.fillRect (x, y + h - bottom, w, bottom);
    }
    g.setColour (img_back_clr.get());
    // This width is orb_area_w of the full width, so the orb strip is painted over any image that
    // reached it.
    g.fillRect (full_area.getX(), full_area.getY(), juce::jmax (0.0f, full_area.getWidth() - (1.0f - orb_area_w) * full_area.getWidth()),
                full_area.getHeight());
}

void PallexSliderStyle::draw (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    g.setColour (img_back_clr.get());
    g.fillRect (area);
    _draw_images (g, v, style_colours::is_bipolar (slider), slider);

    const float gs = area.getHeight() * slider.grab_size;
    g.setColour (slider.selected ? slider.selected_clr.get() : slider.grab_clr.get());
    // v 1 puts the bar at the top, v 0 with its lower edge at the bottom.
    g.fillRect (area.getX(), area.getY() + (1.0f - v) * (area.getHeight() - gs), area.getWidth(), gs);

    if (slider.param != nullptr && slider.param->is_modulated())
    {
        // The orb follows the modulated value m the same way, sized orb_size of the bar height.
        const float s = gs * orb_size;
        g.setColour (slider.selected ? slider.selected_clr.get() : orb_clr.get());
        g.fillEllipse (area.getX(), area.getY() + (1.0f - m) * (area.getHeight() - s), s, s);
    }
}

void PallexSliderStyle::draw_value (juce::Graphics& g, float v, SliderWidget& slider)
{
    g.setColour (img_back_clr.get());
    g.fillRect (area);
    // The value display always draws the images as unipolar and without bar or orb.
    _draw_images (g, v, false, slider);
}
}
