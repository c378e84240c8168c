/*
 * Holds a length in samples, split into whole and fractional parts, and a value that moves toward
 * its target by at most max_step per advance call. The split is refreshed whenever the value's
 * magnitude changes. A value of -1 marks the ramp as unset, and the next set_target then jumps
 * straight to its target.
 */
#include "dsp/SmoothedRamp.h"

#include <cmath>

namespace vexa
{
SmoothedRamp::SmoothedRamp (float initial) noexcept
{
    _set_length (initial);
}

// A length of 10.25 gives whole 10 and frac 0.25; a negative input counts by its magnitude.
void SmoothedRamp::_set_length (float x) noexcept
{
    samples = std::abs (x);
    whole = static_cast<int> (samples);
    frac = samples - static_cast<float> (whole);
}

void SmoothedRamp::set_target (float x) noexcept
{
    target = x;
    if (current == -1.0f)
    {
        current = x;
        _set_length (x);
    }
}

void SmoothedRamp::advance() noexcept
{
    if (current == target)
        return;

    if (current < target)
        current = std::min (current + max_step, target);
    else
        current = std::max (current - max_step, target);

    if (std::abs (current) != samples)
        _set_length (current);
}

void SmoothedRamp::set_samples (float x) noexcept
{
    if (std::abs (x) != samples)
        _set_length (x);
}

void SmoothedRamp::add (float x) noexcept
{
    _set_length (samples + x);
}

// 5 ms at 48000 Hz gives 240 samples.
void SmoothedRamp::set_ms (double sample_rate, float ms) noexcept
{
    _set_length (static_cast<float> (static_cast<double> (ms) * sample_rate * 0.001));
}

void SmoothedRamp::unset() noexcept
{
    current = target = -1.0f;
}
}
