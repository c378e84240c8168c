/*
 * Runs JUCE's reverb fully wet over the input after per-channel DC blocking, scales it by
 * output_gain, then watches for the tail to die away. process writes the current size, damping and
 * width into the reverb on every call. _settle counts silent-input samples whose wet peak stays
 * under the floor; once a tenth of a second has built up, it clears the reverb, silences that
 * block and latches settled until input returns.
 */
#include "fx/SimpleReverb.h"

namespace vexa
{
namespace
{
    constexpr float settling_floor = 3.1622776e-5f;     // -90 dB
    constexpr double settling_seconds = 0.1;

    // True only if every sample of both channels is exactly zero; an n of 0 counts as silent.
    bool _silent (const StereoBuffer& in, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (in.left.data[i] != 0.0f || in.right.data[i] != 0.0f)
                return false;
        return true;
    }
}

void SimpleReverb::prepare (double new_rate)
{
    sample_rate = new_rate;
    reverb.setSampleRate (new_rate);
}

void SimpleReverb::reset() noexcept
{
    reverb.reset();
    quiet_samples = 0;
}

void SimpleReverb::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (sample_rate <= 0.0)
    {
        write_silence (out, n);
        return;
    }
    juce::Reverb::Parameters params;
    params.roomSize = size;
    params.damping = damping;
    params.wetLevel = 0.66f;
    params.dryLevel = 0.0f;
    params.width = width;
    params.freezeMode = 0.0f;
    reverb.setParameters (params);

    // Checked before the copy, since in and out may be one buffer that the wet signal then
    // overwrites.
    const bool input_silent = _silent (in, n);
    if (&out != &in)
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    dc_left.process_block (out.left.data, n);
    dc_right.process_block (out.right.data, n);
    reverb.processStereo (out.left.data, out.right.data, n);
    if (output_gain != 1.0f)
    {
        out.left.apply_gain (output_gain, n);
        out.right.apply_gain (output_gain, n);
    }
    _settle (out, n, input_silent);
}

void SimpleReverb::_settle (StereoBuffer& out, int n, bool input_silent) noexcept
{
    if (! input_silent)
    {
        quiet_samples = 0;
        settled = false;
        return;
    }
    if (settled)
        return;
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (out.left.data[i]), std::abs (out.right.data[i]) });
    // One sample at or above the floor restarts the count. At 48000 Hz the limit is 4800 samples,
    // for example 150 quiet blocks of 32 samples.
    quiet_samples = peak < settling_floor ? quiet_samples + n : 0;
    if (quiet_samples >= (int) (settling_seconds * sample_rate))
    {
        reverb.reset();
        write_silence (out, n);
        settled = true;
    }
}
}
