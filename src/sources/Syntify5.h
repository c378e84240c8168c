#pragma once

#include "dsp/Biquad.h"
#include "dsp/HilbertAllpassPair.h"
#include "dsp/SignalUtilities.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#include <cmath>
#include <utility>

namespace vexa
{
// The program's parabolic cosine of a phase in cycles; it peaks at 0.9975, not 1. No library sine.
inline float cos2pi (float t) noexcept
{
    const float a = std::abs (t);
    const float f = a - static_cast<float> (static_cast<long long> (a));
    const float q = (f - 0.5f) * (f - 0.5f);
    return -(((59.87f - 55.9f * q) * q - 19.45375f) * q + 0.9975f);
}

inline float sin2pi (float t) noexcept { return cos2pi (t - 0.25f); }

#if defined(__SSE2__)
// cos2pi of four phases, the same operations in the same order: the fraction goes through 32-bit
// integers, which is exact below 2^23; at 2^23 and above every float is whole.
inline __m128 cos2pi4 (__m128 t) noexcept
{
    const __m128 a = _mm_andnot_ps (_mm_set1_ps (-0.0f), t);
    const __m128 whole = _mm_cmpge_ps (a, _mm_set1_ps (8388608.0f));
    const __m128 f = _mm_andnot_ps (whole, _mm_sub_ps (a, _mm_cvtepi32_ps (_mm_cvttps_epi32 (a))));
    const __m128 h = _mm_sub_ps (f, _mm_set1_ps (0.5f));
    const __m128 q = _mm_mul_ps (h, h);
    __m128 p = _mm_sub_ps (_mm_set1_ps (59.87f), _mm_mul_ps (_mm_set1_ps (55.9f), q));
    p = _mm_sub_ps (_mm_mul_ps (p, q), _mm_set1_ps (19.45375f));
    p = _mm_add_ps (_mm_mul_ps (p, q), _mm_set1_ps (0.9975f));
    return _mm_xor_ps (p, _mm_set1_ps (-0.0f));
}
#endif

// -cos2pi(t) with a shorter latency, for a loop-carried chain: below 2^23 the whole part is taken
// without leaving the vector registers (exact there), above by the general form. The sign is left
// for the caller to fold into a factor it has at hand, off the chain.
inline float minus_cos2pi_chained (float t) noexcept
{
#if defined(__SSE2__)
    const float a = std::abs (t);
    if (a < 8388608.0f) [[likely]]
    {
        // Every lane holds the value (a broadcast is one step; zeroing the others costs more).
        const __m128 v = _mm_set1_ps (a);
        const float f = _mm_cvtss_f32 (_mm_sub_ss (v, _mm_cvtepi32_ps (_mm_cvttps_epi32 (v))));
        const float q = (f - 0.5f) * (f - 0.5f);
        return ((59.87f - 55.9f * q) * q - 19.45375f) * q + 0.9975f;
    }
#endif
    return -cos2pi (t);
}

// biquad_tick's flush of a tiny output taken as a branch rather than a select: the branch is
// predicted (a tiny output is rare, or lasts), so the flush adds nothing to a loop-carried chain.
inline float flush_tiny_chained (float y) noexcept
{
    if (std::abs (y) <= 1e-8f) [[unlikely]]
    {
        y = 0.0f;
 #if defined(__GNUC__)
        // Keeps the compiler from turning the branch back into a select.
        asm volatile ("");
 #endif
    }
    return y;
}

// biquad_tick with the flush as a branch; the same results.
inline float biquad_tick_chained (Biquad& f, float x) noexcept
{
    const float y = flush_tiny_chained (f.b0 * x + f.s1);
    f.s1 = f.b1 * x - f.a1 * y + f.s2;
    f.s2 = f.b2 * x - f.a2 * y;
    return y;
}

// One sample through a transposed direct form II record; an output within +-1e-8 is flushed to 0
// before it feeds the states, so a decaying filter never reaches subnormal numbers.
inline float biquad_tick (Biquad& f, float x) noexcept
{
    float y = f.b0 * x + f.s1;
    if (std::abs (y) <= 1e-8f)
        y = 0.0f;
    f.s1 = f.b1 * x - f.a1 * y + f.s2;
    f.s2 = f.b2 * x - f.a2 * y;
    return y;
}

// A linear smoother whose first target after a reset is taken at once (no glide into a new note).
// Threads: its owner's (audio thread once prepared).
struct FirstValueSmoother
{
    void prepare (double sample_rate, double seconds) noexcept { value.reset (sample_rate, seconds); }

    void set_target (float x) noexcept
    {
        if (fresh)
        {
            value.setCurrentAndTargetValue (x);
            fresh = false;
        }
        else
        {
            value.setTargetValue (x);
        }
    }

    float next() noexcept { return value.getNextValue(); }
    // The next n values, as n calls of next() give them.
    void fill (float* out, int n) noexcept
    {
        if (! value.isSmoothing())
        {
            std::fill (out, out + n, value.getTargetValue());
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = value.getNextValue();
    }
    void skip (int n) noexcept { value.skip (n); }
    float current() const noexcept { return value.getCurrentValue(); }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;
    bool fresh = true;
};

// A phase offset that grows at `rate` Hz, shifting the re-synthesised frequency by that much.
struct DriftPhasor
{
    float rate = 0.0f;        // Hz
    float increment = 0.0f;   // cycles per sample
    float phase = 0.0f;       // unwrapped within a block, wrapped between blocks
    double sample_rate = -1.0;
    double inverse_rate = -1.0;
};

// Two-segment phase distortion through (knee, 0.5): the identity while the knee sits at 0.5.
struct PhaseShaper
{
    float shape (float x) noexcept
    {
        const float a = slope_low.next();
        const float b = slope_high.next();
        return shape (x, a, b);
    }
    // With the slopes' values for this sample taken already.
    float shape (float x, float a, float b) const noexcept { return x <= knee ? a * x : b * x + 1.0f - b; }

    FirstValueSmoother slope_low, slope_high;
    float knee = 0.5f;
};

// Phase re-synthesiser: takes a signal's instantaneous phase (from its analytic pair) and reshapes,
// syncs, drifts and disperses it; the caller rebuilds the signal from that phase and the magnitude.
// Threads: prepare off the audio thread or from its owner's prepare; everything else on the audio
// thread, allocation-free.
class Syntify5
{
public:
    Syntify5();

    void prepare (double sample_rate) noexcept;
    void reset() noexcept;

    // Once per block.
    void set_shape (float amount) noexcept;
    void set_sync (float amount) noexcept;
    void set_string (float amount, float frequency, int num_samples) noexcept;
    void set_drift_rate (float hz, int num_samples) noexcept;

    // One sample: phase in turns (0..1), add in turns.
    float process (float phase, float add) noexcept
    {
        const float z = sync.next();
        const float low = shaper.slope_low.next();
        const float high = shaper.slope_high.next();
        return _process (phase, add, z, low, high);
    }

    // A run of up to 32 samples in two parts: begin_run takes ahead everything that does not depend
    // on the samples' `add` (drift, sync, shaping, the string mix), step does the rest sample by
    // sample. begin_run, then step for i = 0 .. n-1 in order, give the same results as process()
    // sample by sample.
    struct Run
    {
        float shaped[32];          // the new phase before `add`
        float keep[32], wet[32];   // 1 - r and 8 r of the string mix, where its path runs
        bool on[32];               // whether the string path runs for the sample; kept for string 2 only
        int string = 0;            // the string path over the whole run: 0 off, 1 on, 2 per sample
        // The string path's filters, the re-synthesiser's own: copying them in and out would read
        // states just written in pieces, which the processor cannot forward.
        Biquad* ap1 = nullptr;
        Biquad* ap2 = nullptr;
        Biquad* ap3 = nullptr;
        float ap1_in = 0.0f;       // ap1's b0 / 8: the path's input scaling by 1/8 taken in
    };
    void begin_run (Run& run, const float* phase, int n) noexcept;

    // Sample i of the run; string_mode is the run's string value, or 2.
    template <int string_mode>
    static float step (Run& run, int i, float add) noexcept
    {
        const float y = run.shaped[i] + add;
        if constexpr (string_mode == 0)
            return y;
        else
        {
            if constexpr (string_mode == 2)
                if (! run.on[i])
                    return y;
            const float x = 0.125f * y;
            auto& f = *run.ap1;
            const float a = flush_tiny_chained (run.ap1_in * y + f.s1);
            f.s1 = f.b1 * x - f.a1 * a + f.s2;
            f.s2 = f.b2 * x - f.a2 * a;
            const float b = biquad_tick_chained (*run.ap3, biquad_tick_chained (*run.ap2, a));
            return run.keep[i] * y + b * run.wet[i];
        }
    }

    // One input sample through the analytic pair and process: magnitude x cos2pi(new phase).
    float resynth (float in, float add) noexcept
    {
        const auto [phase, magnitude] = phase_and_magnitude (in, add);
        return magnitude * cos2pi (phase);
    }

    // (new phase, magnitude) of one input sample.
    std::pair<float, float> phase_and_magnitude (float in, float add) noexcept
    {
        const auto [phase, magnitude] = analyse (in);
        return { process (phase, add), magnitude };
    }

    // (phase in turns, magnitude) of one input sample's analytic pair, before any re-synthesis.
    std::pair<float, float> analyse (float in) noexcept
    {
        const auto [re, im] = hilbert.process (in);
        return { fast_atan2_turns (re, im), std::sqrt (re * re + im * im) };
    }

    // analyse() over n <= 32 samples of two re-synthesisers at once (their analyses are independent).
    static void analyse_two (Syntify5& a, const float* in_a, float* phase_a, float* magnitude_a,
                             Syntify5& b, const float* in_b, float* phase_b, float* magnitude_b, int n) noexcept;

    float get_drift_phase() const noexcept { return drift.phase; }
    float get_drift_increment() const noexcept { return drift.increment; }
    float get_string_reach() const noexcept { return string_reach; }

private:
    void _design_allpass (Biquad& f, double centre, double q) const noexcept;

    float _process (float phase, float add, float z, float low, float high) noexcept
    {
        drift.phase += drift.increment;
        float t = _frac_of_positive (drift.phase + phase);

        if (z != 0.0f)
            t = (0.5f - 0.5f * cos2pi (z * t)) * (1.0f - t) + t;

        const float y = shaper.shape (_frac_of_positive (t), low, high) + add;

        if (string_amount_smoother.current() > 0.0f || string_mix.current() > 0.0f)
        {
            const float f = biquad_tick (ap3, biquad_tick (ap2, biquad_tick (ap1, 0.125f * y)));
            const float r = string_mix.next() * string_reach;
            return (1.0f - r) * y + 8.0f * f * r;
        }
        return y;
    }
    static float _frac_of_positive (float x) noexcept { return x - static_cast<float> (static_cast<long long> (x)); }

    HilbertAllpassPair hilbert;
    DriftPhasor drift;
    PhaseShaper shaper;
    // Last accepted amounts; -1 until the first setting after construction or a reset, so that the
    // first setting of a note is always taken (and, with the fresh smoothers, taken at once).
    float saw = -1.0f;
    double sample_rate = -1.0;
    bool recompute = true;
    FirstValueSmoother sync;
    float sync_amount = -1.0f;
    float string_reach = 1.0f;
    float reach_frequency = 0.0f;   // what string_reach was worked out for, once reach_known
    bool reach_known = false;
    float string_amount = 0.0f;
    Biquad ap1, ap2, ap3;
    FirstValueSmoother string_amount_smoother;
    FirstValueSmoother string_mix;
};
}
