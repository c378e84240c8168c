/*
 * Keeps the rotor's shear coefficients in step with frequency and rate; an unchanged frequency is
 * not recomputed.
 */
#include "blocks/dsp/QuadOsc.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vexa
{
void QuadOsc::prepare (double sr) noexcept
{
    sample_rate = sr;
    _update_coefficients();
}

void QuadOsc::set_frequency (float f) noexcept
{
    if (f == frequency)
        return;
    frequency = f;
    _update_coefficients();
}

void QuadOsc::_update_coefficients() noexcept
{
    t = std::tan (juce::MathConstants<double>::twoPi * static_cast<double> (frequency) / sample_rate * 0.5);
    // This gives s = sin(2πf / rate): at f = rate / 4, t = 1 and s = 1.
    s = 2.0 * t / (1.0 + t * t);
}
}
