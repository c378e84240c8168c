/*
 * Crushes one channel. It keeps a dry copy, upsamples the block, quantises the phase and magnitude
 * of each oversampled sample's Hilbert pair, downsamples, high-passes away the offset this leaves,
 * then crossfades with the dry copy by the smoothed wet share. prepare must run first so that the
 * mixer and the high-pass know their rates.
 */
#include "blocks/dsp/Crusher.h"

#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
Crusher::Crusher()
{
    dc.frequency = 10.0f;
    dc.saturate = true;
    os.set_factor (1);
}

void Crusher::set (float amp, float phase, float wet) noexcept
{
    amp_amount = amp;
    phase_amount = phase;
    mix.set_target (wet);
}

void Crusher::prepare (double rate)
{
    mix.set_sample_rate (rate);
    os.set_base_rate (rate);
    dc.set_highpass (os.get_rate());
}

void Crusher::reset() noexcept
{
    dc.s1 = 0.0f;
    dc.s2 = 0.0f;
    hilbert.reset();
    mix.snap_next = true;
}

float Crusher::crush_sample (float v) noexcept
{
    // Amount 0 gives 502 steps, 1 gives 2 and 0.5 gives 252.
    const float levels_amp = 502.0f - 500.0f * amp_amount;
    const float levels_phase = 502.0f - 500.0f * phase_amount;

    const auto [re, im] = hilbert.process (v);
    const float p = fast_atan2_turns (re, im);
    const float pq = std::abs (std::trunc (p * levels_phase) / levels_phase);
    const float m = std::hypot (re, im);
    // q0 is the phase's fraction less 0.5. The even polynomial is about -1 at q0 = 0 and about 1
    // at q0 = ±0.5, so it traces the cosine of the quantised phase, scaled by the magnitude.
    const float q0 = pq - std::trunc (pq) - 0.5f;
    const float q = q0 * q0;
    const float c = -(0.9975f + q * (-19.45375f + q * (59.87f - 55.9f * q)));
    return std::trunc (m * c * levels_amp) / levels_amp;
}

void Crusher::process (float* x, int n) noexcept
{
    dry.copy_from_raw (x, n);
    const auto up = os.process_up (x, n);
    for (int i = 0; i < up.size; ++i)
        up.samples[i] = crush_sample (up.samples[i]);
    os.process_down (x, n);
    dc.process_block (x, n);

    for (int i = 0; i < n; ++i)
    {
        const float g = mix.next();
        x[i] = g * x[i] + (1.0f - g) * dry.data[i];
    }
}
}
