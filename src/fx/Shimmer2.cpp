/*
 * Shimmer loop processing. Each block mixes the crosswise feedback into the input, runs the loop
 * chain in place on a work buffer and copies the result out. It then writes that result back into
 * the rings and diffuses only the outgoing copy. prepare configures every part for a rate and
 * skips a repeat of the same rate.
 */
#include "fx/Shimmer2.h"

#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
void Shimmer2::_set_tone() noexcept
{
    // Kept below the Nyquist frequency, which the top cut-off passes at rates under about 41 kHz.
    const double hz = below_half_rate ((double) last_cutoff, sample_rate);
    tone.setCoefficients (juce::IIRCoefficients::makeLowPass (sample_rate, hz));
    tone_active_ = true;
}

void Shimmer2::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (sample_rate <= 0.0)
    {
        write_silence (out, n);
        return;
    }
    // The first argument is (size + 1) x 0.3, 0.45 at size 0.5.
    delay->set_mix_and_feedback ((size + 1.0f) * 0.6f * 0.5f, size);
    // The tone coefficients are rebuilt only when cutoff changes, and the first change turns the
    // filter on.
    if (cutoff != last_cutoff)
    {
        last_cutoff = cutoff;
        _set_tone();
    }
    loop_diffuser.set_params (0.25f, drunk, -0.25f);
    pitch_shift->set_semitones (shift);

    float* left = work.left.data;
    float* right = work.right.data;
    // All n reads of the rings come before their n writes, so the feedback is 32 samples late
    // whatever the sub-block length.
    for (int i = 0; i < n; ++i)
    {
        const float vl = ring_to_left.read() * feedback + in.left.data[i];
        // An inline one-pole DC blocker, y = x - x1 + r y1, on each loop input.
        const float yl = vl - dc_left.x1 + dc_left.r * dc_left.y1;
        dc_left.x1 = vl;
        dc_left.y1 = yl;
        left[i] = yl;
        const float vr = ring_to_right.read() * feedback + in.right.data[i];
        const float yr = vr - dc_right.x1 + dc_right.r * dc_right.y1;
        dc_right.x1 = vr;
        dc_right.y1 = yr;
        right[i] = yr;
    }
    low_cut_right.processSamples (right, n);
    low_cut_left.processSamples (left, n);
    delay->process (work, work, n);
    add_buffer (work.left, work.right, n);
    // After add_buffer, the tone filter and the pitch shifter work on the left channel only.
    if (tone_active_)
        tone.processSamples (left, n);
    pitch_shift->process (left, left, n);
    conv->process (work, work, n);
    loop_diffuser.process (left, right, n);
    work.left.clip (n);
    work.right.clip (n);
    work.left.copy_to (out.left, n);
    work.right.copy_to (out.right, n);
    for (int i = 0; i < n; ++i)
    {
        // Left output feeds the right input and right feeds the left, so the loop alternates sides
        // on each pass.
        ring_to_right.write (soft_saturate (left[i]));
        ring_to_left.write (soft_saturate (right[i]));
    }
    // The output diffuser runs after the rings are written, so its smear never re-enters the loop.
    out_diffuser.process (out.left.data, out.right.data, n);
}

void Shimmer2::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    delay->prepare (rate);
    conv->prepare (rate);
    pitch_shift->prepare (rate);
    delay->set_cross_feedback (1.0f);
    delay->set_tap_times (550.0f, 930.0f, 720.0f, 811.0f);
    conv->mix = 1.0f;
    conv->width = 1.0f;
    pitch_shift->mix = 1.0f;
    loop_diffuser.prepare (rate);
    out_diffuser.prepare (rate);
    out_diffuser.set_params (0.31f, 0.05f, -0.26f);
    const auto high_pass = juce::IIRCoefficients::makeHighPass (rate, 30.0);
    low_cut_left.setCoefficients (high_pass);
    low_cut_right.setCoefficients (high_pass);
    // sample_rate is set only after the parts are prepared, and the tone filter is redone only if
    // it is already on.
    sample_rate = rate;
    if (tone_active_)
        _set_tone();
}

void Shimmer2::reset() noexcept
{
    conv->reset();
    pitch_shift->clear();
    delay->reset();
    tone.reset();
    low_cut_left.reset();
    low_cut_right.reset();
    ring_to_right.clear();
    ring_to_left.clear();
}
}
