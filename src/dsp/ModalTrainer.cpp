/*
 * Estimates a sample's pitch and builds one modal bank per channel from its spectrum. train loads
 * the file and averages its channels for the pitch estimate: average_frames sums windowed FFT
 * magnitudes over overlapping frames, and find_partials votes strong peaks into pitch classes.
 * train then folds the estimate into an octave range and pads short channels. compute_modal_bank
 * takes one long windowed FFT per channel, keeps up to 32 of the strongest well-separated peaks as
 * modes, and divides their frequencies by the strongest peak's.
 */
#include "dsp/ModalTrainer.h"

#include "core/PluginLog.h"
#include "dsp/AudioFileSample.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vexa
{
// A peak needs a strict rise into it and a fall after any plateau; a plateau's middle index is
// returned. For {0,1,1,1,0} the peak is (1 + 4 - 1) / 2 = 2. The end samples are never peaks, and
// a plateau that rises again is not one.
juce::Array<int> find_peaks (const juce::Array<float>& x)
{
    juce::Array<int> peaks;
    const int n = x.size();
    for (int i = 1; i < n - 1; ++i)
    {
        if (! (x[i - 1] < x[i]))
            continue;
        int m = i + 1;
        while (m < n - 1 && x[m] == x[i])
            ++m;
        if (x[m] < x[i])
        {
            peaks.add ((i + m - 1) / 2);
            i = m;
        }
    }
    return peaks;
}

// sin² of pi i / n: w[0] = 0 and w[n/2] = 1.
juce::Array<float> hann_window (int n)
{
    juce::Array<float> w;
    w.resize (n);
    for (int i = 0; i < n; ++i)
    {
        const float s = std::sin (3.1415927f * (float) i / (float) n);
        w.set (i, s * s);
    }
    return w;
}

float array_sum (const juce::Array<float>& x)
{
    return std::accumulate (x.begin(), x.end(), 0.0f);
}

std::pair<int, int> ModalTrainer::frame_layout (int length) const
{
    const int n = 1 << fft_order;
    // For length 5n this gives 12 frames spaced 5n/12 apart (unless max_frames is smaller), so
    // frames overlap by about half. For length 0 it gives 2 frames at spacing 0, both all zero.
    const int frames = std::min (2 * (length / n) + 2, max_frames);
    return { frames, length / frames };
}

juce::Array<float> ModalTrainer::average_frames (const juce::Array<float>& x) const
{
    const int n = 1 << fft_order;
    const int bins = n / 2 + 1;
    juce::Array<float> result;
    result.insertMultiple (0, 0.0f, bins);
    const auto w = hann_window (n);
    const int length = x.size();
    const auto [frames, spacing] = frame_layout (length);
    juce::dsp::FFT fft (fft_order);
    // The real-only transform works in a buffer of 2n floats and leaves interleaved real and
    // imaginary parts of bins 0..n/2.
    std::vector<float> frame ((size_t) (2 * n));
    auto* out = result.getRawDataPointer();
    for (int k = 0; k < frames; ++k)
    {
        const int start = k * spacing;
        // Frames running past the end are zero-padded; count never drops below 0.
        const int count = std::max (0, std::min (n, length - start));
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int j = 0; j < count; ++j)
            frame[(size_t) j] = x.getUnchecked (start + j) * w.getUnchecked (j);
        fft.performRealOnlyForwardTransform (frame.data(), true);
        for (int b = 0; b < bins; ++b)
            out[b] += std::hypot (frame[(size_t) (2 * b)], frame[(size_t) (2 * b + 1)]);
    }
    return result;
}

double ModalTrainer::find_partials (const juce::Array<float>& magnitudes, double rate) const
{
    const int bins = magnitudes.size();
    const auto peaks = find_peaks (magnitudes);
    if (peaks.isEmpty())
        return default_pitch;
    float strongest = 0.0f;
    for (int p : peaks)
        strongest = std::max (strongest, magnitudes[p]);

    juce::Array<int> selected;
    for (int p : peaks)
    {
        // Peaks are taken in bin order, so when more than max_peaks pass the threshold the lowest
        // bins are kept.
        if ((float) selected.size() >= max_peaks)
            break;
        if (magnitudes[p] > peak_threshold * strongest)
            selected.add (p);
    }
    if (selected.isEmpty())
        return default_pitch;

    const auto frequency_of = [&] (int bin) { return (double) bin * rate / 2.0 / (double) bins; };
    const auto class_of = [&] (double v)
    {
        if (! (v > 20.0 && v < 5000.0))
            return 0;
        // The class is the note number mod 12, counted from reference_pitch at note 69 and capped
        // at 128. Frequencies outside 20–5000 Hz vote for class 0.
        return (int) (std::min (12.0 * std::log2 (v / reference_pitch) + 69.0, 128.0) + 0.5) % 12;
    };
    float votes[12] = {};
    for (int p : selected)
        votes[class_of (frequency_of (p))] += magnitudes[p];
    int winner = -1;
    float best = 0.0f;
    // Strict > keeps the lowest class on a tie. If every vote is 0, winner stays -1 and no peak
    // matches.
    for (int c = 0; c < 12; ++c)
        if (votes[c] > best)
        {
            best = votes[c];
            winner = c;
        }
    for (int p : selected)
        if (class_of (frequency_of (p)) == winner)
            return frequency_of (p);
    return default_pitch;
}

double ModalTrainer::estimate_pitch (const juce::Array<float>& x, double rate) const
{
    return find_partials (average_frames (x), rate);
}

std::pair<std::shared_ptr<ModalBank>, std::shared_ptr<ModalBank>> ModalTrainer::train (const juce::String& path) const
{
    const AudioFileSample file (path, true);
    const int n = file.num_samples;
    juce::Array<float> left, right, mix;
    if (file.loaded && n > 0)
    {
        left.addArray (file.buffer.getReadPointer (0), n);
        // A mono file fills right from channel 0 as well.
        right.addArray (file.buffer.getReadPointer (file.stereo ? 1 : 0), n);
        mix = left;
        if (file.stereo)
            for (int i = 0; i < n; ++i)
                mix.set (i, (left[i] + right[i]) / 2.0f);
    }

    // An unloaded or empty file leaves mix empty; its frames are all zero, so no peaks are found
    // and the default pitch is used.
    const double f = estimate_pitch (mix, file.sample_rate);
    log_static ("Modal bank trainer - estimated pitch:", f);
    // Folds the estimate into an octave: 100 Hz becomes 200 Hz, 400 Hz becomes 200 Hz, 800 Hz
    // becomes 400 Hz, and 182–364 Hz stays.
    double h = f < 182.0 ? 2.0 * f : f;
    if (h > 364.0)
        h /= 2.0;
    log_static ("Modal bank trainer - octave adjusted pitch:", h);

    // Only files shorter than 4096 samples grow.
    const int padded = std::min (std::max (n, 4096), (int) (2.0 * file.sample_rate));
    // Index -1 appends the zeros at the end.
    for (auto* data : { &left, &right })
        if (data->size() < padded)
            data->insertMultiple (-1, 0.0f, padded - data->size());

    // Only an absolute path yields a bank name; otherwise the name is empty.
    const auto name = juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension() : juce::String();
    return { compute_modal_bank (left, file.sample_rate, name, (float) h),
             compute_modal_bank (right, file.sample_rate, name, (float) h) };
}

std::shared_ptr<ModalBank> ModalTrainer::compute_modal_bank (juce::Array<float> data, double rate, const juce::String& name,
                                                             float fallback_pitch) const
{
    constexpr int order = 17;
    constexpr int size = 1 << order;
    constexpr int bins = size / 2 + 1;
    log_static (concat ("compute modal filter with fame_size=", size));
    if (rate <= 0.0)
        return std::make_shared<ModalBank>();

    std::vector<float> frame (2 * size, 0.0f);
    const int length = data.size();
    // Short data (at most 163,840 samples) skips its onset.
    const int start = length / 5 + size >= length ? length / 5 : 0;
    const auto w = hann_window (size);
    for (int i = 0; i < size && start + i < length; ++i)
        frame[(size_t) i] = data.getUnchecked (start + i) * w.getUnchecked (i);
    float peak = 0.0f;
    // Scaling the windowed frame to a peak of 1 keeps the spectrum's level independent of the
    // file's.
    for (float v : frame)
        peak = std::max (peak, std::abs (v));
    if (peak > 0.0f)
        for (auto& v : frame)
            v /= peak;

    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (frame.data(), true);
    juce::Array<float> magnitudes;
    magnitudes.resize (bins);
    float largest = 0.0f;
    for (int b = 0; b < bins; ++b)
    {
        magnitudes.set (b, std::hypot (frame[(size_t) (2 * b)], frame[(size_t) (2 * b + 1)]));
        largest = std::max (largest, magnitudes[b]);
    }
    if (largest > 0.0f)
        for (auto& m : magnitudes)
            m /= largest;

    auto peaks = find_peaks (magnitudes);
    // Strongest first; the stable sort keeps the lower bin first on a tie.
    std::stable_sort (peaks.begin(), peaks.end(), [&] (int a, int b) { return magnitudes[a] > magnitudes[b]; });

    // About 2 Hz: closer peaks are one mode.
    const int spacing = (int) (262148.0 / rate + 0.5);
    juce::Array<int> accepted;
    juce::Array<float> ratios, gains;
    // At 48000 Hz, spacing = (int)(5.46 + 0.5) = 5 bins of about 0.366 Hz each, about 1.8 Hz. At
    // most 32 peaks are accepted.
    for (int p : peaks)
    {
        if (accepted.size() >= 32)
            break;
        bool near = false;
        for (int a : accepted)
            near = near || std::abs (a - p) <= spacing;
        if (near)
            continue;
        accepted.add (p);
        gains.add (magnitudes[p]);
        // The bin is converted to Hz: p / bins × rate / 2.
        ratios.add ((float) p / (float) bins * (float) rate * 0.5f);
    }

    // The strongest accepted peak is the fundamental, so its ratio becomes 1; weaker peaks below
    // it get ratios under 1.
    const float fundamental = ! ratios.isEmpty() && ratios[0] > 0.0f ? ratios[0] : fallback_pitch;
    log_static ("Modal bank trainer - second pitch adjustment:", fundamental);
    if (accepted.isEmpty())
        return std::make_shared<ModalBank>();
    for (auto& r : ratios)
        r /= fundamental;
    // A single accepted peak makes a one-mode bank, which process plays fully.
    return std::make_shared<ModalBank> (ratios, gains, name);
}
}
