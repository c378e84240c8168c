#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// A sine whose frequency follows a continuous octave value: two phasors an octave apart, cross-faded
// by the fractional part of the smoothed ratio, swapping roles at each octave so that nothing jumps.
// Threads: constructed and prepared off the audio thread; set_params, next and reset on it.
class OctaveSine
{
public:
    explicit OctaveSine (float ramp_seconds);

    void prepare (double sample_rate) noexcept;
    void reset() noexcept;
    void set_params (float ratio, float octave_offset, float base_hz, float offset_hz) noexcept;
    float next() noexcept;
    // The next n values, as n calls of next() give them.
    void fill (float* out, int n) noexcept;

    // Parabolic sine of a phase in cycles (peak 0.9975).
    static float sine (double phase) noexcept;

private:
    void _set_octave (float x) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ratio_;
    float ramp_seconds_;
    bool first_value_ = true;

    float octave_offset_ = 0.0f;
    double sample_rate_ = -1.0;
    int octave_ = 0;
    bool odd_ = false;
    double base_per_sample_ = -1.0;
    double increment_ = -1.0;
    double increment2_ = -1.0;
    double phase_b_ = 0.0;
    double phase_a_ = 0.0;
    float offset_hz_ = 0.0f;

    // What base_per_sample_ and the increments were worked out from (floats compared bit for bit).
    float base_hz_ = 0.0f;
    bool base_known_ = false;
    int known_octave_ = 0;
    float known_octave_offset_ = 0.0f;
    float known_offset_hz_ = 0.0f;
    bool increments_known_ = false;
};
}
