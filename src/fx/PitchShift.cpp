/*
 * Granular pitch shifting over a ring of recent input. For each sample, every head reads the ring
 * by linear interpolation, weighted by its place in a Hann window. The anti-aliased input is then
 * recorded and mixed with the heads' sum. A head whose window ends is sent back behind the write
 * position. prepare sizes the ring and the window, so it must come before process.
 */
#include "fx/PitchShift.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
PitchShift::PitchShift()
{
    ring.set_size (4);
    heads.resize ((size_t) head_count);
    for (int j = 0; j < head_count; ++j)
    {
        heads[(size_t) j].position = (float) j * (float) ring.size / (float) head_count;
        heads[(size_t) j].increment = ratio;
    }
}

void PitchShift::_set_anti_alias() noexcept
{
    if (sample_rate <= 0.0)
        return;
    // Kept below the Nyquist frequency, which 20 kHz passes at rates under about 41 kHz.
    const double cutoff = std::min ({ 20000.0, 20000.0 / (double) ratio, 0.49 * sample_rate });
    // With +12 semitones (ratio 2) the cut-off is 10 kHz, so shifted material stays under 20 kHz;
    // at -12 semitones the 20 kHz cap applies instead.
    anti_alias.setCoefficients (juce::IIRCoefficients::makeLowPass (sample_rate, cutoff));
    anti_alias_set_ = true;
}

void PitchShift::set_semitones (float s) noexcept
{
    if (s == semitones)
        return;
    semitones = juce::jlimit (-12.0f, 12.0f, s);
    ratio = std::pow (2.0f, semitones / 12.0f);
    _set_anti_alias();
}

void PitchShift::set_window_ms (int ms)
{
    // 100 ms at 48 kHz gives 4800 samples, and the heads' window indices start 600 apart.
    window_length = (std::int32_t) (ms * sample_rate * 0.001);
    window.assign ((size_t) std::max (0, window_length), 0.0f);
    const float scale = 4.0f / (float) head_count;
    for (int i = 0; i < window_length; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (window_length - 1))) * scale;
    for (int i = 0; i < head_count; ++i)
        heads[(size_t) i].window_index = (std::int32_t) ((std::int64_t) window_length * i / head_count);
}

void PitchShift::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    // At 48 kHz the 220 ms ring asks for 10560 + 32 samples.
    ring.set_size ((int) (ring_ms * rate * 0.001 + 32));
    set_window_ms (window_ms);
    low_cut.prepare (rate);
    ring.clear();
    // The anti-alias filter is set only once a shift has been chosen; until then the input is
    // recorded unfiltered.
    if (semitones != -666.0f)
        _set_anti_alias();
}

void PitchShift::process (const float* in, float* out, int n) noexcept
{
    float* data = ring.data.getRawDataPointer();
    const int mask = ring.mask;
    // jitter_ms in samples: 40 ms at 48 kHz is 1920, of which 0 to 99.9 % is drawn at each
    // restart.
    const float jitter_per_unit = (float) (sample_rate / 1000.0) * (float) jitter_ms;
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (auto& head : heads)
        {
            const float w = head.window_index < window_length ? window[(size_t) head.window_index] : 0.0f;
            const int k = (int) head.position;
            const float f = head.position - (float) k;
            const float a = data[k & mask];
            const float b = data[(k + 1) & mask];
            sum += (a + (b - a) * f) * w;
            head.position += head.increment;
            if (++head.window_index >= window_length)
            {
                // The restarted head ends its window where the write position is now, less the jitter.
                head.window_index = 0;
                head.increment = ratio;
                const int r = jitter_random_.nextInt (32768);
                head.position = (float) (ring.size + ring.write) - (float) window_length * ratio
                              - jitter_per_unit * ((float) (r % 1000) / 1000.0f);
            }
        }
        // The heads read before the current sample is written.
        const float y = anti_alias_set_ ? anti_alias.processSingleSampleRaw (in[i]) : in[i];
        data[ring.write] = y;
        ring.write = (ring.write + 1) & mask;
        // The dry part is the low-passed input, not the raw one.
        out[i] = (1.0f - mix) * y + mix * sum;
    }
    low_cut.process (out, n);
}

void PitchShift::clear() noexcept
{
    ring.clear();
}
}
