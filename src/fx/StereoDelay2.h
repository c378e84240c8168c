#pragma once

#include "dsp/RingBuffer.h"
#include "dsp/SmoothedRamp.h"
#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// The two-line delay of the effects chain (left line A, right line B, one delay time), wet only.
// Every repeat passes the lines' input filters again; the feedback is negative and smoothed; a
// new delay time makes the read heads glide instead of jump. Ping-pong sums the input into line A
// and bounces the repeats between the channels.
// Its controls are written by the holder's connections and by its block before every sub-block.
// Threads: as IFx.
class StereoDelay2 : public IFx
{
public:
    // One of the lines' input filters: transposed direct form II, coefficients and two states.
    struct LineFilter
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        // Second-order Butterworth sections.
        void make_high_pass (double sample_rate, double cutoff_hz) noexcept;
        void make_low_pass (double sample_rate, double cutoff_hz) noexcept;
        float process (float x) noexcept;
    };

    static constexpr float shortest_ms = 5.0f;
    static constexpr float longest_ms = 5000.0f;

    explicit StereoDelay2 (int longest_delay_ms);

    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double new_rate) override;
    // Silences the lines and their filters; taps, write positions and coefficients are kept.
    void reset() noexcept override;

    // The delay time the block sets for a repeat rate in Hz: one period, within 5 .. 5000 ms; a
    // rate of 0 or less (a tempo of 0) is taken as an hour.
    static float delay_ms_for_hz (double hz) noexcept;

    float ping_pong = 0.0f;        // on above 0.5
    float ping_pong_sym = 0.0f;    // balanced ping-pong gains above 0.5
    float feedback = 0.0f;
    float time_ms = 200.0f;
    float high_cut_hz = 20000.0f;
    float low_cut_hz = 10.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> feedback_ramp;
    double sample_rate = -1.0;
    float max_ms;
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
