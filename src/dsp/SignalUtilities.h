#pragma once

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vexa
{
// Per-sample helpers of the comb filter's phase mode, the oscillator core and the grain players,
// and the corner limit of the effects' filters. Pure functions, any thread; no library trigonometry.

// A filter corner kept below half the rate: at or above it the bilinear designs turn unstable
// (their prewarped tangent changes sign), which low rates such as 22050 Hz reach at 11 kHz.
inline double below_half_rate (double hz, double sample_rate) noexcept
{
    const double top = 0.49 * sample_rate;
    return hz < top ? hz : top;
}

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

// fast_atan2_turns (x[i], y[i]) and the magnitude sqrt (x^2 + y^2) of n vectors, four at a time,
// with the same results as the scalar forms.
inline void atan2_turns_and_magnitude (const float* x, const float* y, float* turns, float* magnitude, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4)
    {
        const __m128 vx = _mm_loadu_ps (x + i);
        const __m128 vy = _mm_loadu_ps (y + i);
        const __m128 ax = _mm_andnot_ps (sign, vx);
        const __m128 ay = _mm_andnot_ps (sign, vy);
        const __m128 m = _mm_max_ps (ax, ay);     // ax > ay ? ax : ay
        const __m128 e = _mm_div_ps (_mm_min_ps (ax, ay), m);
        const __m128 z = _mm_mul_ps (e, e);
        __m128 p = _mm_sub_ps (_mm_set1_ps (0.15931422f), _mm_mul_ps (_mm_set1_ps (0.046496473f), z));
        p = _mm_sub_ps (_mm_mul_ps (z, p), _mm_set1_ps (0.32762277f));
        p = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (z, p));
        __m128 f = _mm_mul_ps (_mm_mul_ps (e, p), _mm_set1_ps (0.15915494f));

        const auto flip = [] (__m128 mask, __m128 from, __m128 v) noexcept
        {
            return _mm_or_ps (_mm_and_ps (mask, _mm_sub_ps (from, v)), _mm_andnot_ps (mask, v));
        };
        f = flip (_mm_cmpgt_ps (ay, ax), _mm_set1_ps (0.25f), f);
        f = flip (_mm_cmplt_ps (vx, zero), _mm_set1_ps (0.5f), f);
        f = flip (_mm_cmplt_ps (vy, zero), _mm_set1_ps (1.0f), f);
        f = _mm_andnot_ps (_mm_cmpeq_ps (m, zero), f);
        _mm_storeu_ps (turns + i, f);
        _mm_storeu_ps (magnitude + i, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (vx, vx), _mm_mul_ps (vy, vy))));
    }
#endif
    for (; i < n; ++i)
    {
        turns[i] = fast_atan2_turns (x[i], y[i]);
        magnitude[i] = std::sqrt (x[i] * x[i] + y[i] * y[i]);
    }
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
