#pragma once

#include "dsp/FloatBuffer.h"
#include "dsp/RingBuffer.h"
#include "fx/ButterworthHighpass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace vexa
{
// The gate of one loop slot: fade in, play, fade out, stay silent, start again. The window
// counters are also read by the slot display on the message thread, hence atomics (relaxed: a
// value one block old is fine for the display).
struct LoopEnvelope
{
    // The gain for the next sample.
    float next() noexcept;
    void prepare (double rate) noexcept;
    // The slot waits one gap before its next window.
    void reset() noexcept;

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
    std::atomic<std::int32_t> window_samples { -1 };
    std::atomic<std::int32_t> window_count { -1 };
    std::int32_t state = 0;
};

// A fixed delay read position: cached delay in samples and its whole and fractional parts.
struct LoopTap
{
    void set_samples (float delay) noexcept;

    float samples = 0.0f;
    float frac = 0.0f;
    std::int32_t whole = 0;
};

// One slot of one channel: records the input into a long feedback line and replays it through
// a tap that its envelope opens and closes.
struct LoopSlot
{
    explicit LoopSlot (float longest_ms) : max_length_ms (longest_ms) { ring.set_size (4); }

    // In place: the input in, the gated playback out.
    void process (float* samples, int n) noexcept;
    // Makes the ring for the longest loop (allocates).
    void prepare (double rate);
    // The ring is emptied and the envelope waits one gap.
    void reset() noexcept;
    void update_taps() noexcept;
    void set_decay (float value) noexcept { decay = juce::jlimit (-1.0f, 1.0f, value); }

    double sample_rate = -1.0;
    LoopEnvelope envelope;
    RingBuffer ring;
    LoopTap play_tap;
    LoopTap loop_tap;
    float play_tap_ms = 400.0f;
    float loop_tap_ms = 1200.0f;    // the loop length
    float decay = 0.9f;             // feedback gain of the loop, -1..1
    float max_length_ms;
    std::atomic<bool> reversed_now { false };
    bool reverse = false;
};

// The micro-looper of the effects chain, driven by its block directly (no holder): per channel
// slots with fixed, different timings whose windows overlap irregularly, high-passed, normalised
// and mixed with the dry signal. Until set_params gives it a wet amount it leaves the buffer as
// it is.
// Threads: made and prepared on the message thread while its block is placed; set_params,
// process and reset on the audio thread; get_play_positions on the message thread.
class MicroLooper
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // The slots' timings come from fixed seeds: the same for every looper.
    MicroLooper (int slots, float spread_ms, float base_ms);

    // length and gap in ms.
    void set_params (float decay, float length, float gap, float wet_amount, bool reverse) noexcept;
    // In place on n <= 32 samples.
    void process (StereoBuffer& buffer, int n) noexcept;
    void prepare (double new_rate);
    void reset() noexcept;

    // Per left slot: how far its window has played, 0 .. width - 1 (from width down when
    // reversed), or -1 while it has never opened or its window is over.
    std::vector<std::int32_t> get_play_positions (int width) const;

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
    // A deque: slots hold atomics and never move.
    std::deque<LoopSlot> slots_left;
    std::deque<LoopSlot> slots_right;
    FloatBuffer dry_left { 32 };
    FloatBuffer dry_right { 32 };
    FloatBuffer sum_left { 32 };
    FloatBuffer sum_right { 32 };
    ButterworthHighpass hp_left { 10.0f };
    ButterworthHighpass hp_right { 10.0f };

private:
    // Slot j's draws: its length share and its two gap shares.
    std::vector<float> length_share_;
    std::vector<float> gap_share_;
    std::vector<float> tail_share_;
};
}
