#pragma once

#include "dsp/RingBuffer.h"
#include "dsp/SmoothedRamp.h"
#include "fx/PassThroughFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The two-line delay of the effects chain (left line A, right line B, one delay time), wet only.
// Its controls are written by the holder's connections and by its block before every sub-block.
// Its delay lines come with the effects engines: until then the wet signal is the input itself.
// Threads: as IFx.
class StereoDelay2 : public PassThroughFx
{
public:
    // One of the line's input filters: coefficients and two states.
    struct LineFilter
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };

    explicit StereoDelay2 (int longest_ms) : max_ms ((float) longest_ms)
    {
        ring_a.set_size (4);
        ring_b.set_size (4);
    }

    float ping_pong = 0.0f;        // on above 0.5
    float ping_pong_sym = 0.0f;    // balanced ping-pong gains above 0.5
    float feedback = 0.0f;
    float time_ms = 200.0f;
    float high_cut_hz = 20000.0f;
    float low_cut_hz = 10.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> feedback_ramp;
    float max_ms;
    // Read heads glide toward a new delay time instead of jumping.
    SmoothedRamp tap_a;
    SmoothedRamp tap_b;
    RingBuffer ring_a;
    RingBuffer ring_b;
    LineFilter lp_a, hp_a, lp_b, hp_b;
    // The cut-offs the current coefficients were made for; none yet.
    float hp_cut_cached = -1.0f;
    float lp_cut_cached = -1.0f;
};
}
