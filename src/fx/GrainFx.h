#pragma once

#include "fx/IFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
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

// The recording and grain list behind GrainFx: records the input into a long ring and keeps
// spawning windowed grains that read it backwards at a pitch ratio, from a random point in the
// past, at a random stereo position.
// Threads: prepare and process on the audio thread under the holder; reset from any thread
// (it only asks, and the next process clears the recording).
struct GrainFxImpl
{
    GrainFxImpl (int grain_capacity, float longest_seconds);

    // Sizes the recording (allocates); only for a rate above 0.
    void prepare (double rate);
    // Input and output may be the same arrays.
    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept;
    // Asks for the recording to be zeroed at the start of the next process.
    void reset() noexcept { clear_requested.store (true); }
    void spawn_grain() noexcept;
    // Nothing happens while the list is full.
    void add_grain (const Grain& grain) noexcept;
    // Fills a finished grain's place with the last grain; the order is not kept.
    void remove_finished() noexcept;

    // A raised-cosine-like window over phase -1 .. 1, without trigonometry.
    static float window (float phase) noexcept;
    // The normalisation of the grain sum for a number of sounding grains: 1 for one grain, 1/3
    // for twenty.
    static float gain_for (int grains) noexcept;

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
    std::atomic<bool> clear_requested { false };

private:
    void _clear_rings() noexcept;
};

// The grain cloud of the effects chain, wet only: the thin engine shell around GrainFxImpl.
// Threads: as IFx; made on the message thread only while its block is placed; set_params on the
// audio thread right before each process.
class GrainFx : public IFx
{
public:
    GrainFx (int max_grains, float max_seconds) : impl (std::make_shared<GrainFxImpl> (max_grains, max_seconds)) {}

    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double new_rate) override;
    // Silent at once: no grains, the gain at 0 and the recording cleared.
    void reset() noexcept override;

    // density: overlapping grains on average; size: grain length in seconds; spread: random
    // start offset range in seconds; pitch in semitones; octave_chance -1 .. 1; detune range in
    // semitones; stereo: random position range 0..1; offset_seconds: fixed extra start offset.
    void set_params (float density, float size, float spread, float pitch, float octave_chance, float detune,
                     float stereo, float offset_seconds) noexcept;

    std::shared_ptr<GrainFxImpl> impl;
};
}
