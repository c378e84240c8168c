#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vexa
{
// A linear ramp toward the latest target over a fixed number of steps, timed from a ramp time
// and a sample rate. A new one stands at 0 and takes its first target at once (snap_next).
// Audio thread: everything but set_sample_rate and set_ramp_seconds (message thread, while no
// audio pass runs the owner).
struct ParamSmoother
{
    explicit ParamSmoother (float seconds = 0.02f) noexcept : ramp_seconds (seconds) {}

    // Steps = floor (ramp time x rate), the float ramp time widened first: 0.02 s at 44100 Hz
    // gives 881 steps. Stops any ramp at its target.
    void set_sample_rate (double rate) noexcept
    {
        steps = juce::jmax (0, (int) std::floor ((double) ramp_seconds * rate));
        value.reset (steps);
        sample_rate = rate;
    }

    // With snap_next set the target is taken at once (and the flag cleared); otherwise a new
    // target starts a full-length ramp from the current value, an equal one changes nothing.
    void set_target (float target) noexcept
    {
        if (snap_next)
        {
            jump_to (target);
            snap_next = false;
            return;
        }
        value.setTargetValue (target);
    }

    // current = target = v, no ramp left.
    void jump_to (float v) noexcept { value.setCurrentAndTargetValue (v); }
    float next() noexcept { return value.getNextValue(); }
    void skip (int n) noexcept { value.skip (n); }

    float get_current() const noexcept { return value.getCurrentValue(); }
    float get_target() const noexcept { return value.getTargetValue(); }
    bool is_moving() const noexcept { return value.isSmoothing(); }
    bool rests_at (float v) const noexcept { return ! value.isSmoothing() && value.getCurrentValue() == v; }
    int get_steps() const noexcept { return steps; }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
    bool snap_next = true;
    float ramp_seconds = 0.02f;
    double sample_rate = -1.0;
    // Steps of a full ramp, as last timed.
    int steps = 0;
};
}
