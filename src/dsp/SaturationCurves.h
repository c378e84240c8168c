#pragma once

#include <cmath>

namespace vexa
{
// Saturation curves of the filter and shaper cores; rational or polynomial, no library tanh.
// Pure functions, any thread.

// Rational tanh, clamped where the approximation crosses +-1.
inline float tanh_pade (float x) noexcept
{
    if (x > 3.647f)
        return 1.0f;
    if (x < -3.647f)
        return -1.0f;
    const float x2 = x * x;
    return x * (945.0f + 105.0f * x2 + x2 * x2) / (945.0f + 420.0f * x2 + 15.0f * x2 * x2);
}

// The same curve for the filter cores that run in double precision.
inline double tanh_pade (double x) noexcept
{
    if (x > 3.647)
        return 1.0;
    if (x < -3.647)
        return -1.0;
    const double x2 = x * x;
    return x * (945.0 + 105.0 * x2 + x2 * x2) / (945.0 + 420.0 * x2 + 15.0 * x2 * x2);
}

// Slope 3 at the origin, flat from +-2/3 on.
inline float parabolic_clip (float x) noexcept
{
    if (x >= 2.0f / 3.0f)
        return 1.0f;
    if (x <= -2.0f / 3.0f)
        return -1.0f;
    const float s = x > 0.0f ? 1.0f : -1.0f;
    const float d = 1.5f * x - s;
    return s * (1.0f - d * d);
}

// A quarter sine wave over 0..2/3, flat from +-2/3 on: odd, 0 at 0, slope 2.36 at the origin.
inline float sine_clip (float x) noexcept
{
    if (x >= 2.0f / 3.0f)
        return 1.0f;
    if (x <= -2.0f / 3.0f)
        return -1.0f;
    return std::sin (x * 2.3561945f);
}
}
