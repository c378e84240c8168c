/*
 * Per-channel peak meter. process folds each block into a level that rises at once and falls
 * exponentially, plus a clip flag that lasts a hold time past the last sample over 1.0. The
 * getters map that level to dB and to a 0..1 meter position.
 */
#include "fx/PeakMeter.h"

#include <cmath>

namespace vexa
{
namespace
{
    // The clip hold runs from 0.5 s (speed 0) to 0.1 s (speed 1).
    int _hold_samples (float speed, double rate) noexcept
    {
        // At 48 kHz, speed 0 gives 24000 samples and speed 1 gives 4800.
        return static_cast<int> (static_cast<double> ((1.0f - speed) * 0.4f + 0.1f) * rate);
    }
}

PeakMeter::PeakMeter (float x)
    : speed (x)
{
    release = (1.0f - x) * 0.99992f + x * 0.992f;
    if (x == 2.0f)
    {
        speed = 1.0f;
        release = 0.9f;
        x = 1.0f;
    }
    hold_samples = _hold_samples (x, sample_rate);
}

void PeakMeter::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    hold_samples = _hold_samples (speed, rate);
}

void PeakMeter::process (const float* samples, int n) noexcept
{
    float a = level.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        const float b = std::abs (samples[i]);
        // Below 0.001 the level drops straight to 0 instead of decaying further.
        if (b > a)
            a = b;
        else if (a > 0.001f)
            a *= release;
        else
            a = 0.0f;

        if (b > 1.0f)
        {
            clipped.store (true, std::memory_order_relaxed);
            clip_countdown = hold_samples;
        }
    }

    if (clipped.load (std::memory_order_relaxed))
    {
        // The hold is counted down in whole blocks, so the flag clears within one block of
        // hold_samples.
        clip_countdown -= n;
        if (clip_countdown < 0)
            clipped.store (false, std::memory_order_relaxed);
    }
    level.store (a, std::memory_order_relaxed);
}

float PeakMeter::get_level_db() const noexcept
{
    const float a = level.load();
    return a <= 0.000001f ? -range_db : 20.0f * std::log10 (a) + 3.0103f;
}

float PeakMeter::get_normalised_level() const noexcept
{
    // With range_db 60, 0 dB maps to 60 / 72 = 0.83 and a full-scale peak (+3.01 dB) to 0.875.
    const float x = (range_db + get_level_db()) / (range_db + 12.0f);
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

float PeakMeter::get_zero_db_position() const noexcept
{
    return range_db / (range_db + 12.0f);
}
}
