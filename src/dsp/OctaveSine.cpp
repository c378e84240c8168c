#include "dsp/OctaveSine.h"

#include "core/FloatBits.h"

#include <cmath>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vexa
{
OctaveSine::OctaveSine (float ramp_seconds)
    : ramp_seconds_ (ramp_seconds)
{
}

void OctaveSine::prepare (double sample_rate) noexcept
{
    // SmoothedValue::reset takes floor(seconds x rate) steps and jumps to the target.
    ratio_.reset (sample_rate, static_cast<double> (ramp_seconds_));
    sample_rate_ = sample_rate;
    base_known_ = increments_known_ = false;
}

void OctaveSine::reset() noexcept
{
    first_value_ = true;
    phase_a_ = phase_b_ = 0.0;
}

void OctaveSine::set_params (float ratio, float octave_offset, float base_hz, float offset_hz) noexcept
{
    octave_offset_ = octave_offset;
    offset_hz_ = offset_hz;
    if (! base_known_ || ! same_bits (base_hz, base_hz_))
    {
        base_hz_ = base_hz;
        base_per_sample_ = static_cast<double> (base_hz) / sample_rate_;
        base_known_ = true;
        increments_known_ = false;
    }

    if (first_value_)
    {
        ratio_.setCurrentAndTargetValue (ratio);
        first_value_ = false;
    }
    else
    {
        ratio_.setTargetValue (ratio);
    }

    _set_octave (ratio_.getCurrentValue());
}

void OctaveSine::_set_octave (float x) noexcept
{
    octave_ = static_cast<int> (std::floor (x));
    odd_ = (octave_ & 1) != 0;

    // The increments follow from these and the base alone; a block that changes none keeps them.
    if (increments_known_ && octave_ == known_octave_ && same_bits (octave_offset_, known_octave_offset_)
        && same_bits (offset_hz_, known_offset_hz_))
        return;
    known_octave_ = octave_;
    known_octave_offset_ = octave_offset_;
    known_offset_hz_ = offset_hz_;
    increments_known_ = true;
    increment_ = std::exp2 (static_cast<double> (octave_) + static_cast<double> (octave_offset_)) * base_per_sample_
                 + static_cast<double> (offset_hz_) / sample_rate_;
    increment2_ = 2.0 * increment_;
}

float OctaveSine::sine (double phase) noexcept
{
    const double a = std::abs (phase - 0.25);
    const auto f = static_cast<float> (a - static_cast<double> (static_cast<long long> (a)));
    const float q = (f - 0.5f) * (f - 0.5f);
    return -(0.9975f + q * (-19.45375f + q * (59.87f - 55.9f * q)));
}

float OctaveSine::next() noexcept
{
    const float x = ratio_.getNextValue();
    float c = x - static_cast<float> (octave_);
    if (c < 0.0f || c >= 1.0f)
    {
        _set_octave (x);
        c = x - static_cast<float> (octave_);
    }

    double low, high;
    if (odd_)
    {
        phase_a_ += increment2_;
        phase_b_ += increment_;
        low = phase_b_;
        high = phase_a_;
    }
    else
    {
        phase_a_ += increment_;
        phase_b_ += increment2_;
        low = phase_a_;
        high = phase_b_;
    }

    return sine (low) * (1.0f - c) + sine (high) * c;
}

#if defined(__SSE2__)
namespace
{
    // sine() of four phases, the same operations in the same order. False where a phase is too
    // large (or not a number) for the exact truncation through 32-bit integers.
    inline bool sine4 (const double* phase, __m128& out) noexcept
    {
        const __m128d sign = _mm_set1_pd (-0.0);
        const __m128d a0 = _mm_andnot_pd (sign, _mm_sub_pd (_mm_loadu_pd (phase), _mm_set1_pd (0.25)));
        const __m128d a1 = _mm_andnot_pd (sign, _mm_sub_pd (_mm_loadu_pd (phase + 2), _mm_set1_pd (0.25)));
        const __m128d limit = _mm_set1_pd (2147483648.0);
        if (_mm_movemask_pd (_mm_and_pd (_mm_cmplt_pd (a0, limit), _mm_cmplt_pd (a1, limit))) != 3)
            return false;
        const __m128 f0 = _mm_cvtpd_ps (_mm_sub_pd (a0, _mm_cvtepi32_pd (_mm_cvttpd_epi32 (a0))));
        const __m128 f1 = _mm_cvtpd_ps (_mm_sub_pd (a1, _mm_cvtepi32_pd (_mm_cvttpd_epi32 (a1))));
        const __m128 f = _mm_movelh_ps (f0, f1);
        const __m128 h = _mm_sub_ps (f, _mm_set1_ps (0.5f));
        const __m128 q = _mm_mul_ps (h, h);
        __m128 p = _mm_sub_ps (_mm_set1_ps (59.87f), _mm_mul_ps (_mm_set1_ps (55.9f), q));
        p = _mm_add_ps (_mm_set1_ps (-19.45375f), _mm_mul_ps (q, p));
        p = _mm_add_ps (_mm_set1_ps (0.9975f), _mm_mul_ps (q, p));
        out = _mm_xor_ps (p, _mm_set1_ps (-0.0f));
        return true;
    }
}
#endif

void OctaveSine::fill (float* out, int n) noexcept
{
#if defined(__SSE2__)
    // While the ratio rests, the phasors advance by fixed increments: the phases are run ahead,
    // then their sines worked out four at a time.
    constexpr int most = 32;
    if (! ratio_.isSmoothing() && n <= most)
    {
        const float x = ratio_.getTargetValue();
        float c = x - static_cast<float> (octave_);
        if (c < 0.0f || c >= 1.0f)
        {
            _set_octave (x);
            c = x - static_cast<float> (octave_);
        }
        double low[most], high[most];
        // In an odd octave the first phasor is the upper one, in an even octave the lower one.
        double* const from_a = odd_ ? high : low;
        double* const from_b = odd_ ? low : high;
        const double step_a = odd_ ? increment2_ : increment_;
        const double step_b = odd_ ? increment_ : increment2_;
        for (int i = 0; i < n; ++i)
        {
            phase_a_ += step_a;
            phase_b_ += step_b;
            from_a[i] = phase_a_;
            from_b[i] = phase_b_;
        }
        const float dry = 1.0f - c;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            __m128 s_low, s_high;
            if (! sine4 (low + i, s_low))
                break;
            // On a whole octave the upper sine adds a zero, which changes nothing but a zero's sign:
            // it is needed only where the lower sine is 0.
            if (c == 0.0f && _mm_movemask_ps (_mm_cmpeq_ps (s_low, _mm_setzero_ps())) == 0)
            {
                _mm_storeu_ps (out + i, s_low);
                continue;
            }
            if (! sine4 (high + i, s_high))
                break;
            _mm_storeu_ps (out + i, _mm_add_ps (_mm_mul_ps (s_low, _mm_set1_ps (dry)), _mm_mul_ps (s_high, _mm_set1_ps (c))));
        }
        for (; i < n; ++i)
            out[i] = sine (low[i]) * dry + sine (high[i]) * c;
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = next();
}
}
