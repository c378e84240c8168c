#pragma once

#include <cstdint>

namespace vexa
{
// Per-voice state of the modulation-chain blocks: one record per voice slot (0..23, 24 for the
// evaluation without a voice). Their steps come with the block DSP.
// Threads: made by the owning block's initialisation (message thread); afterwards audio thread.

// A slew limiter with separate rise and fall times; values run shifted by +1.
struct SoftFollower
{
    // Sets the rate and the coefficients from the stored times (0 below 0.001 ms) and restarts.
    void prepare (double rate) noexcept;

    float state = 0.0f;
    double sample_rate = -1.0;
    double k = 0.0;                 // -2 pi x 1000 / sample rate
    float rise_ms = 1.0f;
    float fall_ms = 100.0f;
    float rise_coef = 0.0f;
    float fall_coef = 0.0f;
    std::int32_t mode = 0;
    // -1: the first transform recomputes the coefficients.
    float last_rise_param = -1.0f;
    float last_fall_param = -1.0f;
    float spare = 0.0f;
    float target = 1.0f;
    bool needs_reset = true;
};

// Sample-and-hold noise.
struct JitterSlot
{
    // The hold period follows the rate; rate 0 holds for ever.
    void prepare (double rate) noexcept
    {
        sample_rate = rate;
        period = rate_hz != 0.0f ? static_cast<std::int32_t> (rate / rate_hz) : -1;
    }

    double sample_rate = -1.0;
    float rate_hz = 0.0f;
    std::int32_t period = -1;       // samples; -1: never
    std::int32_t accumulator = 0;
    float value = 0.0f;
};
}
