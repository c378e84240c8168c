#include "sources/Syntify5.h"

#include <algorithm>
#include <cstring>

namespace vexa
{
namespace
{
    constexpr double ramp_seconds = 0.02;

    // Cycles per sample kept inside (0, 1]; a non-finite rate stops the drift instead of looping.
    float wrap_increment (double increment) noexcept
    {
        if (! std::isfinite (increment))
            return 0.0f;
        if (increment > 1.0)
            increment -= std::ceil (increment - 1.0);
        return static_cast<float> (increment);
    }

}

Syntify5::Syntify5()
{
    // Identity shaping until the first setting arrives.
    shaper.slope_low.value.setCurrentAndTargetValue (1.0f);
    shaper.slope_high.value.setCurrentAndTargetValue (1.0f);
}

void Syntify5::prepare (double sr) noexcept
{
    sample_rate = sr;
    drift.sample_rate = sr;
    drift.inverse_rate = 1.0 / sr;
    drift.increment = wrap_increment (static_cast<double> (drift.rate) / sr);

    for (auto* s : { &shaper.slope_low, &shaper.slope_high, &sync, &string_amount_smoother, &string_mix })
        s->prepare (sr, ramp_seconds);
    recompute = true;
}

void Syntify5::reset() noexcept
{
    for (auto* s : { &shaper.slope_low, &shaper.slope_high, &sync, &string_amount_smoother, &string_mix })
        s->fresh = true;
    // Forgetting the last accepted amounts makes the note's first settings land on the fresh
    // smoothers even when they equal the previous note's.
    saw = -1.0f;
    sync_amount = -1.0f;
    recompute = true;

    drift.phase = 0.0f;
    for (auto* f : { &ap1, &ap2, &ap3 })
        f->s1 = f->s2 = 0.0f;
    hilbert.reset();
}

void Syntify5::set_shape (float amount) noexcept
{
    const float v = juce::jlimit (0.0f, 1.0f, amount);
    if (v == saw)
        return;
    saw = v;
    shaper.knee = 0.5f - 0.49f * v;
    shaper.slope_low.set_target (0.5f / shaper.knee);
    shaper.slope_high.set_target (0.5f / (1.0f - shaper.knee));
}

void Syntify5::set_sync (float amount) noexcept
{
    const float v = juce::jlimit (0.0f, 1.0f, amount);
    if (v == sync_amount)
        return;
    sync_amount = v;
    sync.set_target (20.0f * v);
}

void Syntify5::_design_allpass (Biquad& f, double centre, double q) const noexcept
{
    const double m = 1.0 / std::tan (juce::MathConstants<double>::pi * centre / sample_rate);
    const double n = 1.0 / (m / q + 1.0 + m * m);
    f.b0 = f.a2 = static_cast<float> ((1.0 - m / q + m * m) * n);
    f.b1 = f.a1 = static_cast<float> (2.0 * n * (1.0 - m * m));
    f.b2 = 1.0f;
}

void Syntify5::set_string (float amount, float frequency, int num_samples) noexcept
{
    string_amount_smoother.set_target (amount);
    const float e = string_amount_smoother.next();

    // Full reach up to 320 Hz, 0.3 less per octave above; worked out again only for a new frequency.
    if (! reach_known || std::memcmp (&frequency, &reach_frequency, sizeof (float)) != 0)
    {
        const double octaves = std::log2 (std::max (static_cast<double> (frequency), 1.0e-3) / 20.0);
        string_reach = static_cast<float> (juce::jlimit (0.2, 1.0, 1.0 - (octaves - 4.0) * 0.3));
        reach_frequency = frequency;
        reach_known = true;
    }

    if (e != string_amount || recompute)
    {
        string_amount = e;
        const double ed = static_cast<double> (e);
        _design_allpass (ap1, 482.0 * ed + 200.0, 0.2);
        _design_allpass (ap2, 227.0 * ed + 150.0, 0.1);
        _design_allpass (ap3, 301.0 * ed + 552.0, 0.1);
        string_mix.set_target (juce::jlimit (0.0f, 1.0f, std::pow (2.0f * e, 0.2f)));
        recompute = false;
    }

    string_amount_smoother.skip (num_samples);
}

void Syntify5::set_drift_rate (float hz, int num_samples) noexcept
{
    drift.rate = hz;
    drift.increment = wrap_increment (static_cast<double> (hz) / drift.sample_rate);

    // Without drift the offset walks back to 0 at one cycle per second rather than freezing.
    if (hz == 0.0f && static_cast<double> (drift.phase) > drift.inverse_rate)
        drift.phase = static_cast<float> (std::max (0.0, static_cast<double> (drift.phase) - num_samples * drift.inverse_rate));

    drift.phase -= std::floor (drift.phase);
}

void Syntify5::analyse_two (Syntify5& a, const float* in_a, float* phase_a, float* magnitude_a,
                            Syntify5& b, const float* in_b, float* phase_b, float* magnitude_b, int n) noexcept
{
    constexpr int most = 32;
    jassert (n <= most);
    float re_a[most], im_a[most], re_b[most], im_b[most];
    HilbertAllpassPair::process_two (a.hilbert, in_a, re_a, im_a, b.hilbert, in_b, re_b, im_b, n);
    atan2_turns_and_magnitude (re_a, im_a, phase_a, magnitude_a, n);
    atan2_turns_and_magnitude (re_b, im_b, phase_b, magnitude_b, n);
}

void Syntify5::begin_run (Run& run, const float* phase, int n) noexcept
{
    constexpr int most = 32;
    jassert (n <= most);
    float z[most], low[most], high[most], d[most];
    // No sync and slopes at rest (the usual case): the vector loop takes the slopes as constants.
#if defined(__SSE2__)
    const bool plain = ! sync.value.isSmoothing() && sync.value.getTargetValue() == 0.0f && ! shaper.slope_low.value.isSmoothing()
                       && ! shaper.slope_high.value.isSmoothing();
#else
    const bool plain = false;
#endif
    const auto fill = [&] () noexcept
    {
        sync.fill (z, n);
        shaper.slope_low.fill (low, n);
        shaper.slope_high.fill (high, n);
    };
    // Smoothers at rest fill with their targets and change nothing, so a plain run fills only if it
    // needs the values after all.
    if (! plain)
        fill();

    float p = drift.phase;
    if (drift.increment != 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            p += drift.increment;
            d[i] = p;
        }
    }
    else
    {
        // Adding 0 again and again gives what adding it once gives.
        p += drift.increment;
        std::fill (d, d + n, p);
    }
    drift.phase = p;

    int i = 0;
#if defined(__SSE2__)
    {
        const __m128 sign = _mm_set1_ps (-0.0f);
        const __m128 exact = _mm_set1_ps (8388608.0f);
        const __m128 one = _mm_set1_ps (1.0f);
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 knee = _mm_set1_ps (shaper.knee);
        // The fractions through 32-bit integers, exact while every lane lies below 2^23 (a NaN
        // does not): any other run of four goes the scalar way.
        const auto small = [&] (__m128 x) noexcept { return _mm_movemask_ps (_mm_cmplt_ps (_mm_andnot_ps (sign, x), exact)) == 15; };
        const auto frac = [] (__m128 x) noexcept { return _mm_sub_ps (x, _mm_cvtepi32_ps (_mm_cvttps_epi32 (x))); };
        if (plain)
        {
            // A z of 0 leaves t alone; the slopes are their targets throughout.
            const __m128 a = _mm_set1_ps (shaper.slope_low.value.getTargetValue());
            const __m128 b = _mm_set1_ps (shaper.slope_high.value.getTargetValue());
            for (; i + 4 <= n; i += 4)
            {
                const __m128 x = _mm_add_ps (_mm_loadu_ps (d + i), _mm_loadu_ps (phase + i));
                if (! small (x))
                    break;
                const __m128 v = frac (frac (x));
                const __m128 below = _mm_cmple_ps (v, knee);
                const __m128 rising = _mm_mul_ps (a, v);
                const __m128 falling = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (b, v), one), b);
                _mm_storeu_ps (run.shaped + i, _mm_or_ps (_mm_and_ps (below, rising), _mm_andnot_ps (below, falling)));
            }
            if (i < n)
                fill();
        }
        for (; i + 4 <= n; i += 4)
        {
            const __m128 x = _mm_add_ps (_mm_loadu_ps (d + i), _mm_loadu_ps (phase + i));
            if (! small (x))
                break;
            const __m128 t = frac (x);
            const __m128 vz = _mm_loadu_ps (z + i);
            const __m128 use_sync = _mm_cmpneq_ps (vz, _mm_setzero_ps());
            __m128 u = t;
            if (_mm_movemask_ps (use_sync) != 0)
            {
                const __m128 synced = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (half, _mm_mul_ps (half, cos2pi4 (_mm_mul_ps (vz, t)))),
                                                              _mm_sub_ps (one, t)),
                                                  t);
                u = _mm_or_ps (_mm_and_ps (use_sync, synced), _mm_andnot_ps (use_sync, t));
                if (! small (u))
                    break;
            }
            const __m128 v = frac (u);
            const __m128 a = _mm_loadu_ps (low + i);
            const __m128 b = _mm_loadu_ps (high + i);
            const __m128 below = _mm_cmple_ps (v, knee);
            const __m128 rising = _mm_mul_ps (a, v);
            const __m128 falling = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (b, v), one), b);
            _mm_storeu_ps (run.shaped + i, _mm_or_ps (_mm_and_ps (below, rising), _mm_andnot_ps (below, falling)));
        }
    }
#endif
    for (; i < n; ++i)
    {
        float t = _frac_of_positive (d[i] + phase[i]);
        if (z[i] != 0.0f)
            t = (0.5f - 0.5f * cos2pi (z[i] * t)) * (1.0f - t) + t;
        run.shaped[i] = shaper.shape (_frac_of_positive (t), low[i], high[i]);
    }

    // Whether the path runs is asked before each sample, and only a running path moves its mix on.
    const bool amount_on = string_amount_smoother.current() > 0.0f;
    int on_count = 0;
    if (! string_mix.value.isSmoothing())
    {
        // The same answer for the whole run: only the mix values are needed, and only when on.
        if (amount_on || string_mix.current() > 0.0f)
        {
            const float r = string_mix.value.getTargetValue() * string_reach;
            std::fill (run.keep, run.keep + n, 1.0f - r);
            std::fill (run.wet, run.wet + n, 8.0f * r);
            on_count = n;
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            const bool on = amount_on || string_mix.current() > 0.0f;
            run.on[k] = on;
            if (on)
            {
                const float r = string_mix.next() * string_reach;
                run.keep[k] = 1.0f - r;
                run.wet[k] = 8.0f * r;
                ++on_count;
            }
        }
    }
    run.string = on_count == n ? 1 : (on_count == 0 ? 0 : 2);
    run.ap1 = &ap1;
    run.ap2 = &ap2;
    run.ap3 = &ap3;
    run.ap1_in = 0.125f * ap1.b0;
}
}
