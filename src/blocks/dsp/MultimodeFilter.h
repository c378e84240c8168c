#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace vexa
{
// One mono filter of the multimode filter block: a four-stage one-pole cascade with saturating
// input and feedback and a five-tap output mix chosen by the mode (0 LP12, 1 HP12, 2 BP12, 3 LP24,
// 4 HP24, 5 BP24, 6 notch 12, 7 notch 24). A new filter runs at a provisional 1000 Hz until its
// owner prepares it.
// Threads: made, prepared and given its ramp time on the message thread; the setters, reset and
// process on its block's audio passes.
class MultimodeFilter
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    static constexpr int num_modes = 8;

    MultimodeFilter() noexcept;

    void set_sample_rate (float fs) noexcept;
    // Nothing at an unchanged rate; else set_sample_rate and cleared stages.
    void prepare (double fs) noexcept;
    // Re-times both ramps; their values jump to their targets.
    void set_ramp_time (float seconds) noexcept;
    // Unchanged drive does nothing.
    void set_drive (float x) noexcept;
    // set_drive (20^x): 0 gives drive 1, where inputs within +-1 pass the input stage unshaped.
    void set_drive_exp (float x) noexcept;
    // Ignored unless hz > 0 (NaN too).
    void set_cutoff (float hz) noexcept;
    void set_resonance (float r) noexcept;
    // Both settings taken at once, from cleared stages.
    void set_now (float hz, float r) noexcept;
    // Loads the mode's mix and passband and clears the stages; a mode outside 0..7 is ignored.
    void set_mode (int new_mode) noexcept;
    // Both ramps jump to their targets; the stages are cleared.
    void reset() noexcept;
    // in and out may be the same block. The pole and resonance glide per sample.
    void process (const float* in, float* out, int n) noexcept;

    float drive = -666.0f;          // not set yet
    float feedback_drive = 0.0f;
    float feedback_gain = 0.0f;
    float input_gain = 0.0f;
    float wet = 0.0f;               // share of the unsaturated signal
    float passband = 0.0f;
    std::array<float, 5> y {};      // the summed input, then the four stage outputs
    std::array<float, 5> mix {};
    Ramp pole;
    Ramp res;
    float cutoff = 200.0f;
    float minus_two_pi_over_fs = 0.0f;
    float resonance = 0.0f;
    float ramp_seconds = 0.002f;
    float sample_rate = 1000.0f;
    std::int32_t mode = 0;
};
}
