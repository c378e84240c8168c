/*
 * Phase-orbit modulation of a stereo signal. prepare sets the filters and oscillators for a rate,
 * and set_params picks one of three ways to make the modulating phasor (p, q). process runs DC
 * blocking, then the per-sample orbit of each channel's analytic signal, then a closing high-pass,
 * in that order.
 */
#include "fx/OrbModulator.h"

#include <cmath>

namespace vexa
{
void OrbModulator::prepare (double sample_rate) noexcept
{
    highpass_left.set_highpass (sample_rate);
    highpass_right.set_highpass (sample_rate);
    quad_osc.prepare (sample_rate);
    octave_sine.prepare (sample_rate);
}

void OrbModulator::reset() noexcept
{
    octave_sine.reset();
    for (auto* dc : { &dc_left, &dc_right })
        dc->x1 = dc->y1 = 0.0f;
    for (auto* hp : { &highpass_left, &highpass_right })
        hp->s1 = hp->s2 = 0.0f;
    // Puts the quadrature oscillator back at phase zero, the point (1, 0).
    quad_osc.u = 1.0;
    quad_osc.v = 0.0;
}

void OrbModulator::set_params (float orbit_amount, float ratio, float base_hz, float inharm, float flux_hz, int mode) noexcept
{
    amount = orbit_amount;
    circle = mode == circle_mode;
    not_ellipse = mode != ellipse;
    // Only the ellipse mode uses the quadrature oscillator; ratio 1 on a 220 Hz base with no flux
    // or inharm sets 440 Hz.
    if (not_ellipse)
        octave_sine.set_params (ratio, inharm, base_hz, flux_hz);
    else
        quad_osc.set_frequency (juce::jlimit (20.0f, 20000.0f, std::exp2 (ratio) * base_hz + flux_hz + inharm));
}

void OrbModulator::process (float* left, float* right, int n) noexcept
{
    dc_left.process_block (left, n);
    dc_right.process_block (right, n);

    // At amount 0 k is 0, so each output is just the channel's quadrature part; larger amounts
    // pull the phase toward the modulator's direction, and a silent input yields 0.
    const float k = 2.0f * amount;
    const auto orbit = [k] (std::pair<float, float> iq, float p, float q) noexcept
    {
        const float magnitude = std::hypot (iq.first, iq.second);
        float ux = iq.first, uy = iq.second;
        if (magnitude > 0.0f)
        {
            ux /= magnitude;
            uy /= magnitude;
        }
        const float zx = ux + k * p;
        const float zy = uy + k * q;
        const float length = std::hypot (zx, zy);
        return length > 0.0f ? magnitude * zy / length : 0.0f;
    };

    for (int i = 0; i < n; ++i)
    {
        const auto l = hilbert_left.process (left[i]);
        const auto r = hilbert_right.process (right[i]);
        float p, q;
        if (! not_ellipse)
        {
            quad_osc.step();
            p = (float) quad_osc.u;
            q = (float) quad_osc.v;
        }
        else if (circle)
        {
            std::tie (p, q) = hilbert.process (octave_sine.next());
        }
        else
        {
            p = octave_sine.next();
            // The parabel mode keeps q non-negative, so the modulator swings over the upper half
            // circle rather than turning round it.
            q = std::sqrt (std::max (0.0f, 1.0f - p * p));
        }
        left[i] = orbit (l, p, q);
        right[i] = orbit (r, p, q);
    }

    highpass_left.process_block (left, n);
    highpass_right.process_block (right, n);
}
}
