#pragma once

#include <xmmintrin.h>

// Four-lane constants of the fast Hann window. Each including unit builds its own plain copies
// at load; nothing to destroy, readable from any thread, the audio thread included.
namespace vexa
{
namespace simd_constants_detail
{
    inline __m128 lanes_of_bits (unsigned int bits) noexcept
    {
        float value;
        static_assert (sizeof (value) == sizeof (bits));
        __builtin_memcpy (&value, &bits, sizeof (value));
        return _mm_set1_ps (value);
    }
}

alignas (16) static const __m128 SIMD_ONE = _mm_set1_ps (1.0f);
alignas (16) static const __m128 SIMD_TWO = _mm_set1_ps (2.0f);
// 0.41894633 as the exact single-precision pattern, so every build holds the same coefficient.
alignas (16) static const __m128 SIMD_HANN_K = simd_constants_detail::lanes_of_bits (0x3ED68022u);

// (1 - x²)² / (1 + k·x²) lane by lane for x in -1 .. 1: 1 at 0, 0 at ±1, within about 0.0105
// of cos²(πx/2).
inline __m128 fast_hann_pm1 (__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 numerator = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (x2, SIMD_TWO), x2), SIMD_ONE);
    const __m128 denominator = _mm_add_ps (_mm_mul_ps (SIMD_HANN_K, x2), SIMD_ONE);
    return _mm_div_ps (numerator, denominator);
}
}
