#pragma once

// The ladder kernels written once over GCC vector types; each per-instruction-set unit includes
// this and makes its table. Everything here has internal linkage (see LadderKernels.h for why),
// and nothing from the standard library that emits code is used. The units are compiled with
// contraction off, so that a * b + c rounds twice unless mul_add fuses it on purpose: the
// half-band stages must round as HalfBandOversampler does on every processor.

#include "blocks/dsp/LadderKernels.h"

#include <cstddef>
#include <utility>
#if defined(__FMA__)
 #include <immintrin.h>
#endif

namespace vexa::ladder
{
namespace
{
    // The lanes of G voices: a ladder vector holds { left, right } per voice, a stage vector
    // { left direct, left delayed, right direct, right delayed } per voice.
    template <int G>
    struct Vec;
    template <>
    struct Vec<1>
    {
        typedef double D __attribute__ ((vector_size (16)));
        typedef float F __attribute__ ((vector_size (16)));
        typedef float H __attribute__ ((vector_size (8)));
        typedef int I __attribute__ ((vector_size (16)));
    };
    template <>
    struct Vec<2>
    {
        typedef double D __attribute__ ((vector_size (32)));
        typedef float F __attribute__ ((vector_size (32)));
        typedef float H __attribute__ ((vector_size (16)));
        typedef int I __attribute__ ((vector_size (32)));
    };
    template <>
    struct Vec<4>
    {
        typedef double D __attribute__ ((vector_size (64)));
        typedef float F __attribute__ ((vector_size (64)));
        typedef float H __attribute__ ((vector_size (32)));
        typedef int I __attribute__ ((vector_size (64)));
    };

    // Thermal scale 0.624, as a product: a division on the chain would double its latency.
    constexpr double inverse_thermal = 1.0 / 0.624;

    template <typename V>
    inline V splat (double c) noexcept
    {
        return V {} + c;
    }

#if defined(__FMA__)
    // One rounding instead of two, and one step less on the ladder's chain from stage to stage.
    constexpr bool fused = true;
    inline Vec<1>::D mul_add (Vec<1>::D a, Vec<1>::D b, Vec<1>::D c) noexcept
    {
        return (Vec<1>::D) _mm_fmadd_pd ((__m128d) a, (__m128d) b, (__m128d) c);
    }
    inline Vec<2>::D mul_add (Vec<2>::D a, Vec<2>::D b, Vec<2>::D c) noexcept
    {
        return (Vec<2>::D) _mm256_fmadd_pd ((__m256d) a, (__m256d) b, (__m256d) c);
    }
 #if defined(__AVX512F__)
    inline Vec<4>::D mul_add (Vec<4>::D a, Vec<4>::D b, Vec<4>::D c) noexcept
    {
        return (Vec<4>::D) _mm512_fmadd_pd ((__m512d) a, (__m512d) b, (__m512d) c);
    }
 #endif
#else
    constexpr bool fused = false;
    template <typename D>
    inline D mul_add (D a, D b, D c) noexcept
    {
        return a * b + c;
    }
#endif

    // tanh_pade lane by lane, its clamps as selects. Unfused it is the scalar curve's operations
    // in the scalar curve's order, so that every processor without FMA computes the same bits.
    template <typename D>
    inline D tanh_pade (D x) noexcept
    {
        const D x2 = x * x;
        D r;
        if constexpr (fused)
        {
            // Horner form of the same numerator (times x) and denominator, each two dependent
            // steps after x2, so that the division starts three steps after x.
            const D num = mul_add (mul_add (x2, x, x * 105.0), x2, x * 945.0);
            const D den = mul_add (mul_add (splat<D> (15.0), x2, splat<D> (420.0)), x2, splat<D> (945.0));
            // A true division: a refined reciprocal estimate measured slower, alone and in groups.
            r = num / den;
        }
        else
        {
            const D num = (945.0 + 105.0 * x2) + x2 * x2;
            const D den = (945.0 + 420.0 * x2) + 15.0 * x2 * x2;
            r = x * num / den;
        }
#if defined(__AVX512F__)
        // The compares become masks of the division itself, which writes the unclamped lanes.
        return x > 3.647 ? splat<D> (1.0) : (x < -3.647 ? splat<D> (-1.0) : r);
#else
        // The limit is picked from x while the division runs, so that one select follows it.
        const D limit = x > 0.0 ? splat<D> (1.0) : splat<D> (-1.0);
        return (x > 3.647) | (x < -3.647) ? limit : r;
#endif
    }

    template <typename D>
    struct LadderLanes
    {
        D y[4], p[4], w_sat[4];
        D h, a0, k, g, minus_g, gain;
        // Products of the above for the fused form, worked out once per block.
        D a0_thermal, k_thermal, gh, gh_thermal, minus_gh, minus_gh_thermal;

        // Voice v's channels into lanes 2v and 2v + 1; a missing voice leaves silent lanes.
        void load (const Voice* voices, int count) noexcept
        {
            *this = LadderLanes {};
            for (int v = 0; v < count; ++v)
                for (int c = 0; c < 2; ++c)
                {
                    const Channel& ch = c == 0 ? *voices[v].left : *voices[v].right;
                    _put (2 * v + c, ch);
                }
        }

        void load (const Channel& left, const Channel& right) noexcept
        {
            *this = LadderLanes {};
            _put (0, left);
            _put (1, right);
        }

        void store (Channel& ch, int lane) const noexcept
        {
            for (int i = 0; i < 4; ++i)
            {
                ch.y[i] = y[i][lane];
                ch.p[i] = p[i][lane];
                ch.w_sat[i] = w_sat[i][lane];
            }
        }

        void store (const Voice* voices, int count) const noexcept
        {
            for (int v = 0; v < count; ++v)
            {
                store (*voices[v].left, 2 * v);
                store (*voices[v].right, 2 * v + 1);
            }
        }

    private:
        void _put (int lane, const Channel& ch) noexcept
        {
            for (int i = 0; i < 4; ++i)
            {
                y[i][lane] = ch.y[i];
                p[i][lane] = ch.p[i];
                w_sat[i][lane] = ch.w_sat[i];
            }
            h[lane] = ch.h;
            a0[lane] = ch.a0;
            k[lane] = ch.k;
            g[lane] = ch.g;
            minus_g[lane] = -ch.g;
            gain[lane] = ch.gain;
            a0_thermal[lane] = ch.a0 * inverse_thermal;
            k_thermal[lane] = ch.k * inverse_thermal;
            gh[lane] = ch.g * ch.h;
            gh_thermal[lane] = gh[lane] * inverse_thermal;
            minus_gh[lane] = -gh[lane];
            minus_gh_thermal[lane] = -gh_thermal[lane];
        }
    };

    // The step with multiply-adds fused, rearranged so that from one stage's saturated output
    // to the next stage's saturator only one multiply-add lies on the chain: everything that
    // needs only the stage's own state (y + h p, and the stage's own saturated output) is worked
    // out beside it, and the saturator's argument beside the integrator's new value rather than
    // from it. The same ladder, rounded differently.
    template <int W, typename D>
    inline void fused_ladder_step (LadderLanes<D>* lanes, const D* in, D* out) noexcept
    {
        D u[W];
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
        {
            auto& s = lanes[j];
            u[j] = tanh_pade (mul_add (s.k_thermal, s.y[3], s.a0_thermal * in[j]));
        }
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
        {
            auto& s = lanes[j];
            const D base = mul_add (s.h, s.p[0], s.y[0]);
            const D own_x = mul_add (s.minus_gh_thermal, s.w_sat[0], base * inverse_thermal);
            const D own_y = mul_add (s.minus_gh, s.w_sat[0], base);
            s.p[0] = s.minus_g * (u[j] + s.w_sat[0]);
            s.y[0] = mul_add (s.minus_gh, u[j], own_y);
            s.w_sat[0] = tanh_pade (mul_add (s.minus_gh_thermal, u[j], own_x));
        }
        for (int i = 1; i < 4; ++i)
        {
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j)
            {
                auto& s = lanes[j];
                const D base = mul_add (s.h, s.p[i], s.y[i]);
                const D own_x = mul_add (s.minus_gh_thermal, s.w_sat[i], base * inverse_thermal);
                const D own_y = mul_add (s.minus_gh, s.w_sat[i], base);
                s.p[i] = s.g * (s.w_sat[i - 1] - s.w_sat[i]);
                s.y[i] = mul_add (s.gh, s.w_sat[i - 1], own_y);
                s.w_sat[i] = tanh_pade (mul_add (s.gh_thermal, s.w_sat[i - 1], own_x));
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
            out[j] = lanes[j].gain * lanes[j].y[3];
    }

    // One oversampled step of W vectors of ladders, stage by stage across the vectors: each
    // lane's step is one chain of dependent divisions, and the vectors' chains interleave.
    template <int W, typename D>
    inline void ladder_step (LadderLanes<D>* lanes, const D* in, D* out) noexcept
    {
        if constexpr (fused)
        {
            fused_ladder_step<W> (lanes, in, out);
            return;
        }
        D v[W];
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
        {
            auto& s = lanes[j];
            const D u = tanh_pade (mul_add (s.a0, in[j], s.k * s.y[3]) * inverse_thermal);
            v[j] = s.minus_g * (u + s.w_sat[0]);
        }
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
        {
            auto& s = lanes[j];
            s.y[0] = mul_add (v[j] + s.p[0], s.h, s.y[0]);
            s.p[0] = v[j];
            s.w_sat[0] = tanh_pade (s.y[0] * inverse_thermal);
        }
        for (int i = 1; i < 4; ++i)
        {
#pragma GCC unroll 8
            for (int j = 0; j < W; ++j)
            {
                auto& s = lanes[j];
                const D vi = s.g * (s.w_sat[i - 1] - s.w_sat[i]);
                s.y[i] = mul_add (vi + s.p[i], s.h, s.y[i]);
                s.p[i] = vi;
                s.w_sat[i] = tanh_pade (s.y[i] * inverse_thermal);
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < W; ++j)
            out[j] = lanes[j].gain * lanes[j].y[3];
    }

    // Index i of a shuffle that applies the four-lane pattern { a, b, c, d } to each voice's lanes.
    constexpr int in_group (int i, int a, int b, int c, int d) noexcept
    {
        const int pattern[4] = { a, b, c, d };
        return (i & ~3) + pattern[i & 3];
    }

    template <int a, int b, int c, int d, typename F, std::size_t... I>
    inline F per_voice (F x, std::index_sequence<I...>) noexcept
    {
        return __builtin_shufflevector (x, x, in_group ((int) I, a, b, c, d)...);
    }

    template <int a, int b, int c, int d, typename F>
    inline F per_voice (F x) noexcept
    {
        return per_voice<a, b, c, d> (x, std::make_index_sequence<sizeof (F) / sizeof (float)>());
    }

    // One cascade of allpass sections in the lanes of G voices, each lane as the scalar loop
    // runs it; a lane whose path is shorter, or whose voice is missing, lets the sample through
    // the sections it does not have.
    template <int G>
    struct CascadeLanes
    {
        using F = typename Vec<G>::F;
        using I = typename Vec<G>::I;
        F c[max_sections], s[max_sections];
        I keep[max_sections];
        int sections = 0;
        int shared = 0;   // the sections both paths have: every lane keeps their output

        // The cascade `which` of each voice's two channels.
        void load (const Voice* voices, int count, Cascade Fourfold::*which) noexcept
        {
            for (int n = 0; n < max_sections; ++n)
            {
                c[n] = F {};
                s[n] = F {};
                keep[n] = I {};
            }
            for (int v = 0; v < count; ++v)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const Cascade& cascade = (ch == 0 ? voices[v].left_stages : voices[v].right_stages).*which;
                    const int delayed = cascade.size - cascade.direct;
                    sections = cascade.direct > delayed ? cascade.direct : delayed;
                    shared = cascade.direct < delayed ? cascade.direct : delayed;
                    // Never with the stages' designs; keeps the arrays' bounds whatever comes.
                    sections = sections < max_sections ? sections : max_sections;
                    shared = shared < sections ? shared : sections;
                    for (int n = 0; n < sections; ++n)
                    {
                        const int lane = 4 * v + 2 * ch;
                        if (n < cascade.direct)
                            _put (n, lane, cascade.c[n], cascade.s[n]);
                        if (n < delayed)
                            _put (n, lane + 1, cascade.c[cascade.direct + n], cascade.s[cascade.direct + n]);
                    }
                }
        }

        // Back into each voice's states, tiny ones zeroed as HalfBandOversampler's whole-block
        // passes leave them (NaN too), a vector at a time.
        void store (const Voice* voices, int count, Cascade Fourfold::*which) noexcept
        {
            for (int n = 0; n < sections; ++n)
                s[n] = (F) ((I) s[n] & ((s[n] < -1.0e-8f) | (s[n] > 1.0e-8f)));
            for (int v = 0; v < count; ++v)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const Cascade& cascade = (ch == 0 ? voices[v].left_stages : voices[v].right_stages).*which;
                    const int delayed = cascade.size - cascade.direct;
                    const int lane = 4 * v + 2 * ch;
                    for (int n = 0; n < sections; ++n)
                    {
                        if (n < cascade.direct)
                            cascade.s[n] = s[n][lane];
                        if (n < delayed)
                            cascade.s[cascade.direct + n] = s[n][lane + 1];
                    }
                }
        }

        inline F run (F x) noexcept
        {
            int n = 0;
            for (; n < shared; ++n)
            {
                const F y = c[n] * x + s[n];
                s[n] = x - c[n] * y;
                x = y;   // a missing voice's silent lanes stay silent through these too
            }
            for (; n < sections; ++n)
            {
                const F y = c[n] * x + s[n];
                s[n] = x - c[n] * y;
                // A bitwise merge: a select on a mask held in memory would go lane by lane.
                x = (F) (((I) y & keep[n]) | ((I) x & ~keep[n]));
            }
            return x;
        }

    private:
        void _put (int n, int lane, float coefficient, float state) noexcept
        {
            c[n][lane] = coefficient;
            s[n][lane] = state;
            keep[n][lane] = -1;
        }
    };

    // Both fourfold stages of G voices, a host sample at a time.
    template <int G>
    struct StageLanes
    {
        using F = typename Vec<G>::F;
        CascadeLanes<G> first_up, second_up, second_down, first_down;
        // Lanes 0 and 2 of each voice hold its channels' delayed outputs of the sample before.
        F first_delay {}, second_delay {};
        // The DC blockers, each channel in both of its lanes.
        F dc_x1 {}, dc_y1 {}, dc_pole {};


        void load (const Voice* voices, int count) noexcept
        {
            first_up.load (voices, count, &Fourfold::first_up);
            second_up.load (voices, count, &Fourfold::second_up);
            second_down.load (voices, count, &Fourfold::second_down);
            first_down.load (voices, count, &Fourfold::first_down);
            for (int v = 0; v < count; ++v)
            {
                first_delay[4 * v] = *voices[v].left_stages.first_delay;
                first_delay[4 * v + 2] = *voices[v].right_stages.first_delay;
                second_delay[4 * v] = *voices[v].left_stages.second_delay;
                second_delay[4 * v + 2] = *voices[v].right_stages.second_delay;
                for (int lane = 0; lane < 4; ++lane)
                {
                    const Channel& ch = lane < 2 ? *voices[v].left : *voices[v].right;
                    dc_x1[4 * v + lane] = ch.dc_x1;
                    dc_y1[4 * v + lane] = ch.dc_y1;
                    dc_pole[4 * v + lane] = ch.dc_pole;
                }
            }
        }

        void store (const Voice* voices, int count) noexcept
        {
            first_up.store (voices, count, &Fourfold::first_up);
            second_up.store (voices, count, &Fourfold::second_up);
            second_down.store (voices, count, &Fourfold::second_down);
            first_down.store (voices, count, &Fourfold::first_down);
            for (int v = 0; v < count; ++v)
            {
                *voices[v].left_stages.first_delay = first_delay[4 * v];
                *voices[v].right_stages.first_delay = first_delay[4 * v + 2];
                *voices[v].left_stages.second_delay = second_delay[4 * v];
                *voices[v].right_stages.second_delay = second_delay[4 * v + 2];
                voices[v].left->dc_x1 = dc_x1[4 * v];
                voices[v].left->dc_y1 = dc_y1[4 * v];
                voices[v].right->dc_x1 = dc_x1[4 * v + 2];
                voices[v].right->dc_y1 = dc_y1[4 * v + 2];
            }
        }

        // Host sample i into { left even, left odd, right even, right odd } at four times the
        // rate: early then late.
        inline void up (const Voice* voices, int count, int i, F& early, F& late) noexcept
        {
            F x {};
            for (int v = 0; v < count; ++v)
            {
                x[4 * v] = x[4 * v + 1] = voices[v].x_left[i];
                x[4 * v + 2] = x[4 * v + 3] = voices[v].x_right[i];
            }
            // The DC blockers' chains run beside the ladders' instead of before them.
            dc_y1 = dc_pole * dc_y1 + (x - dc_x1);
            dc_x1 = x;
            const F twice = first_up.run (dc_y1);
            early = second_up.run (per_voice<0, 0, 2, 2> (twice));
            late = second_up.run (per_voice<1, 1, 3, 3> (twice));
        }

        inline void down (const Voice* voices, int count, int i, F early, F late) noexcept
        {
            const F even = _down (second_down, second_delay, early);
            const F odd = _down (second_down, second_delay, late);
            const F back = _interleave_pairs (even, odd, std::make_index_sequence<sizeof (F) / sizeof (float)>());
            const F out = _down (first_down, first_delay, back);
            for (int v = 0; v < count; ++v)
            {
                voices[v].x_left[i] = out[4 * v];
                voices[v].x_right[i] = out[4 * v + 2];
            }
        }

    private:
        static inline F _down (CascadeLanes<G>& cascade, F& delay, F x) noexcept
        {
            const F y = cascade.run (x);
            const F out = (delay + y) * 0.5f;
            delay = per_voice<1, 1, 3, 3> (y);
            return out;   // lane 0 of each voice the left sample, lane 2 the right
        }

        // { left even, left odd, right even, right odd } at twice the rate, from lanes 0 and 2.
        template <std::size_t... I>
        static inline F _interleave_pairs (F even, F odd, std::index_sequence<I...>) noexcept
        {
            constexpr int lanes = (int) sizeof (F) / (int) sizeof (float);
            return __builtin_shufflevector (even, odd, ((int) (I & ~3u) + ((I & 1) != 0 ? lanes : 0) + ((I & 2) != 0 ? 2 : 0))...);
        }
    };

    // The ladder inputs of one step: lanes `lane` and `lane` + 2 of each voice, as doubles.
    template <int G, int lane, std::size_t... I>
    inline typename Vec<G>::D ladder_input (typename Vec<G>::F x, std::index_sequence<I...>) noexcept
    {
        const typename Vec<G>::H h = __builtin_shufflevector (x, x, (int) (4 * (I / 2) + lane + 2 * (I % 2))...);
        return __builtin_convertvector (h, typename Vec<G>::D);
    }

    // Two steps' ladder outputs (even, odd) back into { left even, left odd, right even, right odd }.
    template <int G, std::size_t... I>
    inline typename Vec<G>::F ladder_output (typename Vec<G>::D even, typename Vec<G>::D odd, std::index_sequence<I...>) noexcept
    {
        using H = typename Vec<G>::H;
        const H e = __builtin_convertvector (even, H), o = __builtin_convertvector (odd, H);
        return __builtin_shufflevector (e, o, (int) (2 * (I / 4) + ((I & 2) != 0 ? 1 : 0) + ((I & 1) != 0 ? 2 * G : 0))...);
    }

    // K voices at the ladder's fourfold ratio, G to a vector: both half-band stages run a host
    // sample at a time around the ladder steps, their work filling the time the ladders' chains of
    // divisions leave the processor idle. Each stage sees its samples in order.
    template <int G, int K>
    void run_fourfold (const Voice* voices, int n) noexcept
    {
        using D = typename Vec<G>::D;
        using F = typename Vec<G>::F;
        constexpr int W = (K + G - 1) / G;
        constexpr auto in_lanes = std::make_index_sequence<2 * G>();
        constexpr auto out_lanes = std::make_index_sequence<4 * G>();
        const auto voices_in = [] (int w) { return K - w * G < G ? K - w * G : G; };

        StageLanes<G> stages[W];
        LadderLanes<D> ladders[W];
        for (int w = 0; w < W; ++w)
        {
            stages[w].load (voices + w * G, voices_in (w));
            ladders[w].load (voices + w * G, voices_in (w));
        }

        for (int i = 0; i < n; ++i)
        {
            F early[W], late[W];
            for (int w = 0; w < W; ++w)
                stages[w].up (voices + w * G, voices_in (w), i, early[w], late[w]);

            // The four steps in time order: early even, early odd, late even, late odd.
            D in[4][W], out[4][W];
            for (int w = 0; w < W; ++w)
            {
                in[0][w] = ladder_input<G, 0> (early[w], in_lanes);
                in[1][w] = ladder_input<G, 1> (early[w], in_lanes);
                in[2][w] = ladder_input<G, 0> (late[w], in_lanes);
                in[3][w] = ladder_input<G, 1> (late[w], in_lanes);
            }
            for (int t = 0; t < 4; ++t)
                ladder_step<W> (ladders, in[t], out[t]);
            for (int w = 0; w < W; ++w)
            {
                early[w] = ladder_output<G> (out[0][w], out[1][w], out_lanes);
                late[w] = ladder_output<G> (out[2][w], out[3][w], out_lanes);
            }

            for (int w = 0; w < W; ++w)
                stages[w].down (voices + w * G, voices_in (w), i, early[w], late[w]);
        }

        for (int w = 0; w < W; ++w)
        {
            stages[w].store (voices + w * G, voices_in (w));
            ladders[w].store (voices + w * G, voices_in (w));
        }
    }

    // The narrowest vector that holds K voices, up to `widest` voices to a vector.
    constexpr int voices_per_vector (int count, int widest) noexcept
    {
        int g = 1;
        while (g < count && g < widest)
            g *= 2;
        return g;
    }

    template <int widest, int K>
    void run_fourfold_at (const Voice* voices, int n) noexcept
    {
        run_fourfold<voices_per_vector (K, widest), K> (voices, n);
    }

    template <int widest>
    void fourfold (const Voice* voices, int count, int n) noexcept
    {
        static_assert (max_voices == 8);
        switch (count)
        {
            case 1: run_fourfold_at<widest, 1> (voices, n); break;
            case 2: run_fourfold_at<widest, 2> (voices, n); break;
            case 3: run_fourfold_at<widest, 3> (voices, n); break;
            case 4: run_fourfold_at<widest, 4> (voices, n); break;
            case 5: run_fourfold_at<widest, 5> (voices, n); break;
            case 6: run_fourfold_at<widest, 6> (voices, n); break;
            case 7: run_fourfold_at<widest, 7> (voices, n); break;
            case 8: run_fourfold_at<widest, 8> (voices, n); break;
            default: break;
        }
    }

    void steps (Channel& left, Channel& right, float* x_left, float* x_right, int m) noexcept
    {
        using D = Vec<1>::D;
        LadderLanes<D> ladder;
        ladder.load (left, right);
        for (int s = 0; s < m; ++s)
        {
            const D in = { (double) x_left[s], (double) x_right[s] };
            D out;
            ladder_step<1> (&ladder, &in, &out);
            x_left[s] = (float) out[0];
            x_right[s] = (float) out[1];
        }
        ladder.store (left, 0);
        ladder.store (right, 1);
    }

    // As DcBlocker::process_block, in this unit so that every way a ladder runs rounds the same.
    void block_dc (Channel& channel, float* x, int n) noexcept
    {
        float px = channel.dc_x1, py = channel.dc_y1;
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            py = channel.dc_pole * py + (in - px);
            px = in;
            x[i] = py;
        }
        channel.dc_x1 = px;
        channel.dc_y1 = py;
    }

    // A table of this unit's kernels, `widest` voices to a vector at most.
    template <int widest>
    constexpr Kernels kernels_of() noexcept
    {
        return { &fourfold<widest>, &steps, &block_dc };
    }
}
}
