#include "sources/Pv4Src.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <numeric>

namespace vexa
{
namespace
{
    // For each bin the index of the spectral peak it belongs to: the bins between two peaks are
    // split at the weakest bin between them.
    void locked_peaks (const float* m, int count, int* owner)
    {
        int previous = -1;   // the last peak found
        int start = 0;       // first bin not yet given to a peak
        for (int j = 0; j < count; ++j)
        {
            const bool rises = j == 0 || m[j] > m[j - 1];
            const bool holds = j + 1 == count || m[j] >= m[j + 1];
            if (! (rises && holds))
                continue;
            int split = j;   // bins from start up to split go to the previous peak
            if (previous >= 0)
            {
                split = previous;
                for (int k = previous + 1; k < j; ++k)
                    if (m[k] < m[split])
                        split = k;
                for (int k = start; k <= split; ++k)
                    owner[k] = previous;
                start = split + 1;
            }
            previous = j;
        }
        for (int k = start; k < count; ++k)
            owner[k] = previous >= 0 ? previous : k;
    }
}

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

    // The analysis array becomes the steps. Phase advances are measured only between frames that
    // lie wholly inside the signal: a frame cut off by the end (or the wrap back to frame 0) turns
    // a steady partial's phase difference into noise, so later frames reuse the last whole pair.
    // Pv4Src then locks them to the spectral peaks.
    steps = std::move (analysis);
    const int whole = n >= frame ? (n - frame) / analysis_hop + 1 : 0;
    whole_frames = juce::jlimit (1, frames, whole);
    const int pairs = std::min (whole, frames) - 1;
    for (int i = 0; i < frames; ++i)
    {
        const int from = pairs > 0 ? std::min (i, pairs - 1) : i;
        const int next = pairs > 0 ? from + 1 : (i + 1 < frames ? i + 1 : 0);
        for (int j = 0; j < bin_count; ++j)
        {
            const float delta = phases[(size_t) (j + bin_count * next)] - phases[(size_t) (j + bin_count * from)];
            steps[(size_t) (j + bin_count * i)] = { std::cos (delta), std::sin (delta) };
        }
    }
}

namespace
{
    // Every bin of a spectral peak advances at the peak's frequency: the mean of its bins' advances
    // in every layer, weighted by their power, over four frame pairs (1024 samples, one hop of
    // the layer separation). Bin by bin and layer by layer, the separated layers' level changes
    // (their partials swell and fade with every hop of the separation) read as frequencies pulled
    // towards each bin's centre, and a still position then plays each partial as several lines
    // some cents apart, beating. The layers share the peaks: they are parts of one sound.
    void lock_to_peaks (const std::array<std::shared_ptr<Pv4LayerSrc>, 4>& layers)
    {
        constexpr int bins = Pv4LayerSrc::bin_count;
        constexpr int span = 4;
        constexpr double pi = juce::MathConstants<double>::pi;
        const auto& first = *layers[0];
        const int frames = first.frames;
        const int pairs = first.whole_frames - 1;
        for (const auto& layer : layers)
            if (layer->frames != frames || layer->whole_frames != first.whole_frames)
                return;
        if (pairs <= 0)
            return;

        // Per frame pair and bin, the layers' power and their power-weighted advance, each advance
        // taken as a frequency near the bin's own (rad per hop).
        std::vector<float> power ((size_t) (bins * pairs)), moment ((size_t) (bins * pairs));
        for (const auto& layer : layers)
            for (int f = 0; f < pairs; ++f)
                for (int j = 0; j < bins; ++j)
                {
                    const size_t e = (size_t) (j + bins * f);
                    const double centre = pi * j * Pv4LayerSrc::analysis_hop / (bins - 1);
                    const double d = (double) std::arg (layer->steps[e]);
                    const double m = layer->magnitudes[e];
                    power[e] += (float) (m * m);
                    moment[e] += (float) (m * m * (centre + std::remainder (d - centre, 2.0 * pi)));
                }

        std::vector<std::complex<float>> locked ((size_t) bins);
        std::vector<float> level ((size_t) bins);
        std::vector<int> owner ((size_t) bins);
        std::vector<double> sum ((size_t) bins), weight ((size_t) bins);
        for (int p = 0; p < pairs; ++p)
        {
            std::fill (level.begin(), level.end(), 0.0f);
            for (const auto& layer : layers)
                for (int j = 0; j < bins; ++j)
                    level[(size_t) j] += layer->magnitudes[(size_t) (j + bins * p)];
            locked_peaks (level.data(), bins, owner.data());
            std::fill (sum.begin(), sum.end(), 0.0);
            std::fill (weight.begin(), weight.end(), 0.0);
            for (int t = 0; t < span; ++t)
            {
                const int f = juce::jlimit (0, pairs - 1, p - span / 2 + 1 + t);
                for (int j = 0; j < bins; ++j)
                {
                    sum[(size_t) owner[(size_t) j]] += moment[(size_t) (j + bins * f)];
                    weight[(size_t) owner[(size_t) j]] += power[(size_t) (j + bins * f)];
                }
            }
            for (int j = 0; j < bins; ++j)
            {
                const int o = owner[(size_t) j];
                const double d = weight[(size_t) o] > 0.0 ? sum[(size_t) o] / weight[(size_t) o]
                                                          : (double) std::arg (first.steps[(size_t) (j + bins * p)]);
                locked[(size_t) j] = { (float) std::cos (d), (float) std::sin (d) };
            }
            // The frames past the last whole pair share its steps.
            const int last = p + 1 < pairs ? p : frames - 1;
            for (const auto& layer : layers)
                for (int i = p; i <= last; ++i)
                    std::copy (locked.begin(), locked.end(), layer->steps.begin() + bins * i);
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

    lock_to_peaks (layers);

    bin_order.resize (Pv4LayerSrc::bin_count);
    std::iota (bin_order.begin(), bin_order.end(), 0);
    std::stable_sort (bin_order.begin(), bin_order.end(), [&] (int a, int b) { return strength[(size_t) a] < strength[(size_t) b]; });
}
}
