#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace vexa
{
// The colour prototypes: one mel-band profile and one hue per prototype.
// Threads: the process's one list is filled by the first analysis that needs it (analyses run
// one at a time) and only read afterwards.
struct HueList
{
    // count and length (int32), then per prototype `length` values and a hue (float32), LE.
    void load (juce::InputStream& in);

    std::vector<std::vector<float>> prototypes;
    std::vector<float> hues;
};

HueList& shared_hue_list();
// Loads the embedded prototype table.
void load_hue_list (HueList& list);

// The display colour of a layer's magnitude spectrum (bins 0 .. n-1 spanning 0 Hz to half the
// rate): hue from the nearest colour prototypes, saturation from how peaky it is, brightness
// from its centroid. Threads: the re-synthesis thread.
juce::Colour colour_of_spectrum (const std::vector<float>& spectrum, double sample_rate);
// The circular mean of the two nearest prototypes' hues, each weighted by the other's distance.
float hue_from_spectrum (const std::vector<float>& spectrum, double sample_rate);
// The largest value in each of 20 mel bands up to 22050 Hz, scaled so the largest band is 1.
std::array<float, 20> mel_band_profile (const std::vector<float>& spectrum, double sample_rate);
double mel_of (double f);
// 1 for spectra held in the lowest bins, falling toward 0 as the energy moves up.
float centroid01 (const std::vector<float>& spectrum, double sample_rate);
// The mean of the weakest 97 % of the values over that of the strongest 3 %: 0 for a few peaks.
float peak_ratio (const std::vector<float>& spectrum);
// 0.5 - 0.5 cos (x pi / w) below w, 1 from w on.
float raised_cosine_step (float x, float w);
}
