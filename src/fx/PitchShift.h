#pragma once

#include "dsp/RingBuffer.h"
#include "fx/ButterworthHighpass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace vexa
{
// The granular pitch shifter of the shimmer loop: eight Hann-windowed read heads replay the recent
// input at 2^(semitones / 12); each restarts a little randomly behind the write position when its
// window ends. Threads: made with its owner on the message thread; prepare on the owner's
// preparation (allocates); the rest on the audio thread.
class PitchShift
{
public:
    struct Head
    {
        std::int32_t window_index = 0;
        float position = 0.0f;      // a ring position, not yet masked
        float increment = 1.0f;
    };

    PitchShift();

    void prepare (double rate);
    // Limited to -12..12; does nothing while the value repeats.
    void set_semitones (float s) noexcept;
    void set_window_ms (int ms);
    // in and out may be the same array.
    void process (const float* in, float* out, int n) noexcept;
    // Silences the recording; the heads keep running.
    void clear() noexcept;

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
    juce::SingleThreadedIIRFilter anti_alias;
    ButterworthHighpass low_cut { 10.0f };

private:
    void _set_anti_alias() noexcept;

    bool anti_alias_set_ = false;
    // The restart jitter; fixed seed, so a render repeats exactly.
    juce::Random jitter_random_ { 0x5EED };
};
}
