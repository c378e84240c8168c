#pragma once

#include "dsp/FloatBuffer.h"
#include "dsp/RingBuffer.h"
#include "fx/ButterworthHighpass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace vexa
{
// The gate of one loop slot: fade in, play, fade out, stay silent, start again.
struct LoopEnvelope
{
    double sample_rate = -1.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
    float ramp_seconds = 0.02f;
    double gain_sample_rate = -1.0;
    float gap_ms = 320.0f;
    float length_ms = 120.0f;
    float tail_ms = 560.0f;
    float fade_ms = 500.0f;
    std::int32_t countdown = -1;
    // True only on the sample a window starts.
    bool started = false;
    // -1: never started; 0: the window is over.
    std::int32_t window_samples = -1;
    std::int32_t window_count = -1;
    std::int32_t state = 0;
};

// A fixed delay read position: cached delay in samples and its whole and fractional parts.
struct LoopTap
{
    float samples = 0.0f;
    float frac = 0.0f;
    std::int32_t whole = 0;
};

// One slot of one channel: records the input into a long feedback line and replays it through
// a tap that its envelope opens and closes.
struct LoopSlot
{
    explicit LoopSlot (float longest_ms) : max_length_ms (longest_ms) { ring.set_size (4); }

    double sample_rate = -1.0;
    LoopEnvelope envelope;
    RingBuffer ring;
    LoopTap play_tap;
    LoopTap loop_tap;
    float play_tap_ms = 400.0f;
    float loop_tap_ms = 1200.0f;    // the loop length
    float decay = 0.9f;             // feedback gain of the loop, -1..1
    float max_length_ms;
    bool reversed_now = false;
    bool reverse = false;
};

// The micro-looper of the effects chain, driven by its block directly (no holder): per channel
// slots with fixed, different timings whose windows overlap irregularly, high-passed, normalised
// and mixed with the dry signal. Its slot processing comes with the effects engines: until then
// it leaves the buffer unchanged.
// Threads: made and prepared on the message thread while its block is placed; processed on the
// audio thread.
class MicroLooper
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The slots' timings come from fixed seeds: the same for every looper.
    MicroLooper (int slots, float spread_ms, float base_ms);

    void prepare (double new_rate) { sample_rate = new_rate; }
    // In place on n <= 32 samples.
    void process (StereoBuffer& buffer, int n) noexcept { juce::ignoreUnused (buffer, n); }

    // The first draws of the slots' length sequence, the same on every call.
    static std::vector<float> length_draws (int count);

    double sample_rate = -1.0;
    std::int32_t slot_count;
    // The length and gap of the previous set-up; none yet.
    float last_length_ms = -1.0f;
    float last_gap_ms = -1.0f;
    // Each takes its first value after construction or reset at once.
    Ramp wet;
    bool wet_first = true;
    float wet_ramp_seconds = 0.02f;
    Ramp level;
    bool level_first = true;
    float level_ramp_seconds = 0.02f;
    std::vector<LoopSlot> slots_left;
    std::vector<LoopSlot> slots_right;
    FloatBuffer dry_left { 32 };
    FloatBuffer dry_right { 32 };
    FloatBuffer sum_left { 32 };
    FloatBuffer sum_right { 32 };
    ButterworthHighpass hp_left { 10.0f };
    ButterworthHighpass hp_right { 10.0f };
};
}
