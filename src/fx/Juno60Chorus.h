#pragma once

#include "dsp/RingBuffer.h"
#include "dsp/ParamSmoother.h"

#include <cstdint>

namespace vexa
{
// The two-line chorus of the Juno-60 chorus block: line A on the left, line B on the right, one
// triangle LFO; each line saturates and low-passes (7 kHz) its input, and bumps (150 Hz) and
// low-passes (10 kHz) its output; the block's Wet mixes it with the dry signal (0.44 is the
// original balance). Mode -1 so that the first selection, mode 0 included, always takes effect; a
// negative LFO step so that the LFO of a new chorus starts falling.
// Threads: made on the message thread and prepared there (prepare sizes the rings); set_mode,
// set_mix, process and reset on the block's audio passes.
struct Juno60Chorus
{
    // Transposed direct form II; outputs within +-1e-8 (and NaN) become 0.
    struct Filter
    {
        float tick (float x) noexcept
        {
            float y = b0 * x + s1;
            if (! (y < -1.0e-8f || y > 1.0e-8f))
                y = 0.0f;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };

    // The cached read position of a line.
    struct DelayReader
    {
        float samples = 0.0f;
        float frac = 0.0f;
        std::int32_t whole = 0;
    };

    Juno60Chorus();

    // 0 "MODE I", 1 "MODE II", 2 "MODE I+II"; other values are stored without effect.
    void set_mode (int new_mode) noexcept;
    // Delays in seconds, rate in Hz, for the current sample rate; the LFO keeps its value and
    // direction.
    void configure (float rate_hz, float a_min, float a_max, float b_min, float b_max) noexcept;
    // The first value after a reset is taken at once, later ones glide over 0.02 s.
    void set_mix (float wet) noexcept;
    void prepare (double rate);
    void reset() noexcept;
    // In place, both channels.
    void process (float* left, float* right, int n) noexcept;
    // 1 / tanh (0.6) x tanh (0.6 x): 1 stays 1.
    static float saturate (float x) noexcept;

    RingBuffer ring_a;
    RingBuffer ring_b;
    DelayReader delay_a;
    DelayReader delay_b;
    Filter pre_lp_a, pre_lp_b, out_lp_a, out_lp_b, bump_a, bump_b;
    double sample_rate = -1.0;
    std::int32_t mode = -1;
    float centre_a = -1.0f;
    float centre_b = -1.0f;
    float depth_a = -1.0f;
    float depth_b = -1.0f;
    float lfo_step = -1.0f;
    float lfo = 0.0f;
    // The Wet amount; its first-value flag is the "unset" mark, its ramp 0.02 s.
    ParamSmoother mix { 0.02f };
};
}
