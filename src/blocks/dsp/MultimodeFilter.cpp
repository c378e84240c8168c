/*
 * Runs a four-stage one-pole cascade with saturated input and resonance feedback from its last
 * stage, mixing the five taps per mode. Cutoff and resonance set the targets of two linear ramps,
 * which are read once per sample. Drive sets the input and feedback gains and the unsaturated
 * share.
 */
#include "blocks/dsp/MultimodeFilter.h"

#include "dsp/SaturationCurves.h"
#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
namespace
{
    struct ModeMix
    {
        std::array<float, 5> mix;
        float passband;
    };

    // Responses as mixtures of the cascade's taps.
    constexpr ModeMix mode_mixes[MultimodeFilter::num_modes] = {
        { { 0, 0, 1, 0, 0 }, 0.5f },       // 2-pole low-pass
        { { 1, -2, 1, 0, 0 }, 0.0f },      // 2-pole high-pass
        { { 0, 0, -1, 1, 0 }, 0.5f },      // 2-pole band-pass
        { { 0, 0, 0, 0, 1 }, 0.5f },       // 4-pole low-pass
        { { 1, -4, 6, -4, 1 }, 0.0f },     // 4-pole high-pass
        { { 0, 0, 1, -2, 1 }, 0.5f },      // 4-pole band-pass
        { { 1, -2, 2, 0, 0 }, 0.0f },      // 2-pole notch
        { { 1, -4, 8, -8, 4 }, 0.0f },     // 4-pole notch
    };
}

// The mix stays zero until set_mode, so process outputs silence before it. Drive starts at -666,
// so set_drive (1.2) always applies.
MultimodeFilter::MultimodeFilter() noexcept
{
    res.setCurrentAndTargetValue (0.1f);
    set_drive (1.2f);
    set_sample_rate (1000.0f);
}

void MultimodeFilter::set_sample_rate (float fs) noexcept
{
    sample_rate = fs;
    // At 48000 Hz and 0.002 s the ramps take 96 samples; a cutoff of 200 Hz gives a pole of
    // exp(-0.0262), about 0.974.
    const int steps = static_cast<int> (std::floor (ramp_seconds * fs));
    pole.reset (steps);
    res.reset (steps);
    minus_two_pi_over_fs = -2.0f * juce::MathConstants<float>::pi / fs;
    pole.setCurrentAndTargetValue (std::exp (minus_two_pi_over_fs * cutoff));
}

void MultimodeFilter::prepare (double fs) noexcept
{
    // This is an exact float comparison; at an unchanged rate the stages and ramps keep running.
    if (static_cast<float> (fs) == sample_rate)
        return;
    set_sample_rate (static_cast<float> (fs));
    reset();
}

void MultimodeFilter::set_ramp_time (float seconds) noexcept
{
    ramp_seconds = seconds;
    const int steps = static_cast<int> (std::floor (ramp_seconds * sample_rate));
    pole.reset (steps);
    res.reset (steps);
}

void MultimodeFilter::set_drive_exp (float x) noexcept
{
    set_drive (std::pow (20.0f, x));
}

void MultimodeFilter::set_now (float hz, float r) noexcept
{
    set_cutoff (hz);
    set_resonance (r);
    reset();
}

void MultimodeFilter::process (const float* in, float* out, int n) noexcept
{
    // One-pole stages with a zero at -0.3: 1/1.3 of the new input, 0.3/1.3 of the last one.
    constexpr float new_share = 0.7692308f;
    constexpr float old_share = 0.23076923f;
    // Wet is the unsaturated share: drive 1 gives wet 1 and no tanh term, while drive 20 gives
    // 0.05 dry and 0.95 through tanh.
    const float dry = wet;
    const float shaped = 1.0f - wet;

    for (int i = 0; i < n; ++i)
    {
        const float c = pole.getNextValue();
        const float e = res.getNextValue();
        const float x = in[i];

        const float h = soft_saturate (tanh_pade (drive * x) * shaped + dry * x);
        // o reads y[4] from the previous sample, a one-sample delay around the loop.
        const float o = soft_saturate (tanh_pade (feedback_drive * y[4]) * shaped + dry * y[4]);
        // The feedback 4 e, with e = 0.9 r + 0.1, is subtracted. Where passband is 0.5, the term
        // also adds back 2 e times the scaled input.
        const float y0 = input_gain * h - 4.0f * e * (feedback_gain * o - passband * input_gain * h);

        const float a = (1.0f - c) * new_share;
        const float b = (1.0f - c) * old_share;
        // Each stage is (1 - c)(x + 0.3 x_prev)/1.3 + c y_prev, so its gain at DC is 1 for any
        // pole c.
        const float y1 = a * y0 + b * y[0] + c * y[1];
        const float y2 = a * y1 + b * y[1] + c * y[2];
        const float y3 = a * y2 + b * y[2] + c * y[3];
        const float y4 = a * y3 + b * y[3] + c * y[4];
        y = { y0, y1, y2, y3, y4 };

        out[i] = mix[0] * y0 + mix[1] * y1 + mix[2] * y2 + mix[3] * y3 + mix[4] * y4;
    }
}

void MultimodeFilter::set_drive (float x) noexcept
{
    if (x == drive)
        return;
    drive = x;
    // At drive 20: feedback drive 1.76, input gain 20^-0.8 about 0.091, feedback gain about 0.50,
    // wet 0.05.
    feedback_drive = x * 0.04f + 0.96f;
    input_gain = std::pow (x, -0.8f);
    feedback_gain = std::pow (feedback_drive, -1.2221125f);
    wet = (21.0f - x) * 0.05f;
}

void MultimodeFilter::set_cutoff (float hz) noexcept
{
    if (! (hz > 0.0f))
        return;
    cutoff = hz;
    pole.setTargetValue (std::exp (hz * minus_two_pi_over_fs));
}

void MultimodeFilter::set_resonance (float r) noexcept
{
    resonance = r;
    res.setTargetValue (0.9f * r + 0.1f);
}

void MultimodeFilter::set_mode (int new_mode) noexcept
{
    if (! juce::isPositiveAndBelow (new_mode, num_modes))
        return;
    const auto& m = mode_mixes[new_mode];
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = m.mix[i] * 1.2f;
    passband = m.passband;
    mode = new_mode;
    reset();
}

void MultimodeFilter::reset() noexcept
{
    pole.setCurrentAndTargetValue (pole.getTargetValue());
    res.setCurrentAndTargetValue (res.getTargetValue());
    y.fill (0.0f);
}
}
