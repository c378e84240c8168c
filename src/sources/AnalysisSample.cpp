/*
 * Loads a mono signal from an audio file and prepares it for spectral re-synthesis. The steps are
 * peak normalisation, rate conversion with soxr or with Lagrange interpolation to a pitch-locked
 * rate, a fade at the tail, and choosing and reading analysis frames. The class methods change
 * samples and sample_rate in place and together, so any later step sees a consistent rate.
 */
#include "sources/AnalysisSample.h"

#include "core/PathText.h"
#include "core/PluginLog.h"
#include "dsp/AudioFileSample.h"
#include "dsp/ModalTrainer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <soxr.h>

#include <cmath>

namespace vexa
{
double fold_pitch (double f)
{
    if (! std::isfinite (f) || f <= 0.0)
        return f;
    // Example: 100 Hz doubles to 200 Hz, and 800 Hz halves to 400 Hz and then to 200 Hz.
    while (f < 182.0)
        f *= 2.0;
    while (f > 364.0)
        f /= 2.0;
    return f;
}

std::vector<double> resample_array (const double* x, int count, double from, double to)
{
    if (count <= 0 || x == nullptr)
        return {};
    if (from == to)
        return { x, x + count };
    if (! (from > 0.0 && to > 0.0))
        return {};
    // Example: 1000 samples converted from 44100 Hz to 48000 Hz give floor (1088.4 + 0.5) = 1088
    // samples.
    const auto length = (size_t) std::floor ((double) count * to / from + 0.5);
    // Sixteen spare slots give the converter room past the expected length; afterwards the vector
    // is cut or zero-padded back to exactly that length.
    std::vector<double> out (length + 16, 0.0);
    const auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    // A 2 % transition band below the lower Nyquist frequency and the highest precision.
    auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
    quality.passband_end = 0.98;
    quality.precision = 32.0;
    size_t done = 0;
    const auto error = soxr_oneshot (from, to, 1, x, (size_t) count, nullptr, out.data(), out.size(), &done, &io,
                                     &quality, nullptr);
    if (error != nullptr)
        return {};
    out.resize (length, 0.0);
    return out;
}

void AnalysisSample::load (const juce::String& path, int channel)
{
    const AudioFileSample file (path, false);
    name = file_name (path);
    samples.clear();
    if (! file.loaded)
        return;
    sample_rate = file.sample_rate;
    // Only channel 2 on a file with at least two channels reads the second channel; every other
    // case reads the first.
    const int c = channel == 2 && file.buffer.getNumChannels() >= 2 ? 1 : 0;
    const auto* p = file.buffer.getReadPointer (c);
    samples.assign (p, p + file.num_samples);
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max (peak, std::abs (v));
    // After scaling, the largest absolute sample is 1; a silent file stays as it is.
    if (peak > 0.0f)
        for (auto& v : samples)
            v *= 1.0f / peak;
}

double AnalysisSample::duration() const
{
    if (sample_rate <= 0.0 || samples.empty())
        return 0.0;
    return (double) samples.size() / sample_rate;
}

double AnalysisSample::estimate_pitch() const
{
    juce::Array<float> x (samples.data(), (int) samples.size());
    const double f = ModalTrainer().estimate_pitch (x, sample_rate);
    return f > 0.0 ? f : 260.81;
}

void AnalysisSample::resample_to (double target_rate)
{
    if (target_rate == sample_rate || sample_rate <= 0.0)
        return;
    log_info3 ("Resampling to target sampling rate:", concat ("target_sr=", target_rate), concat ("_org_sr=", sample_rate));
    const std::vector<double> in (samples.begin(), samples.end());
    const auto out = resample_array (in.data(), (int) in.size(), sample_rate, target_rate);
    samples.assign (out.begin(), out.end());
    sample_rate = target_rate;
}

void AnalysisSample::resample_to_cycle_grid()
{
    if (sample_rate <= 0.0)
        return;
    const double p = estimate_pitch();
    if (p < 20.0)
        return;
    // Example: a 440 Hz pitch at 44100 Hz doubles c up to 128, because 64 x 440 = 28160 is still
    // below the rate. The new rate is then 56320 Hz, so one period spans 128 samples.
    int c = 2;
    while ((double) c * p < sample_rate)
        c *= 2;
    const double r = (double) c * p;
    const auto old_size = (int) samples.size();
    const auto new_size = (int) std::ceil ((double) old_size * r / sample_rate);

    // The interpolator reads a few samples past the last one it needs.
    std::vector<float> in (samples);
    in.resize (samples.size() + 64, 0.0f);
    std::vector<float> out ((size_t) new_size);
    juce::LagrangeInterpolator interpolator;
    // The ratio is input samples per output sample and is at most 1, since r never falls below the
    // current rate.
    interpolator.process (sample_rate / r, in.data(), out.data(), new_size);

    log_static ("Resampling to adjust to framesize:", concat ("freq_mul=", c), concat ("pitch=", p),
                concat ("old_sr=", sample_rate), concat ("new_sr=", r), concat ("old_size=", old_size),
                concat ("new_size=", new_size));
    samples = std::move (out);
    sample_rate = r;
}

void fade_out_range (std::vector<float>& x, int length, int end)
{
    if (length < 1)
        return;
    // Because k runs up to length inclusive, length + 1 samples are changed, the last one at index
    // end; indices outside x are skipped.
    for (int k = 0; k <= length; ++k)
    {
        const int j = end - length + k;
        if (j >= 0 && j < (int) x.size())
            // Slightly below pi: the last sample keeps a trace rather than 0.
            x[(size_t) j] *= std::cos ((float) k / (float) length * 3.1415193f * 0.5f);
    }
}

void AnalysisSample::fade_out_tail (int length, float threshold)
{
    int last = -1;
    // The search runs from the end and stops at the first value above threshold.
    for (int i = (int) samples.size() - 1; i >= 0 && last < 0; --i)
        if (std::abs (samples[(size_t) i]) > threshold)
            last = i;
    if (last < 0 || length <= 0)
        return;
    fade_out_range (samples, length, last);
}

std::pair<int, int> AnalysisSample::audible_range() const
{
    int first = -1, last = -1;
    for (int i = 0; i < (int) samples.size(); ++i)
        if (std::abs (samples[(size_t) i]) > 1e-6f)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    return { first, last };
}

std::vector<int> AnalysisSample::make_frame_starts (int frame_size, int frame_count, float warp, int min_step) const
{
    const auto [first, last] = audible_range();
    const int n = (int) samples.size();
    // When fewer than two samples are audible, the whole signal is used. Otherwise every frame
    // must fit before the last audible sample.
    const int start = first < last ? first : 0;
    const int end = first < last ? last - frame_size : n - frame_size;
    const int span = end - start;
    // Example: a span of 10000 with 20 frames gives a hop of 500; with min_step 256, count is
    // 10000 / 500 = 20.
    const int hop = (int) std::ceil ((double) span / (double) frame_count);
    const int count = span / std::max (min_step, hop);

    std::vector<int> starts;
    if (count <= 0)
    {
        starts.push_back (start);
        if (end > start)
            starts.push_back (end);
        return starts;
    }
    for (int s = start; s < end;)
    {
        const int k = (int) starts.size();
        starts.push_back (s);
        // Start k lies span x (k / count)^warp past start, so warp 1 spaces the starts evenly and
        // a warp above 1 packs them near the beginning. Each step still moves at least min_step
        // and is capped at end, which stops the loop.
        const int t = start + (int) ((double) span * std::pow ((double) k / (double) count, (double) warp));
        s = std::min (std::max (t, s + min_step), end);
    }
    // The final frame always begins at end, so the audible tail is covered.
    if (starts.back() < end)
        starts.push_back (end);
    return starts;
}

std::vector<float> AnalysisSample::read_frame (int start, int frame_size) const
{
    std::vector<float> y ((size_t) frame_size, 0.0f);
    for (int i = 0; i < frame_size; ++i)
    {
        const auto j = (size_t) start + (size_t) i;
        if (start >= 0 && j < samples.size())
            y[(size_t) i] = samples[j];
    }
    const int blend = std::min (32, frame_size);
    for (int i = 0; i < blend; ++i)
    {
        // With a full 32-sample blend, the last sample becomes exactly the frame's first.
        const float u = (float) i / 31.0f;
        auto& v = y[(size_t) (frame_size - blend + i)];
        v = (1.0f - u) * v + u * y[(size_t) i];
    }
    return y;
}
}
