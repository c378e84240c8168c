/*
 * Computes bilinear-transform coefficients for a second-order Butterworth high-pass at a given
 * rate and loads them into JUCE's filter.
 */
#include "fx/ButterworthHighpass.h"

#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
void ButterworthHighpass::prepare (double rate) noexcept
{
    // k is the prewarped analogue cut-off, tan(pi·fc/fs).
    const double k = std::tan (juce::MathConstants<double>::pi * below_half_rate (cutoff_hz, rate) / rate);
    const double sqrt2 = juce::MathConstants<double>::sqrt2;
    const double n = 1.0 / (1.0 + sqrt2 * k + k * k);
    filter.setCoefficients (juce::IIRCoefficients (n, -2.0 * n, n, 1.0, 2.0 * n * (k * k - 1.0), (1.0 - sqrt2 * k + k * k) * n));
    filter.reset();
    sample_rate = rate;
}
}
