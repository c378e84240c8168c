#pragma once

#include "fx/PassThroughFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa
{
// One sounding grain.
struct Grain
{
    float increment = 0.0f;     // window phase step per sample
    float phase = 0.0f;         // -1 .. 1; finished at 1
    float gain_left = 0.0f;
    float gain_right = 0.0f;
    float step = 0.0f;          // growth of offset per sample: 1 + playback ratio
    float offset = 0.0f;        // samples between the write index and the read position
};

// The recording and grain list behind GrainFx. Its spawning and playback come with the effects
// engines; the made state is kept here. Threads: owned by its GrainFx.
struct GrainFxImpl
{
    GrainFxImpl (int grain_capacity, float longest_seconds)
        : max_seconds (std::max (longest_seconds, 0.1f)), max_grains (grain_capacity),
          grains ((size_t) std::max (grain_capacity, 0))
    {
    }

    void reset() noexcept
    {
        std::fill (ring_left.begin(), ring_left.end(), 0.0f);
        std::fill (ring_right.begin(), ring_right.end(), 0.0f);
    }

    float density = 0.8f;
    float pitch = 0.0f;
    float rate = 1.0f;
    float spread = 0.1f;
    float stereo = 0.0f;
    float detune = 0.0f;
    float octave_chance = 0.0f;
    bool alternate = false;
    double sample_rate = -1.0;
    std::int32_t countdown = 0;
    float offset_seconds = 0.0f;
    float max_seconds;
    // Both rings always have the same power-of-two length; empty until prepared.
    std::vector<float> ring_left;
    std::vector<float> ring_right;
    std::int32_t mask = -1;
    std::int32_t write_index = 0;
    std::int32_t max_grains;
    std::int32_t grain_count = 0;
    std::vector<Grain> grains;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
};

// The grain cloud of the effects chain, wet only. Until its spawning is built the wet signal is
// the input itself.
// Threads: as IFx; made on the message thread only while its block is placed.
class GrainFx : public PassThroughFx
{
public:
    GrainFx (int max_grains, float max_seconds) : impl (std::make_shared<GrainFxImpl> (max_grains, max_seconds)) {}

    void prepare (double new_rate) override
    {
        if (new_rate > 0.0)
            impl->sample_rate = new_rate;
    }
    void reset() noexcept override
    {
        impl->gain.setCurrentAndTargetValue (0.0f);
        impl->grain_count = 0;
        impl->reset();
    }

    std::shared_ptr<GrainFxImpl> impl;
};
}
