#pragma once

#include "dsp/RingBuffer.h"
#include "dsp/SmoothedRamp.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The ping-pong delay inside the shimmer loop: one line per channel with separate output and
// feedback taps, cross-feedback on demand, its own dry/wet mix. Its lines come with the effects
// engines: until then the wet signal is the input itself.
// Threads: as IFx; made with its owner on the message thread.
class StereoDelay : public IFx
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    explicit StereoDelay (int longest_ms) : max_ms ((float) longest_ms)
    {
        ring_left.set_size (4);
        ring_right.set_size (4);
    }

    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    void prepare (double new_rate) override { sample_rate = new_rate; }
    void reset() noexcept override {}

    float cross_feedback = 0.0f;    // on above 0.5: cross-feedback and swapped outputs
    float mix = 0.5f;
    float feedback_left = 0.0f;
    float feedback_right = 0.0f;
    double sample_rate = -1.0;
    float max_ms;
    RingBuffer ring_left;
    RingBuffer ring_right;
    SmoothedRamp out_tap_left;
    SmoothedRamp out_tap_right;
    SmoothedRamp fb_tap_left;
    SmoothedRamp fb_tap_right;
    Ramp mix_ramp;
    Ramp feedback_left_ramp;
    Ramp feedback_right_ramp;
};
}
