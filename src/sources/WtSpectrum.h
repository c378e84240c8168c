#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <complex>
#include <memory>
#include <vector>

namespace vexa
{
// One spectral layer of a re-synthesis: sparse partials over `size` bins, with a display colour.
// Threads: built on the message or re-synthesis thread, then read only.
class WtSpec
{
public:
    struct Partial
    {
        int bin = 0;
        float re = 0.0f;   // magnitude for layers made by re-synthesis
        float im = 0.0f;
    };

    explicit WtSpec (int size);

    // A layer from a magnitude spectrum: every local peak (above its two neighbours on each side)
    // that is above the threshold. A 1025-bin spectrum gives a 1024-bin layer.
    static std::shared_ptr<WtSpec> from_peaks (const std::vector<float>& magnitudes, float threshold);

    void set_partial (int bin, float re, float im);   // replaces the partial of that bin, or appends
    void set_colour (juce::Colour c) noexcept { colour = c; }
    void sort_by_descending_mag();

    // The spectrum of `size` bins rebuilt from the strongest partials: a limit of at most 1 is a
    // fraction of the partials, above 1 a count; at least one partial is used when there is one.
    std::vector<std::complex<float>> to_spectrum (float limit);
    std::vector<std::complex<float>> to_spectrum (int count);

    // Stored form: [72367789, size, n, ARGB, (bin, re, im) x n], partials strongest first.
    juce::var to_var();
    // Null for anything but that form with a power-of-two size from 8 to 65536 and finite
    // partial values.
    static std::shared_ptr<WtSpec> from_var (const juce::var& v);

    int size;
    std::vector<Partial> partials;
    bool sorted = true;
    juce::Colour colour { 0u };

private:
    std::vector<std::complex<float>> _spectrum_of_strongest (int used);
};

// One layer's amplitude envelope (512 values over the source's duration after re-synthesis).
// Threads: as WtSpec.
struct WtEnv
{
    // Stored form: [525354, n, value x n] with the values as doubles.
    juce::var to_var() const;
    static std::shared_ptr<WtEnv> from_var (const juce::var& v);

    std::vector<float> values;
};
}
