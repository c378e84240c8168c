#include "fx/SimpleReverb.h"

namespace vexa
{
void SimpleReverb::prepare (double new_rate)
{
    sample_rate = new_rate;
    reverb.setSampleRate (new_rate);
}

void SimpleReverb::reset() noexcept
{
    reverb.reset();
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
}
}
