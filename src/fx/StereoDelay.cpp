/*
 * Keeps one delay line per channel, each with a feedback tap and an output tap read by linear
 * interpolation through read_tap. prepare sizes the lines from max_ms plus a 32-sample margin,
 * gives the mix and feedback ramps about 10 ms and clears the lines. set_tap_times turns
 * milliseconds into sample distances. process steps the taps and ramps once per sample while
 * writing each input minus its scaled feedback tap. set_tap_times needs the rate, so prepare must
 * come before it.
 */
#include "fx/StereoDelay.h"

namespace vexa
{
StereoDelay::StereoDelay (int longest_ms) : max_ms ((float) longest_ms)
{
    ring_left.set_size (4);
    ring_right.set_size (4);
}

void StereoDelay::prepare (double new_rate)
{
    // An unchanged rate keeps the lines' content and the ramps instead of clearing them.
    if (new_rate == sample_rate)
        return;
    sample_rate = new_rate;
    const auto capacity = (int) (max_ms * new_rate * 0.001 + 32.0);
    ring_left.set_size (capacity);
    ring_right.set_size (capacity);
    // About 10 ms of steps; with the float 0.01f, 48000 Hz gives floor(479.99999...) = 479.
    const auto ramp_steps = (int) std::floor (new_rate * (double) 0.01f);
    for (auto* ramp : { &mix_ramp, &feedback_left_ramp, &feedback_right_ramp })
        ramp->reset (ramp_steps);
    // The resized lines start from silence.
    reset();
}

void StereoDelay::reset() noexcept
{
    ring_left.clear();
    ring_right.clear();
}

void StereoDelay::set_tap_times (float out_left_ms, float out_right_ms, float fb_left_ms, float fb_right_ms) noexcept
{
    // Clamps to 1 .. max_ms, then scales by the rate: 250 ms at 48000 Hz gives 12000 samples.
    const auto to_samples = [this] (float ms)
    { return (float) ((double) juce::jlimit (1.0f, max_ms, ms) * sample_rate * (double) 0.001f); };
    out_tap_left.set_target (to_samples (out_left_ms));
    out_tap_right.set_target (to_samples (out_right_ms));
    fb_tap_left.set_target (to_samples (fb_left_ms));
    fb_tap_right.set_target (to_samples (fb_right_ms));
}

void StereoDelay::set_levels (float new_mix, float fb_left, float fb_right) noexcept
{
    mix = new_mix;
    feedback_left = fb_left * 0.95f;
    feedback_right = fb_right * 0.95f;
}

void StereoDelay::set_mix_and_feedback (float new_mix, float fb) noexcept
{
    set_levels (new_mix, fb, fb);
}

void StereoDelay::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    // Unprepared its lines have no length yet; the dry path is all it has.
    if (sample_rate <= 0.0)
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
        return;
    }
    // The targets are set fresh each block; the ramps glide from wherever they currently stand.
    mix_ramp.setTargetValue (mix);
    feedback_left_ramp.setTargetValue (feedback_left);
    feedback_right_ramp.setTargetValue (feedback_right);
    const bool crossed = cross_feedback > 0.5f;
    float* left = ring_left.data.getRawDataPointer();
    float* right = ring_right.data.getRawDataPointer();

    for (int i = 0; i < n; ++i)
    {
        // The clamp holds the crossfade within 0..1 whatever mix was given to set_levels.
        const float c = juce::jlimit (0.0f, 1.0f, mix_ramp.getNextValue());
        const float g_left = feedback_left_ramp.getNextValue();
        const float g_right = feedback_right_ramp.getNextValue();
        const float x_left = in.left.data[i];
        const float x_right = in.right.data[i];

        for (auto* tap : { &out_tap_left, &out_tap_right, &fb_tap_left, &fb_tap_right })
            tap->advance();

        // Feedback taps are read before this sample is written, so the loop never reads the
        // current input.
        const float f_left = read_tap (ring_left, fb_tap_left);
        const float f_right = read_tap (ring_right, fb_tap_right);
        // Feedback is subtracted; when crossed, each line is fed from the other line's tap.
        left[ring_left.write] = x_left - g_left * (crossed ? f_right : f_left);
        ring_left.write = (ring_left.write + 1) & ring_left.mask;
        right[ring_right.write] = x_right - g_right * (crossed ? f_left : f_right);
        ring_right.write = (ring_right.write + 1) & ring_right.mask;

        // Output taps are read after the write, so their distance counts from the newest sample.
        const float o_left = read_tap (ring_left, out_tap_left);
        const float o_right = read_tap (ring_right, out_tap_right);
        // A c of 1 gives only the delayed signal and 0 only the dry input; crossed also swaps the
        // outputs.
        out.left.data[i] = c * (crossed ? o_right : o_left) + x_left * (1.0f - c);
        out.right.data[i] = c * (crossed ? o_left : o_right) + x_right * (1.0f - c);
    }
}
}
