#include "sources/Pv4Src.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <numeric>

namespace vexa
{
Pv4LayerSrc::Pv4LayerSrc (const std::vector<float>& x)
{
    constexpr int frame = 1024;
    const int n = (int) x.size();
    frames = std::max (1, (n + analysis_hop - 1) / analysis_hop);
    const size_t total = (size_t) (bin_count * frames);

    juce::dsp::FFT fft (10);
    std::vector<float> buffer (2 * frame);
    std::vector<std::complex<float>> analysis (total);
    for (int i = 0; i < frames; ++i)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int k = 0; k < frame; ++k)
        {
            const int s = analysis_hop * i + k;
            if (s < n)
                buffer[(size_t) k] = x[(size_t) s] * (float) std::sin (juce::MathConstants<double>::pi * k / frame);
        }
        fft.performRealOnlyForwardTransform (buffer.data(), true);
        for (int j = 0; j < bin_count; ++j)
            analysis[(size_t) (j + bin_count * i)] = { buffer[(size_t) (2 * j)], buffer[(size_t) (2 * j + 1)] };
    }

    magnitudes.resize (total);
    start_phasors.resize (total);
    std::vector<float> phases (total);
    for (size_t e = 0; e < total; ++e)
    {
        magnitudes[e] = std::hypot (analysis[e].real(), analysis[e].imag());
        phases[e] = std::atan2 (analysis[e].imag(), analysis[e].real());
        start_phasors[e] = { std::cos (phases[e]), std::sin (phases[e]) };
    }

    // The analysis array becomes the steps.
    steps = std::move (analysis);
    for (int i = 0; i < frames; ++i)
    {
        const int next = i + 1 < frames ? i + 1 : 0;
        for (int j = 0; j < bin_count; ++j)
        {
            const float delta = phases[(size_t) (j + bin_count * next)] - phases[(size_t) (j + bin_count * i)];
            steps[(size_t) (j + bin_count * i)] = { std::cos (delta), std::sin (delta) };
        }
    }
}

Pv4Src::Pv4Src (const std::array<const std::vector<float>*, 4>& layer_signals)
{
    static const std::vector<float> silence;
    std::vector<float> strength (Pv4LayerSrc::bin_count, 0.0f);
    for (size_t k = 0; k < 4; ++k)
    {
        layers[k] = std::make_shared<Pv4LayerSrc> (layer_signals[k] != nullptr ? *layer_signals[k] : silence);
        const auto& layer = *layers[k];
        for (int j = 0; j < layer.bins; ++j)
        {
            float largest = 0.0f;
            for (int i = 0; i < layer.frames; ++i)
                largest = std::max (largest, layer.magnitudes[(size_t) (j + layer.bins * i)]);
            strength[(size_t) j] += largest;
        }
    }

    bin_order.resize (Pv4LayerSrc::bin_count);
    std::iota (bin_order.begin(), bin_order.end(), 0);
    std::stable_sort (bin_order.begin(), bin_order.end(), [&] (int a, int b) { return strength[(size_t) a] < strength[(size_t) b]; });
}
}
