/*
 * Designs a Butterworth high-pass by the bilinear transform and filters blocks in place, keeping
 * two state values between calls.
 */
#include "dsp/Biquad.h"

#include "dsp/SaturationCurves.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vexa
{
void Biquad::set_highpass (double sr) noexcept
{
    // Prewarped k = tan(pi f / sr). Example: f = sr/4 gives k = 1, c = 1/(2 + sqrt2) ≈ 0.2929, b =
    // 0.2929, -0.5858, 0.2929, a1 = 0, a2 ≈ 0.1716. The b terms sum to 0, so DC is removed.
    const double k = std::tan (juce::MathConstants<double>::pi * static_cast<double> (frequency) / sr);
    const double k_over_q = k * juce::MathConstants<double>::sqrt2;   // Q = 1/sqrt(2)
    const double c = 1.0 / (1.0 + k_over_q + k * k);
    b0 = static_cast<float> (c);
    b1 = static_cast<float> (-2.0 * c);
    b2 = static_cast<float> (c);
    a1 = static_cast<float> (2.0 * c * (k * k - 1.0));
    a2 = static_cast<float> (c * (1.0 - k_over_q + k * k));
    sample_rate = sr;
    s1 = s2 = 0.0f;
}

void Biquad::process_block (float* x, int n) noexcept
{
    float z1 = s1, z2 = s2;
    const auto step = [&] (float& s) noexcept
    {
        const float in = s;
        const float y = b0 * in + z1;
        z1 = b1 * in - a1 * y + z2;
        z2 = b2 * in - a2 * y;
        s = y;
    };

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        step (x[i]);
        step (x[i + 1]);
        step (x[i + 2]);
        step (x[i + 3]);
    }
    for (; i < n; ++i)
        step (x[i]);

    // Clipping runs after the filter pass, so the states keep the unclipped output.
    if (saturate)
        for (i = 0; i < n; ++i)
            x[i] = parabolic_clip (x[i]);

    // Denormal guard: a decaying state is flushed long before it becomes subnormal.
    s1 = std::abs (z1) <= 1e-8f ? 0.0f : z1;
    s2 = std::abs (z2) <= 1e-8f ? 0.0f : z2;
}
}
