#pragma once

#include "dsp/RingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace vexa
{
// A linear ramp whose first target after a prepare or reset is taken at once.
// Threads: the audio thread of its owner (prepare allocates nothing).
struct JumpRamp
{
    explicit JumpRamp (float seconds) noexcept : ramp_seconds (seconds) {}

    void prepare (double rate) noexcept;
    // Jumps to the target when jump_next is set (clearing it), else ramps toward it.
    void update (float target) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
    bool jump_next = true;
    float ramp_seconds;
    double sample_rate = -1.0;
};

// One Schroeder allpass stage whose delay drifts around half its ring. The owner writes gain, rate
// and depth directly before processing. Threads: built on the message thread; prepare when the
// sample rate changes (allocates only for a ring larger than any before); process on the audio
// thread.
class ModulatedAllpass
{
public:
    explicit ModulatedAllpass (float max_ms);

    void prepare (double rate);
    void process (float* samples, int n) noexcept;

    struct DelaySplit
    {
        float length = 0.0f;
        float fraction = 0.0f;
        int whole = 0;
    };

    RingBuffer ring;
    DelaySplit delay_split;
    float max_ms;
    float gain = 0.0f;          // allpass coefficient
    float rate = 0.0f;          // modulation rate in Hz
    float depth = 0.0f;         // 0..1 of the largest swing
    double sample_rate = -1.0;
    double phase = 0.0;         // in cycles, never wrapped
    double phase_increment = 0.0;
    float last_rate = 0.0f;
    JumpRamp rate_ramp { 0.02f };
    JumpRamp depth_ramp { 0.1f };
    JumpRamp delay_ramp { 0.02f };
};

// A chain of modulated allpass stages for one channel, with per-stage depth and rate factors drawn
// from a seed so that the same seed always diffuses the same way. Threads: as ModulatedAllpass;
// set_params and reset on the audio thread.
class Diffuser
{
public:
    Diffuser (int stage_count, float max_ms, int seed);

    // Does nothing while the three values repeat the last call.
    void set_params (float rate, float depth, float gain) noexcept;
    void process (float* samples, int n) noexcept;
    void prepare (double rate);
    // Silences the stages; the next process jumps every ramp and each stage's phase starts at its
    // rate factor.
    void reset() noexcept;

    std::vector<std::shared_ptr<ModulatedAllpass>> stages;
    std::vector<float> depth_factors;
    std::vector<float> rate_factors;
    float last_gain = -1.0f;
    float last_rate = -1.0f;
    float last_depth = -1.0f;
};

// Two diffusers whose seeds differ, so that left and right decorrelate. Threads: as Diffuser.
class StereoDiffuser
{
public:
    static constexpr int right_seed_offset = 247126;

    StereoDiffuser (int stage_count, float max_ms, int seed);

    void set_params (float rate, float depth, float gain) noexcept;
    void process (float* left_samples, float* right_samples, int n) noexcept;
    void prepare (double rate);
    void reset() noexcept;

    Diffuser left;
    Diffuser right;
};
}
