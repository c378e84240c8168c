/*
 * Models a two-line chorus. Each channel is saturated and low-passed at 7 kHz into its own delay
 * line, and the line is read back at a delay swept by one shared triangle LFO. The read is shaped
 * by a 150 Hz peak and a 10 kHz low-pass, then mixed over the dry signal. set_mode picks a row of
 * rates and delay ranges, and configure turns it into centre and depth in samples. prepare must
 * come first: it sizes the rings, builds the filters and re-applies the stored mode at the real
 * rate.
 */
#include "fx/Juno60Chorus.h"

#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
namespace
{
    struct ModeRow
    {
        float rate_hz, a_min, a_max, b_min, b_max;
    };
    // Delays in seconds.
    constexpr ModeRow mode_rows[] = {
        { 0.513f, 0.00154f, 0.00515f, 0.00151f, 0.00540f },
        { 0.863f, 0.00154f, 0.00515f, 0.00151f, 0.00540f },
        { 8.75f, 0.00322f, 0.00356f, 0.00338f, 0.00375f },
    };

    // Second-order Butterworth low-pass by the prewarped bilinear transform, normalised so a0 is
    // 1. Example at fc = fs/4: k = 1, b0 ≈ 0.293, b1 ≈ 0.586, a1 = 0 and a2 ≈ 0.172, so the DC
    // gain (b0+b1+b2)/(1+a1+a2) comes to 1.
    Juno60Chorus::Filter butterworth_lowpass (double fs, double fc)
    {
        const double k = 1.0 / std::tan (juce::MathConstants<double>::pi * below_half_rate (fc, fs) / fs);
        const double sqrt2 = juce::MathConstants<double>::sqrt2;
        const double b0 = 1.0 / (1.0 + sqrt2 * k + k * k);
        Juno60Chorus::Filter f;
        f.b0 = (float) b0;
        f.b1 = (float) (2.0 * b0);
        f.b2 = (float) b0;
        f.a1 = (float) (2.0 * b0 * (1.0 - k * k));
        f.a2 = (float) ((1.0 - sqrt2 * k + k * k) * b0);
        return f;
    }

    // JUCE keeps five coefficients already divided by a0, in the b0, b1, b2, a1, a2 order that
    // Filter uses.
    Juno60Chorus::Filter from_juce (const juce::IIRCoefficients& c)
    {
        Juno60Chorus::Filter f;
        f.b0 = c.coefficients[0];
        f.b1 = c.coefficients[1];
        f.b2 = c.coefficients[2];
        f.a1 = c.coefficients[3];
        f.a2 = c.coefficients[4];
        return f;
    }

    void take_delay (Juno60Chorus::DelayReader& d, float samples) noexcept
    {
        // Only a change of delay recomputes the split. Callers pass a non-negative value, so the
        // cast truncates like floor.
        if (samples == d.samples)
            return;
        d.samples = samples;
        d.whole = (std::int32_t) samples;
        d.frac = samples - (float) d.whole;
    }

    float read (const RingBuffer& ring, const Juno60Chorus::DelayReader& d) noexcept
    {
        const float* data = ring.data.getRawDataPointer();
        // The newest sample sits at write - 1. A delay of 3.25 gives 0.75 of x[write-4] plus 0.25
        // of x[write-5]. The mask also wraps indices that fall below 0.
        const float a = data[(ring.write - d.whole - 1) & ring.mask];
        const float b = data[(ring.write - d.whole - 2) & ring.mask];
        return a + (b - a) * d.frac;
    }

    void write (RingBuffer& ring, float v) noexcept
    {
        ring.data.getRawDataPointer()[ring.write] = v;
        ring.write = (ring.write + 1) & ring.mask;
    }
}

Juno60Chorus::Juno60Chorus()
{
    // Small rings give the lines storage before prepare sizes them.
    ring_a.set_size (4);
    ring_b.set_size (4);
}

float Juno60Chorus::saturate (float x) noexcept
{
    return 1.86203f * std::tanh (0.6f * x);
}

void Juno60Chorus::set_mode (int new_mode) noexcept
{
    if (new_mode == mode)
        return;
    // The mode is stored even when out of range, and prepare re-applies a valid one at the real
    // rate.
    mode = new_mode;
    if (juce::isPositiveAndBelow (new_mode, 3))
    {
        const auto& r = mode_rows[new_mode];
        configure (r.rate_hz, r.a_min, r.a_max, r.b_min, r.b_max);
    }
}

void Juno60Chorus::configure (float rate_hz, float a_min, float a_max, float b_min, float b_max) noexcept
{
    const float fs = (float) sample_rate;
    // Centre is the midpoint of the delay range and depth its half-span, both in samples. At 48
    // kHz in mode 0, line A gets 160.56 ± 86.64 samples, about 73.9 to 247.2.
    centre_a = fs * (a_min + a_max) * 0.5f;
    depth_a = fs * (a_max - (a_min + a_max) * 0.5f);
    centre_b = fs * (b_min + b_max) * 0.5f;
    depth_b = fs * (b_max - (b_min + b_max) * 0.5f);
    // The triangle travels 4 units per cycle (0 to 1, to -1, back to 0), hence 4 × rate / fs per
    // sample. The sign keeps the current direction.
    lfo_step = (lfo_step < 0.0f ? -1.0f : 1.0f) * 4.0f * rate_hz / fs;
}

void Juno60Chorus::set_mix (float wet) noexcept
{
    mix.set_target (wet);
}

void Juno60Chorus::prepare (double rate)
{
    sample_rate = rate;
    mix.set_sample_rate (rate);
    // 6 ms and a few samples hold the longest delay with its two samples of reading lag.
    const int capacity = (int) (0.006 * rate) + 10;
    for (auto* ring : { &ring_a, &ring_b })
    {
        ring->set_size (capacity);
        ring->clear();
        ring->write = 0;
    }
    // Each pair of lines shares identical coefficients. The peak gain 10^0.3 is about 1.995 as a
    // linear factor.
    pre_lp_a = pre_lp_b = butterworth_lowpass (rate, 7000.0);
    out_lp_a = out_lp_b = butterworth_lowpass (rate, 10000.0);
    bump_a = bump_b = from_juce (juce::IIRCoefficients::makePeakFilter (rate, 150.0, 0.52, std::pow (10.0f, 0.3f)));
    if (juce::isPositiveAndBelow (mode, 3))
    {
        const auto& r = mode_rows[mode];
        configure (r.rate_hz, r.a_min, r.a_max, r.b_min, r.b_max);
    }
}

void Juno60Chorus::reset() noexcept
{
    lfo = 0.0f;
    ring_a.clear();
    ring_b.clear();
    // The mix takes its next value at once. The LFO direction and the ring write positions stay as
    // they were.
    mix.snap_next = true;
    for (auto* f : { &pre_lp_a, &pre_lp_b, &out_lp_a, &out_lp_b, &bump_a, &bump_b })
        f->s1 = f->s2 = 0.0f;
}

void Juno60Chorus::process (float* left, float* right, int n) noexcept
{
    if (sample_rate <= 0.0)
        return;
    // Line B swings against line A, except in MODE I+II.
    const float g = mode == 2 ? 1.0f : -1.0f;
    for (int i = 0; i < n; ++i)
    {
        // At a turning point the step flips, and the LFO holds its value for that sample instead
        // of passing ±1.
        const float v = lfo + lfo_step;
        if (v > 1.0f || v < -1.0f)
            lfo_step = -lfo_step;
        else
            lfo = v;
        const float w = mix.next();

        // abs keeps the read position non-negative whatever the centre and depth are.
        take_delay (delay_a, std::abs (lfo * depth_a + centre_a));
        take_delay (delay_b, std::abs (lfo * g * depth_b + centre_b));
        const float qa = bump_a.tick (read (ring_a, delay_a));
        const float qb = bump_b.tick (read (ring_b, delay_b));
        // The 0.72-scaled wet share is applied before the output low-pass, so a moving mix is
        // filtered with the signal.
        const float oa = out_lp_a.tick (w * 0.72f * qa);
        const float ob = out_lp_b.tick (w * 0.72f * qb);

        const float xl = left[i], xr = right[i];
        left[i] = xl * (1.0f - w) + oa;
        right[i] = xr * (1.0f - w) + ob;
        // Written after the read, so a delay of whole = 0 still returns the previous input, never
        // the current one.
        write (ring_a, pre_lp_a.tick (saturate (xl)));
        write (ring_b, pre_lp_b.tick (saturate (xr)));
    }
}
}
