/*
 * A feedback comb filter over a ring buffer. The loop length follows a target frequency through a
 * fractional delay. The loop signal is DC-blocked and soft-saturated, and may pass an allpass, a
 * PHYSIS stage and a lowpass before being written back. The setters only store targets and
 * coefficients; process reads them per sample, with feedback and output compensation gliding
 * through two smoothers. In normal mode feedback scales the loop. In PHYSIS the loop adds the
 * delayed sample unscaled, and feedback instead shifts the phase that weights the loop.
 */
#include "blocks/dsp/CombFilter.h"

#include "dsp/SaturationCurves.h"
#include "dsp/SignalUtilities.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    // The phase rotator's own delay in samples, taken off the loop in PHYSIS.
    constexpr float physis_delay = 9.99988f;
}

CombFilter::CombFilter()
{
    ring.set_size ((int) (construction_rate / min_freq));
    prepare (construction_rate);
    set_frequency (construction_frequency);
}

void CombFilter::prepare (double fs)
{
    if (fs == sample_rate)
        return;

    sample_rate = fs;
    ring.set_size ((int) (fs / min_freq));
    const float frequency = last_freq;
    // Cleared so that set_frequency's equality check does not skip the same frequency, which needs
    // a new delay length at the new rate.
    last_freq = -1.0f;
    if (frequency > 0.0f)
        set_frequency (frequency);
    fb_smooth.set_sample_rate (fs);
    comp_smooth.set_sample_rate (fs);
    hilbert.reset();
}

void CombFilter::set_frequency (float f) noexcept
{
    if (sample_rate <= 0.0 || f <= 0.0f || f == last_freq)
        return;

    // Example: 48 kHz at 440 Hz gives about 109.09 samples. In PHYSIS the rotator's delay is taken
    // off, and a result below zero is held at 0.
    const float samples = (float) sample_rate / f - (physis ? physis_delay : 0.0f);
    delay.set_target (std::max (samples, 0.0f));
    last_freq = f;
}

void CombFilter::clear() noexcept
{
    ring.clear();
    delay.unset();
    // Forgotten with the delay: else a block reset while its note holds would skip the same
    // frequency again and keep playing the length the delay had before.
    last_freq = -1.0f;
    allpass.reset();
    lowpass.reset();
    hilbert.reset();
    for (auto* dc : { &dc1, &dc2 })
    {
        dc->x1 = 0.0f;
        dc->y1 = 0.0f;
    }
}

void CombFilter::restart (float f) noexcept
{
    clear();
    last_freq = -1.0f;
    set_frequency (f);
}

void CombFilter::set_feedback (float fb, bool immediate) noexcept
{
    const float b = juce::jlimit (-1.0f, 1.0f, fb);
    if (b == last_feedback && physis == physis_prev)
        return;

    // Output compensation: b = 0 gives 1, b = ±0.5 gives 0.8125, and b = ±1 gives 0.25.
    const float new_comp = 1.0f - 0.75f * b * b;
    bool jump = immediate;
    if (physis)
    {
        feedback_value = b;
        // In PHYSIS only a swing of more than 1, such as -0.8 to 0.6, jumps; smaller changes
        // glide.
        jump = jump || std::abs (last_feedback - b) > 1.0f;
    }
    else
    {
        // The fifth root keeps the loop ringing over most of the knob's travel.
        feedback_value = (b < 0.0f ? -1.0f : 1.0f) * std::pow (std::abs (b), 0.2f);
    }

    if (jump)
    {
        fb_smooth.jump_to (feedback_value);
        comp_smooth.jump_to (new_comp);
    }
    else
    {
        fb_smooth.set_target (feedback_value);
        comp_smooth.set_target (new_comp);
    }
    physis_prev = physis;
    last_feedback = b;
    comp = new_comp;
}

void CombFilter::set_allpass (float f) noexcept
{
    allpass_freq = f;
    // The frequency is stored even when no coefficients are set; process runs the allpass whenever
    // it is anything but -1.
    if (sample_rate > 0.0 && f > 0.0f)
        allpass.setCoefficients (juce::IIRCoefficients::makeAllPass (sample_rate, std::min ((double) f, 0.5 * sample_rate), 0.2));
}

void CombFilter::set_lowpass (float f) noexcept
{
    if (sample_rate <= 0.0)
        return;
    const float hz = juce::jlimit (20.0f, 0.49f * (float) sample_rate, f);
    lowpass.setCoefficients (juce::IIRCoefficients::makeLowPass (sample_rate, hz));
}

void CombFilter::set_mode (bool physis_mode, float x) noexcept
{
    physis = physis_mode;
    // x = 0 gives 0.9 and x = 1 gives 1.0 as the damping of the PHYSIS magnitude.
    damp = 0.9f + 0.1f * x;
}

void CombFilter::process (const float* in, float* out, int n) noexcept
{
    float* data = ring.data.getRawDataPointer();
    const int mask = ring.mask;
    const bool dispersed = allpass_freq != -1.0f;

    for (int i = 0; i < n; ++i)
    {
        const int d = delay.whole;
        // Reads d + 1 and d + 2 samples behind the write position, wrapped by the mask, and blends
        // the two by the delay's fraction.
        const float a = data[(ring.write - 1 - d) & mask];
        const float b = data[(ring.write - 2 - d) & mask];
        const float r = a + delay.frac * (b - a);

        const float g = fb_smooth.next();
        const float s = in[i] + (physis ? r : g * r);

        // dc1 in the loop keeps the saturation centred.
        const float blocked = dc1.r * dc1.y1 + (s - dc1.x1);
        dc1.x1 = s;
        dc1.y1 = blocked;
        float t = soft_saturate (blocked);

        if (dispersed)
            t = allpass.processSingleSampleRaw (t);

        if (physis)
        {
            const auto [re, im] = hilbert.process (t);
            const float p = fast_atan2_turns (re, im);
            // A g of -1 shifts the phase by a quarter turn and a g of 1 by one and a quarter
            // turns; q0 is the fractional part of the result minus 0.5.
            const float turned = std::abs (p - (g + 1.0f) * 0.5f - 0.25f);
            const float q0 = turned - std::trunc (turned) - 0.5f;
            const float q = q0 * q0;
            // An even polynomial in q0: w is -0.9975 at q0 = 0 and +0.9975 at q0 = ±0.5, so the
            // phase decides the sign and size of the weight on the magnitude.
            const float w = -(0.9975f + q * (-19.45375f + q * (59.87f - 55.9f * q)));
            const float v = soft_saturate (std::hypot (re, im) * w * damp);
            const float v_blocked = dc2.r * dc2.y1 + (v - dc2.x1);
            dc2.x1 = v;
            dc2.y1 = v_blocked;
            t = v_blocked;
        }

        if (lowpass_on)
            t = lowpass.processSingleSampleRaw (t);

        data[ring.write] = t;
        ring.write = (ring.write + 1) & mask;
        delay.advance();

        // Normal mode scales the output by the gliding compensation; PHYSIS passes the delayed
        // sample as read.
        out[i] = physis ? r : r * comp_smooth.next();
    }
}
}
