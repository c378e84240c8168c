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
    steps = std::move (analysis);
    const int whole = n >= frame ? (n - frame) / analysis_hop + 1 : 0;
    whole_frames = juce::jlimit (1, frames, whole);
    const int pairs = std::min (whole, frames) - 1;
    const auto pair_of = [&] (int i) { return pairs > 0 ? juce::jlimit (0, pairs - 1, i) : i; };
    const auto next_of = [&] (int i) { return pairs > 0 ? i + 1 : (i + 1 < frames ? i + 1 : 0); };

    // Each bin's advance per hop as a frequency near the bin's own (rad per hop).
    constexpr double pi = juce::MathConstants<double>::pi;
    std::vector<float> advance (total);
    for (int i = 0; i < frames; ++i)
        for (int j = 0; j < bin_count; ++j)
        {
            const size_t e = (size_t) (j + bin_count * i);
            const double centre = pi * j * analysis_hop / (frame / 2);
            const double d = (double) phases[(size_t) (j + bin_count * next_of (i))] - (double) phases[e];
            advance[e] = (float) (centre + std::remainder (d - centre, 2.0 * pi));
        }

    // Every bin of a spectral peak advances at the peak's frequency: the mean of its bins' advances
    // weighted by their power, over four frame pairs (1024 samples, one hop of the layer
    // separation). Bin by bin, the separated layers' level changes (their partials swell and fade
    // with every hop of the separation) read as frequencies pulled towards each bin's centre, and
    // a still position then plays each partial as several lines some cents apart, beating.
    constexpr int span = 4;
    std::vector<int> owner ((size_t) bin_count);
    std::vector<double> sum ((size_t) bin_count), weight ((size_t) bin_count);
    for (int i = 0; i < frames; ++i)
    {
        const int from = pair_of (i);
        locked_peaks (magnitudes.data() + bin_count * from, bin_count, owner.data());
        std::fill (sum.begin(), sum.end(), 0.0);
        std::fill (weight.begin(), weight.end(), 0.0);
        for (int t = 0; t < span; ++t)
        {
            const int f = pair_of (from - span / 2 + 1 + t);
            if (f < 0 || f >= frames)
                continue;
            for (int j = 0; j < bin_count; ++j)
            {
                const size_t e = (size_t) (j + bin_count * f);
                const double power = (double) magnitudes[e] * (double) magnitudes[e];
                sum[(size_t) owner[(size_t) j]] += power * advance[e];
                weight[(size_t) owner[(size_t) j]] += power;
            }
        }
        for (int j = 0; j < bin_count; ++j)
        {
            const int o = owner[(size_t) j];
            const double d = weight[(size_t) o] > 0.0 ? sum[(size_t) o] / weight[(size_t) o]
                                                      : (double) advance[(size_t) (j + bin_count * from)];
            steps[(size_t) (j + bin_count * i)] = { (float) std::cos (d), (float) std::sin (d) };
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
