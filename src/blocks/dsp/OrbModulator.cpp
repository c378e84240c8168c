/*
 * Each stereo sample passes through a DC blocker, then each channel's Hilbert pair gives an
 * analytic signal. Its unit phasor is pushed by a modulator phasor, renormalised and scaled back,
 * and a 10 Hz high-pass runs last. set_params picks the modulator source for every sample of the
 * next process call. prepare must run first so that the filters and oscillators have a rate.
 */
#include "blocks/dsp/OrbModulator.h"

#include <cmath>

namespace vexa
{
namespace
{
    // The unit phasor (re, im) / |(re, im)| pushed by k (p, q), renormalised; the imaginary part
    // scaled back by the signal's magnitude.
    inline float orbit (float re, float im, float k, float p, float q) noexcept
    {
        // Zero input stays zero, because with m = 0 the return is 0 in both branches. With amount
        // 0 the push vanishes: (0.6, 0.8) returns 0.8, the plain imaginary part.
        const float m = std::hypot (re, im);
        if (m > 0.0f)
        {
            re /= m;
            im /= m;
        }
        const float zr = re + k * p;
        const float zi = im + k * q;
        const float length = std::hypot (zr, zi);
        return length > 0.0f ? m * zi / length : m * zi;
    }
}

void OrbModulator::set_params (float new_amount, float ratio, float base_hz, float inharm, float flux_hz, int mode) noexcept
{
    amount = new_amount;
    // circle routes the sine through mod_hilbert, and parabel pairs the sine with its half-circle
    // partner. ellipse uses the rotor at 2^ratio x base + flux + inharm, so ratio 1 with base 220
    // Hz gives 440 Hz.
    hilbert_mod_on = mode == circle;
    use_sine = mode != ellipse;
    if (use_sine)
        sine.set_params (ratio, inharm, base_hz, flux_hz);
    else
        rotor.set_frequency (juce::jlimit (20.0f, 20000.0f, std::pow (2.0f, ratio) * base_hz + flux_hz + inharm));
}

void OrbModulator::prepare (double rate) noexcept
{
    hp_left.set_highpass (rate);
    hp_right.set_highpass (rate);
    rotor.prepare (rate);
    sine.prepare (rate);
}

void OrbModulator::reset() noexcept
{
    sine.reset();
    for (auto* dc : { &dc_left, &dc_right })
        dc->x1 = dc->y1 = 0.0f;
    for (auto* hp : { &hp_left, &hp_right })
        hp->s1 = hp->s2 = 0.0f;
    // The rotor restarts at angle 0, with cosine 1 and sine 0.
    rotor.u = 1.0;
    rotor.v = 0.0;
}

void OrbModulator::process (float* left, float* right, int n) noexcept
{
    dc_left.process_block (left, n);
    dc_right.process_block (right, n);
    // This is twice the amount, so at amount 1 a unit modulator phasor pushes with length 2 and
    // outweighs the unit signal phasor.
    const float k = 2.0f * amount;
    for (int i = 0; i < n; ++i)
    {
        const auto [re_l, im_l] = left_hilbert.process (left[i]);
        const auto [re_r, im_r] = right_hilbert.process (right[i]);

        float p = 0.0f, q = 0.0f;
        if (! use_sine)
        {
            rotor.step();
            p = (float) rotor.u;
            q = (float) rotor.v;
        }
        else if (hilbert_mod_on)
        {
            const auto [a, b] = mod_hilbert.process (sine.next());
            p = a;
            q = b;
        }
        else
        {
            p = sine.next();
            // The upper half of the unit circle: the phasor swings rather than turns.
            q = std::sqrt (std::max (0.0f, 1.0f - p * p));
        }

        left[i] = orbit (re_l, im_l, k, p, q);
        right[i] = orbit (re_r, im_r, k, p, q);
    }
    hp_left.process_block (left, n);
    hp_right.process_block (right, n);
}
}
