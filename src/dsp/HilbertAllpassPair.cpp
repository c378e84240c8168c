#include "dsp/HilbertAllpassPair.h"

#include <tuple>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vexa
{
namespace
{
    // Sections 1-4 form the first chain, 5-8 the second.
    constexpr float coefficients[8] = {
        0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f,
        0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f,
    };
}

HilbertAllpassPair::HilbertAllpassPair() noexcept
{
    for (int k = 0; k < 8; ++k)
        sections_[k].c = coefficients[k];
}

void HilbertAllpassPair::reset() noexcept
{
    for (auto& sec : sections_)
        sec.x1 = sec.x2 = sec.y1 = sec.y2 = 0.0f;
    d_ = 0.0f;
}

void HilbertAllpassPair::process_two (HilbertAllpassPair& a, const float* in_a, float* first_a, float* second_a,
                                      HilbertAllpassPair& b, const float* in_b, float* first_b, float* second_b, int n) noexcept
{
#if defined(__SSE2__)
    // Lanes: a's first chain, a's second chain, b's first chain, b's second chain; section j of
    // each chain sits in vector j.
    const auto lanes = [&] (int j, float Section::*field) noexcept
    {
        return _mm_setr_ps (a.sections_[j].*field, a.sections_[j + 4].*field, b.sections_[j].*field, b.sections_[j + 4].*field);
    };
    // A section's input is the section before's output, so its input memory (x1, x2) is that
    // section's output memory (y1, y2): only the first section keeps its own, which leaves the
    // whole state in the vector registers.
    __m128 c[4], y1[4], y2[4];
    for (int j = 0; j < 4; ++j)
    {
        c[j] = lanes (j, &Section::c);
        y1[j] = lanes (j, &Section::y1);
        y2[j] = lanes (j, &Section::y2);
    }
    __m128 in1 = lanes (0, &Section::x1), in2 = lanes (0, &Section::x2);

    float d_a = a.d_, d_b = b.d_;
    const auto sample = [&] (__m128 s) noexcept
    {
        __m128 y[4];
        y[0] = _mm_sub_ps (_mm_mul_ps (c[0], _mm_add_ps (s, y2[0])), in2);
        for (int j = 1; j < 4; ++j)
            y[j] = _mm_sub_ps (_mm_mul_ps (c[j], _mm_add_ps (y[j - 1], y2[j])), y2[j - 1]);
        in2 = in1;
        in1 = s;
        for (int j = 0; j < 4; ++j)
        {
            y2[j] = y1[j];
            y1[j] = y[j];
        }
        return y[3];
    };
    int i = 0;
    // Four samples at a time: their inputs spread into the lanes by shuffles, their outputs turned
    // so that each lane's four samples leave in one store, the delayed first outputs shifted along.
    for (; i + 4 <= n; i += 4)
    {
        const __m128 va = _mm_loadu_ps (in_a + i), vb = _mm_loadu_ps (in_b + i);
        const __m128 lo = _mm_unpacklo_ps (va, vb);   // a0 b0 a1 b1
        const __m128 hi = _mm_unpackhi_ps (va, vb);   // a2 b2 a3 b3
        __m128 o0 = sample (_mm_shuffle_ps (lo, lo, _MM_SHUFFLE (1, 1, 0, 0)));
        __m128 o1 = sample (_mm_shuffle_ps (lo, lo, _MM_SHUFFLE (3, 3, 2, 2)));
        __m128 o2 = sample (_mm_shuffle_ps (hi, hi, _MM_SHUFFLE (1, 1, 0, 0)));
        __m128 o3 = sample (_mm_shuffle_ps (hi, hi, _MM_SHUFFLE (3, 3, 2, 2)));
        _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
        // o0: a's first chain at the four samples; o1: a's second; o2, o3 the same of b.
        const auto delayed = [] (__m128 v, float before) noexcept
        { return _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 4)), _mm_set_ss (before)); };
        _mm_storeu_ps (first_a + i, delayed (o0, d_a));
        _mm_storeu_ps (second_a + i, o1);
        _mm_storeu_ps (first_b + i, delayed (o2, d_b));
        _mm_storeu_ps (second_b + i, o3);
        d_a = _mm_cvtss_f32 (_mm_shuffle_ps (o0, o0, _MM_SHUFFLE (3, 3, 3, 3)));
        d_b = _mm_cvtss_f32 (_mm_shuffle_ps (o2, o2, _MM_SHUFFLE (3, 3, 3, 3)));
    }
    for (; i < n; ++i)
    {
        const __m128 s = sample (_mm_setr_ps (in_a[i], in_a[i], in_b[i], in_b[i]));
        alignas (16) float out[4];
        _mm_store_ps (out, s);
        first_a[i] = d_a;
        second_a[i] = out[1];
        d_a = out[0];
        first_b[i] = d_b;
        second_b[i] = out[3];
        d_b = out[2];
    }
    a.d_ = d_a;
    b.d_ = d_b;

    const auto store = [&] (int j, float Section::*field, __m128 values) noexcept
    {
        alignas (16) float v[4];
        _mm_store_ps (v, values);
        a.sections_[j].*field = v[0];
        a.sections_[j + 4].*field = v[1];
        b.sections_[j].*field = v[2];
        b.sections_[j + 4].*field = v[3];
    };
    for (int j = 0; j < 4; ++j)
    {
        store (j, &Section::x1, j == 0 ? in1 : y1[j - 1]);
        store (j, &Section::x2, j == 0 ? in2 : y2[j - 1]);
        store (j, &Section::y1, y1[j]);
        store (j, &Section::y2, y2[j]);
    }
#else
    for (int i = 0; i < n; ++i)
    {
        std::tie (first_a[i], second_a[i]) = a.process (in_a[i]);
        std::tie (first_b[i], second_b[i]) = b.process (in_b[i]);
    }
#endif
}
}
