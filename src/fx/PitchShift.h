#pragma once

#include "dsp/RingBuffer.h"
#include "fx/ButterworthHighpass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace vexa
{
// The granular pitch shifter of the shimmer loop: read heads spread over a short recording, each
// windowed and restarted at a random offset. Its heads' playback comes with the effects engines;
// the made state is kept here. Threads: made with its owner on the message thread; afterwards
// its owner's audio passes.
class PitchShift
{
public:
    struct Head
    {
        std::int32_t window_index = 0;
        float position = 0.0f;      // a ring position, not yet masked
        float increment = 1.0f;
    };

    PitchShift()
    {
        ring.set_size (4);
        heads.resize ((size_t) head_count);
        for (int j = 0; j < head_count; ++j)
        {
            heads[(size_t) j].position = (float) j * (float) ring.size / (float) head_count;
            heads[(size_t) j].increment = ratio;
        }
    }

    float mix = 0.5f;
    float ratio = 1.0f;
    float semitones = -666.0f;      // no shift applied yet
    double sample_rate = -1.0;
    std::int32_t head_count = 8;
    std::int32_t window_ms = 100;
    std::int32_t jitter_ms = 40;
    std::int32_t window_length = -1;
    float ring_ms = 220.0f;
    RingBuffer ring;
    std::vector<float> window;
    std::vector<Head> heads;
    // Low-pass on the input before recording; no coefficients yet.
    juce::IIRFilter anti_alias;
    ButterworthHighpass low_cut { 10.0f };
};
}
