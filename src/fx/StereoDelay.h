#pragma once

#include "dsp/RingBuffer.h"
#include "dsp/SmoothedRamp.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The ping-pong delay inside the shimmer loop: one line per channel with separate output and
// feedback taps, cross-feedback on demand, its own dry/wet mix. Tap time changes glide.
// Threads: as IFx; made with its owner on the message thread, which sets the taps after prepare
// and the levels before every process.
class StereoDelay : public IFx
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    explicit StereoDelay (int longest_ms);

    // in and out may be the same buffer.
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double new_rate) override;
    // Silences the lines; taps, write positions and ramps are kept.
    void reset() noexcept override;

    // Each time is clamped to 1 .. max_ms. Uses the prepared rate, so it belongs after prepare;
    // the first call places the taps at once, later calls glide.
    void set_tap_times (float out_left_ms, float out_right_ms, float fb_left_ms, float fb_right_ms) noexcept;
    void set_cross_feedback (float value) noexcept { cross_feedback = value; }
    // The feedbacks keep 5 % headroom below an endless loop.
    void set_levels (float new_mix, float fb_left, float fb_right) noexcept;
    void set_mix_and_feedback (float new_mix, float fb) noexcept;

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

// Reads a ring `tap` samples behind its write index, interpolating linearly; the sample written
// last lies one step behind the write index.
inline float read_tap (const RingBuffer& ring, const SmoothedRamp& tap) noexcept
{
    const float* data = ring.data.getRawDataPointer();
    const float a = data[(ring.write - tap.whole - 1) & ring.mask];
    const float b = data[(ring.write - tap.whole - 2) & ring.mask];
    return a + (b - a) * tap.frac;
}
}
