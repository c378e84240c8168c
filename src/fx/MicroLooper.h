#pragma once

#include "engine/FloatBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vexa
{
// The micro-looper of the effects chain, driven by its block directly (no holder): per channel a
// set of slots that record and replay short windows. Its slots come with the effects engines:
// until then it leaves the buffer unchanged.
// Threads: made and prepared on the message thread while its block is placed; processed on the
// audio thread.
class MicroLooper
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    MicroLooper (int slots, float spread, float base)
        : slot_count (slots), spread_ms (spread), base_ms (base)
    {
    }

    void prepare (double new_rate) { sample_rate = new_rate; }
    // In place on n <= 32 samples.
    void process (StereoBuffer& buffer, int n) noexcept { juce::ignoreUnused (buffer, n); }

    double sample_rate = -1.0;
    std::int32_t slot_count;
    float spread_ms;
    float base_ms;
    // The length and gap of the previous set-up; none yet.
    float last_length_ms = -1.0f;
    float last_gap_ms = -1.0f;
    // The first value after construction or reset is taken at once.
    Ramp wet;
    bool wet_first = true;
    Ramp level;
    bool level_first = true;
    float ramp_seconds = 0.02f;
    FloatBuffer dry_left { 32 };
    FloatBuffer dry_right { 32 };
    FloatBuffer sum_left { 32 };
    FloatBuffer sum_right { 32 };
};
}
