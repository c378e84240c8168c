#pragma once

#include <cmath>

namespace vexa
{
// Per-sample helpers of the comb filter's phase mode, the oscillator core and the grain players.
// Pure functions, any thread; no library trigonometry.

// Angle of the vector (x, y) counter-clockwise from the positive x axis, in turns: 0 <= result <= 1
// (a vector just below the positive x axis rounds up to 1); 0 for the zero vector.
inline float fast_atan2_turns (float x, float y) noexcept
{
    const float ax = std::abs (x), ay = std::abs (y);
    const float m = ax > ay ? ax : ay;
    if (m == 0.0f)
        return 0.0f;

    // atan (e) / (2 pi) for e in 0..1 by polynomial.
    const float e = (ax < ay ? ax : ay) / m;
    const float z = e * e;
    float f = e * (1.0f + z * (z * (0.15931422f - 0.046496473f * z) - 0.32762277f)) * 0.15915494f;

    if (ay > ax)
        f = 0.25f - f;
    if (x < 0.0f)
        f = 0.5f - f;
    if (y < 0.0f)
        f = 1.0f - f;
    return f;
}

// Identity on [-1, 1], a cubic knee with continuous slope up to +-2, flat at +-5/3 beyond; NaN gives 0.
inline float soft_saturate (float x) noexcept
{
    if (x >= -1.0f && x <= 1.0f)
        return x;
    if (x >= 2.0f)
        return 5.0f / 3.0f;
    if (x <= -2.0f)
        return -5.0f / 3.0f;
    if (x > 1.0f)
        return (1.0f - x / 3.0f) * x * x + 1.0f / 3.0f;
    if (x < -1.0f)
        return -x * x * (x / 3.0f + 1.0f) - 1.0f / 3.0f;
    return 0.0f;
}
}
