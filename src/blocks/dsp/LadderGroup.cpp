#include "blocks/dsp/LadderGroup.h"

#include "dsp/HalfBandOversampler.h"
#include "platform/Cpu.h"

#include <array>
#include <optional>
#if defined(__SSE2__)
 #include <immintrin.h>
#endif

namespace vexa
{
#if defined(__SSE2__)
namespace
{
    // tanh_pade of both lanes, the same operations in the same order; the clamps become selects.
    inline __m128d tanh_pade_pair (__m128d x) noexcept
    {
        const __m128d x2 = _mm_mul_pd (x, x);
        const __m128d num = _mm_add_pd (_mm_add_pd (_mm_set1_pd (945.0), _mm_mul_pd (_mm_set1_pd (105.0), x2)), _mm_mul_pd (x2, x2));
        const __m128d den = _mm_add_pd (_mm_add_pd (_mm_set1_pd (945.0), _mm_mul_pd (_mm_set1_pd (420.0), x2)),
                                        _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (15.0), x2), x2));
        // The limits are worked out from x while the division runs, so that only one mask and one
        // merge follow it on the chain from stage to stage.
        const __m128d high = _mm_cmpgt_pd (x, _mm_set1_pd (3.647));
        const __m128d low = _mm_cmplt_pd (x, _mm_set1_pd (-3.647));
        const __m128d limited = _mm_or_pd (high, low);
        const __m128d limit = _mm_or_pd (_mm_and_pd (high, _mm_set1_pd (1.0)), _mm_and_pd (low, _mm_set1_pd (-1.0)));
        return _mm_or_pd (_mm_andnot_pd (limited, _mm_div_pd (_mm_mul_pd (x, num), den)), limit);
    }

    // One voice's stereo ladder in the lanes of vectors: lane 0 the left ladder, lane 1 the right.
    struct LadderLanes
    {
        __m128d y[4], p[4], w_sat[4];
        __m128d h, a0, k, g, minus_g, gain;

        static __m128d pair (double l, double r) noexcept { return _mm_setr_pd (l, r); }

        void load (const ValimakiLadder& left, const ValimakiLadder& right) noexcept
        {
            h = pair (0.5 / left.sample_rate, 0.5 / right.sample_rate);
            a0 = pair (left.a0, right.a0);
            k = pair (left.k, right.k);
            g = pair (left.g, right.g);
            minus_g = pair (-left.g, -right.g);
            gain = pair (static_cast<double> (left.output_gain), static_cast<double> (right.output_gain));
            for (size_t i = 0; i < 4; ++i)
            {
                y[i] = pair (left.y[i], right.y[i]);
                p[i] = pair (left.p[i], right.p[i]);
                w_sat[i] = pair (left.w_sat[i], right.w_sat[i]);
            }
        }

        void store (ValimakiLadder& left, ValimakiLadder& right) const noexcept
        {
            for (size_t i = 0; i < 4; ++i)
            {
                _mm_storel_pd (&left.y[i], y[i]);
                _mm_storeh_pd (&right.y[i], y[i]);
                _mm_storel_pd (&left.p[i], p[i]);
                _mm_storeh_pd (&right.p[i], p[i]);
                _mm_storel_pd (&left.w_sat[i], w_sat[i]);
                _mm_storeh_pd (&right.w_sat[i], w_sat[i]);
            }
        }
    };

    // One oversampled step of K voices' ladders, stage by stage across the voices: each voice's
    // step is one chain of dependent divisions, and the voices' chains interleave. The operations
    // per lane mirror ValimakiLadder::process.
    template <int K>
    inline void ladder_step (LadderLanes* voices, const __m128d* in, __m128d* out) noexcept
    {
        const __m128d inverse_thermal = _mm_set1_pd (1.0 / 0.624);
        __m128d v[K];
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j)
        {
            auto& s = voices[j];
            const __m128d u = tanh_pade_pair (_mm_mul_pd (_mm_add_pd (_mm_mul_pd (s.a0, in[j]), _mm_mul_pd (s.k, s.y[3])), inverse_thermal));
            v[j] = _mm_mul_pd (s.minus_g, _mm_add_pd (u, s.w_sat[0]));
        }
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j)
        {
            auto& s = voices[j];
            s.y[0] = _mm_add_pd (s.y[0], _mm_mul_pd (_mm_add_pd (v[j], s.p[0]), s.h));
            s.p[0] = v[j];
            s.w_sat[0] = tanh_pade_pair (_mm_mul_pd (s.y[0], inverse_thermal));
        }
        for (size_t i = 1; i < 4; ++i)
        {
#pragma GCC unroll 8
            for (int j = 0; j < K; ++j)
            {
                auto& s = voices[j];
                const __m128d vi = _mm_mul_pd (s.g, _mm_sub_pd (s.w_sat[i - 1], s.w_sat[i]));
                s.y[i] = _mm_add_pd (s.y[i], _mm_mul_pd (_mm_add_pd (vi, s.p[i]), s.h));
                s.p[i] = vi;
                s.w_sat[i] = tanh_pade_pair (_mm_mul_pd (s.y[i], inverse_thermal));
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < K; ++j)
            out[j] = _mm_mul_pd (voices[j].gain, voices[j].y[3]);
    }

    // The two half-band stages of one voice's fourfold oversampling, both channels in the lanes
    // of one vector, a host sample at a time.
    struct FourfoldLanes
    {
        using Lanes = HalfBandOversampler::LanedCascade;
        using Stage = HalfBandOversampler::Stage;

        FourfoldLanes (Stage& first_left, Stage& first_right, Stage& second_left, Stage& second_right) noexcept
            : fl (first_left), fr (first_right), sl (second_left), sr (second_right),
              first_up (fl.up, fr.up, fl.up_state, fr.up_state, fl.up_direct),
              second_up (sl.up, sr.up, sl.up_state, sr.up_state, sl.up_direct),
              second_down (sl.down, sr.down, sl.down_state, sr.down_state, sl.down_direct),
              first_down (fl.down, fr.down, fl.down_state, fr.down_state, fl.down_direct),
              // Lanes 0 and 2 hold each channel's delayed output of the sample before.
              second_delay (_mm_setr_ps (sl.down_delay, 0.0f, sr.down_delay, 0.0f)),
              first_delay (_mm_setr_ps (fl.down_delay, 0.0f, fr.down_delay, 0.0f))
        {
        }

        // { left even, left odd, right even, right odd } at four times the rate: early then late.
        void up (float left, float right, float* early, float* late) noexcept
        {
            const __m128 twice = first_up.run (_mm_setr_ps (left, left, right, right));
            _mm_store_ps (early, second_up.run (_mm_shuffle_ps (twice, twice, _MM_SHUFFLE (2, 2, 0, 0))));
            _mm_store_ps (late, second_up.run (_mm_shuffle_ps (twice, twice, _MM_SHUFFLE (3, 3, 1, 1))));
        }

        void down (const float* early, const float* late, float& left, float& right) noexcept
        {
            const __m128 even = _down (second_down, second_delay, _mm_load_ps (early));
            const __m128 odd = _down (second_down, second_delay, _mm_load_ps (late));
            // { left even, left odd, right even, right odd } at twice the rate again.
            const __m128 back = _mm_shuffle_ps (_mm_unpacklo_ps (even, odd), _mm_unpackhi_ps (even, odd), _MM_SHUFFLE (1, 0, 1, 0));
            alignas (16) float out[4];
            _mm_store_ps (out, _down (first_down, first_delay, back));
            left = out[0];
            right = out[2];
        }

        // Back into the stages, whose states are then flushed as the whole-block passes do.
        void store() noexcept
        {
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, second_delay);
            sl.down_delay = lanes[0];
            sr.down_delay = lanes[2];
            _mm_store_ps (lanes, first_delay);
            fl.down_delay = lanes[0];
            fr.down_delay = lanes[2];
            first_up.store (fl.up_state, fr.up_state, fl.up_direct);
            second_up.store (sl.up_state, sr.up_state, sl.up_direct);
            second_down.store (sl.down_state, sr.down_state, sl.down_direct);
            first_down.store (fl.down_state, fr.down_state, fl.down_direct);
            for (auto* stage : { &fl, &fr, &sl, &sr })
            {
                stage->flush_up();
                stage->flush_down();
            }
        }

        Stage &fl, &fr, &sl, &sr;
        Lanes first_up, second_up, second_down, first_down;
        __m128 second_delay, first_delay;

    private:
        static __m128 _down (Lanes& lanes, __m128& delay, __m128 x) noexcept
        {
            const __m128 y = lanes.run (x);
            const __m128 out = _mm_mul_ps (_mm_add_ps (delay, y), _mm_set1_ps (0.5f));
            delay = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 1, 1));
            return out;   // lane 0 the left sample, lane 2 the right
        }
    };

    bool has_fourfold_stages (const LadderJob& job) noexcept
    {
        const auto* left = job.left->oversampling.get_oversampler();
        const auto* right = job.right->oversampling.get_oversampler();
        return left != nullptr && right != nullptr && left->stage_count() == 2 && right->stage_count() == 2;
    }

    // The ladders of K voices, one vector of two lanes each.
    template <int K>
    struct NarrowLadders
    {
        LadderLanes voices[K];

        void load (const LadderJob* jobs) noexcept
        {
            for (int j = 0; j < K; ++j)
                voices[j].load (*jobs[j].left, *jobs[j].right);
        }
        void store (const LadderJob* jobs) const noexcept
        {
            for (int j = 0; j < K; ++j)
                voices[j].store (*jobs[j].left, *jobs[j].right);
        }
        void step (const __m128d* in, __m128d* out) noexcept { ladder_step<K> (voices, in, out); }
    };

    // The oversampling stages of K voices, each voice's channels in the lanes of one vector.
    template <int K>
    struct NarrowStages
    {
        std::optional<FourfoldLanes> voices[K];

        void load (const LadderJob* jobs) noexcept
        {
            for (int j = 0; j < K; ++j)
            {
                auto* os_left = jobs[j].left->oversampling.get_oversampler();
                auto* os_right = jobs[j].right->oversampling.get_oversampler();
                voices[j].emplace (os_left->stage (0), os_right->stage (0), os_left->stage (1), os_right->stage (1));
            }
        }
        void up (const LadderJob* jobs, int i, float (*early)[4], float (*late)[4]) noexcept
        {
            for (int j = 0; j < K; ++j)
                voices[j]->up (jobs[j].x_left[i], jobs[j].x_right[i], early[j], late[j]);
        }
        void down (const LadderJob* jobs, int i, const float (*early)[4], const float (*late)[4]) noexcept
        {
            for (int j = 0; j < K; ++j)
                voices[j]->down (early[j], late[j], jobs[j].x_left[i], jobs[j].x_right[i]);
        }
        void store() noexcept
        {
            for (auto& v : voices)
                v->store();
        }
    };

 #if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  #define VEXA_QUAD_LADDERS 1
    // Processors with AVX run two voices in the four lanes of one vector: half the operations.
    // The lanes' arithmetic stays the same, without fused multiply-adds, so the output does too.
    const bool quad_lanes_available = platform::cpu_features().avx;

    struct QuadLanes
    {
        __m256d y[4], p[4], w_sat[4];
        __m256d h, a0, k, g, minus_g, gain;
    };

    __attribute__ ((target ("avx"))) inline __m256d join (__m128d low, __m128d high) noexcept
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1);
    }

    __attribute__ ((target ("avx"))) inline __m128d half (__m256d x, bool high) noexcept
    {
        return high ? _mm256_extractf128_pd (x, 1) : _mm256_castpd256_pd128 (x);
    }

    // tanh_pade_pair in four lanes.
    __attribute__ ((target ("avx"))) inline __m256d tanh_pade_quad (__m256d x) noexcept
    {
        const __m256d x2 = _mm256_mul_pd (x, x);
        const __m256d num = _mm256_add_pd (_mm256_add_pd (_mm256_set1_pd (945.0), _mm256_mul_pd (_mm256_set1_pd (105.0), x2)),
                                           _mm256_mul_pd (x2, x2));
        const __m256d den = _mm256_add_pd (_mm256_add_pd (_mm256_set1_pd (945.0), _mm256_mul_pd (_mm256_set1_pd (420.0), x2)),
                                           _mm256_mul_pd (_mm256_mul_pd (_mm256_set1_pd (15.0), x2), x2));
        const __m256d high = _mm256_cmp_pd (x, _mm256_set1_pd (3.647), _CMP_GT_OS);
        const __m256d low = _mm256_cmp_pd (x, _mm256_set1_pd (-3.647), _CMP_LT_OS);
        const __m256d limited = _mm256_or_pd (high, low);
        const __m256d limit = _mm256_or_pd (_mm256_and_pd (high, _mm256_set1_pd (1.0)), _mm256_and_pd (low, _mm256_set1_pd (-1.0)));
        return _mm256_or_pd (_mm256_andnot_pd (limited, _mm256_div_pd (_mm256_mul_pd (x, num), den)), limit);
    }

    // ladder_step in four lanes.
    template <int W>
    __attribute__ ((target ("avx"))) inline void quad_step (QuadLanes* voices, const __m256d* in, __m256d* out) noexcept
    {
        const __m256d inverse_thermal = _mm256_set1_pd (1.0 / 0.624);
        __m256d v[W];
#pragma GCC unroll 4
        for (int j = 0; j < W; ++j)
        {
            auto& s = voices[j];
            const __m256d u = tanh_pade_quad (
                _mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (s.a0, in[j]), _mm256_mul_pd (s.k, s.y[3])), inverse_thermal));
            v[j] = _mm256_mul_pd (s.minus_g, _mm256_add_pd (u, s.w_sat[0]));
        }
#pragma GCC unroll 4
        for (int j = 0; j < W; ++j)
        {
            auto& s = voices[j];
            s.y[0] = _mm256_add_pd (s.y[0], _mm256_mul_pd (_mm256_add_pd (v[j], s.p[0]), s.h));
            s.p[0] = v[j];
            s.w_sat[0] = tanh_pade_quad (_mm256_mul_pd (s.y[0], inverse_thermal));
        }
        for (size_t i = 1; i < 4; ++i)
        {
#pragma GCC unroll 4
            for (int j = 0; j < W; ++j)
            {
                auto& s = voices[j];
                const __m256d vi = _mm256_mul_pd (s.g, _mm256_sub_pd (s.w_sat[i - 1], s.w_sat[i]));
                s.y[i] = _mm256_add_pd (s.y[i], _mm256_mul_pd (_mm256_add_pd (vi, s.p[i]), s.h));
                s.p[i] = vi;
                s.w_sat[i] = tanh_pade_quad (_mm256_mul_pd (s.y[i], inverse_thermal));
            }
        }
#pragma GCC unroll 4
        for (int j = 0; j < W; ++j)
            out[j] = _mm256_mul_pd (voices[j].gain, voices[j].y[3]);
    }

    // The ladders of K voices, two to a vector; with K odd the last vector's second voice is a
    // silent stand-in whose lanes are computed and dropped.
    template <int K>
    struct QuadLadders
    {
        static constexpr int W = (K + 1) / 2;
        QuadLanes quads[W];

        __attribute__ ((target ("avx"))) void load (const LadderJob* jobs) noexcept
        {
            for (int w = 0; w < W; ++w)
            {
                LadderLanes a, b {};
                a.load (*jobs[2 * w].left, *jobs[2 * w].right);
                if (2 * w + 1 < K)
                    b.load (*jobs[2 * w + 1].left, *jobs[2 * w + 1].right);
                auto& q = quads[w];
                for (size_t i = 0; i < 4; ++i)
                {
                    q.y[i] = join (a.y[i], b.y[i]);
                    q.p[i] = join (a.p[i], b.p[i]);
                    q.w_sat[i] = join (a.w_sat[i], b.w_sat[i]);
                }
                q.h = join (a.h, b.h);
                q.a0 = join (a.a0, b.a0);
                q.k = join (a.k, b.k);
                q.g = join (a.g, b.g);
                q.minus_g = join (a.minus_g, b.minus_g);
                q.gain = join (a.gain, b.gain);
            }
        }

        __attribute__ ((target ("avx"))) void store (const LadderJob* jobs) const noexcept
        {
            for (int j = 0; j < K; ++j)
            {
                const auto& q = quads[j / 2];
                const bool high = (j & 1) != 0;
                LadderLanes lanes;
                for (size_t i = 0; i < 4; ++i)
                {
                    lanes.y[i] = half (q.y[i], high);
                    lanes.p[i] = half (q.p[i], high);
                    lanes.w_sat[i] = half (q.w_sat[i], high);
                }
                lanes.store (*jobs[j].left, *jobs[j].right);
            }
        }

        __attribute__ ((target ("avx"))) void step (const __m128d* in, __m128d* out) noexcept
        {
            __m256d quad_in[W], quad_out[W];
            for (int w = 0; w < W; ++w)
                quad_in[w] = join (in[2 * w], 2 * w + 1 < K ? in[2 * w + 1] : _mm_setzero_pd());
            quad_step<W> (quads, quad_in, quad_out);
            for (int j = 0; j < K; ++j)
                out[j] = half (quad_out[j / 2], (j & 1) != 0);
        }
    };

    // Two voices' cascades in the halves of eight-lane vectors, each half as LanedCascade runs it.
    struct PairedCascade
    {
        using Lanes = HalfBandOversampler::LanedCascade;
        __m256 c[HalfBandOversampler::max_sections], s[HalfBandOversampler::max_sections],
            keep[HalfBandOversampler::max_sections];
        int sections = 0;

        __attribute__ ((target ("avx"))) PairedCascade (const Lanes& a, const Lanes& b) noexcept : sections (a.sections)
        {
            jassert (a.sections == b.sections);
            for (int n = 0; n < sections; ++n)
            {
                c[n] = _mm256_insertf128_ps (_mm256_castps128_ps256 (a.c[n]), b.c[n], 1);
                s[n] = _mm256_insertf128_ps (_mm256_castps128_ps256 (a.s[n]), b.s[n], 1);
                keep[n] = _mm256_insertf128_ps (_mm256_castps128_ps256 (a.keep[n]), b.keep[n], 1);
            }
        }

        __attribute__ ((target ("avx"))) __m256 run (__m256 x) noexcept
        {
            for (int n = 0; n < sections; ++n)
            {
                const __m256 y = _mm256_add_ps (_mm256_mul_ps (c[n], x), s[n]);
                s[n] = _mm256_sub_ps (x, _mm256_mul_ps (c[n], y));
                x = _mm256_or_ps (_mm256_and_ps (keep[n], y), _mm256_andnot_ps (keep[n], x));
            }
            return x;
        }

        __attribute__ ((target ("avx"))) void split (Lanes& a, Lanes& b) const noexcept
        {
            for (int n = 0; n < sections; ++n)
            {
                a.s[n] = _mm256_castps256_ps128 (s[n]);
                b.s[n] = _mm256_extractf128_ps (s[n], 1);
            }
        }
    };

    // The oversampling stages of K voices, two voices to a vector of eight lanes (the last one
    // alone when K is odd); each lane does what FourfoldLanes does.
    template <int K>
    struct QuadStages
    {
        static constexpr int P = K / 2;
        NarrowStages<K> single;   // every voice's own lanes: loaded, stored, and the odd one run
        std::optional<PairedCascade> first_up[P], second_up[P], second_down[P], first_down[P];
        __m256 second_delay[P], first_delay[P];

        __attribute__ ((target ("avx"))) void load (const LadderJob* jobs) noexcept
        {
            single.load (jobs);
            for (int q = 0; q < P; ++q)
            {
                auto& a = *single.voices[2 * q];
                auto& b = *single.voices[2 * q + 1];
                first_up[q].emplace (a.first_up, b.first_up);
                second_up[q].emplace (a.second_up, b.second_up);
                second_down[q].emplace (a.second_down, b.second_down);
                first_down[q].emplace (a.first_down, b.first_down);
                second_delay[q] = _mm256_insertf128_ps (_mm256_castps128_ps256 (a.second_delay), b.second_delay, 1);
                first_delay[q] = _mm256_insertf128_ps (_mm256_castps128_ps256 (a.first_delay), b.first_delay, 1);
            }
        }

        __attribute__ ((target ("avx"))) void up (const LadderJob* jobs, int i, float (*early)[4], float (*late)[4]) noexcept
        {
            for (int q = 0; q < P; ++q)
            {
                const auto& a = jobs[2 * q];
                const auto& b = jobs[2 * q + 1];
                const __m256 twice = first_up[q]->run (_mm256_setr_ps (a.x_left[i], a.x_left[i], a.x_right[i], a.x_right[i],
                                                                       b.x_left[i], b.x_left[i], b.x_right[i], b.x_right[i]));
                _mm256_storeu_ps (early[2 * q], second_up[q]->run (_mm256_shuffle_ps (twice, twice, _MM_SHUFFLE (2, 2, 0, 0))));
                _mm256_storeu_ps (late[2 * q], second_up[q]->run (_mm256_shuffle_ps (twice, twice, _MM_SHUFFLE (3, 3, 1, 1))));
            }
            if constexpr (K % 2 == 1)
                single.voices[K - 1]->up (jobs[K - 1].x_left[i], jobs[K - 1].x_right[i], early[K - 1], late[K - 1]);
        }

        __attribute__ ((target ("avx"))) void down (const LadderJob* jobs, int i, const float (*early)[4], const float (*late)[4]) noexcept
        {
            for (int q = 0; q < P; ++q)
            {
                const __m256 even = _down (*second_down[q], second_delay[q], _mm256_loadu_ps (early[2 * q]));
                const __m256 odd = _down (*second_down[q], second_delay[q], _mm256_loadu_ps (late[2 * q]));
                const __m256 back = _mm256_shuffle_ps (_mm256_unpacklo_ps (even, odd), _mm256_unpackhi_ps (even, odd),
                                                       _MM_SHUFFLE (1, 0, 1, 0));
                alignas (32) float out[8];
                _mm256_store_ps (out, _down (*first_down[q], first_delay[q], back));
                jobs[2 * q].x_left[i] = out[0];
                jobs[2 * q].x_right[i] = out[2];
                jobs[2 * q + 1].x_left[i] = out[4];
                jobs[2 * q + 1].x_right[i] = out[6];
            }
            if constexpr (K % 2 == 1)
                single.voices[K - 1]->down (early[K - 1], late[K - 1], jobs[K - 1].x_left[i], jobs[K - 1].x_right[i]);
        }

        __attribute__ ((target ("avx"))) void store() noexcept
        {
            for (int q = 0; q < P; ++q)
            {
                auto& a = *single.voices[2 * q];
                auto& b = *single.voices[2 * q + 1];
                first_up[q]->split (a.first_up, b.first_up);
                second_up[q]->split (a.second_up, b.second_up);
                second_down[q]->split (a.second_down, b.second_down);
                first_down[q]->split (a.first_down, b.first_down);
                a.second_delay = _mm256_castps256_ps128 (second_delay[q]);
                b.second_delay = _mm256_extractf128_ps (second_delay[q], 1);
                a.first_delay = _mm256_castps256_ps128 (first_delay[q]);
                b.first_delay = _mm256_extractf128_ps (first_delay[q], 1);
            }
            single.store();
        }

    private:
        __attribute__ ((target ("avx"))) static __m256 _down (PairedCascade& lanes, __m256& delay, __m256 x) noexcept
        {
            const __m256 y = lanes.run (x);
            const __m256 out = _mm256_mul_ps (_mm256_add_ps (delay, y), _mm256_set1_ps (0.5f));
            delay = _mm256_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 1, 1));
            return out;
        }
    };
 #endif

    // K voices at the ladder's fourfold ratio: both half-band stages run a host sample at a time
    // around the ladder steps, their work filling the time the ladders' chains of divisions leave
    // the processor idle. Each stage sees its samples in order.
    template <int K, typename Ladders, typename Stages>
    void run_fourfold (const LadderJob* jobs, int n) noexcept
    {
        for (int j = 0; j < K; ++j)
        {
            jobs[j].left->dc_blocker.process_block (jobs[j].x_left, n);
            jobs[j].right->dc_blocker.process_block (jobs[j].x_right, n);
        }
        Stages stages;
        stages.load (jobs);
        Ladders ladders;
        ladders.load (jobs);

        for (int i = 0; i < n; ++i)
        {
            // Per voice { left even, left odd, right even, right odd } at four times the rate.
            alignas (32) float early[K][4], late[K][4];
            stages.up (jobs, i, early, late);

            // The four steps in time order: early even, early odd, late even, late odd.
            for (int t = 0; t < 4; ++t)
            {
                const int lane = t & 1;
                __m128d in[K], out[K];
                for (int j = 0; j < K; ++j)
                {
                    const float* q = t < 2 ? early[j] : late[j];
                    in[j] = _mm_setr_pd (static_cast<double> (q[lane]), static_cast<double> (q[lane + 2]));
                }
                ladders.step (in, out);
                for (int j = 0; j < K; ++j)
                {
                    float* q = t < 2 ? early[j] : late[j];
                    const __m128 o = _mm_cvtpd_ps (out[j]);
                    q[lane] = _mm_cvtss_f32 (o);
                    q[lane + 2] = _mm_cvtss_f32 (_mm_shuffle_ps (o, o, 1));
                }
            }

            stages.down (jobs, i, early, late);
        }

        stages.store();
        ladders.store (jobs);
    }

    template <int K>
    void process_fourfold (const LadderJob* jobs, int n) noexcept
    {
 #if VEXA_QUAD_LADDERS
        if (K > 1 && quad_lanes_available)
            return run_fourfold<K, QuadLadders<K>, QuadStages<K>> (jobs, n);
 #endif
        run_fourfold<K, NarrowLadders<K>, NarrowStages<K>> (jobs, n);
    }

    // Any other oversampling: whole-block passes around the steps.
    void process_other_ratio (const LadderJob& job, int n) noexcept
    {
        auto& left = *job.left;
        auto& right = *job.right;
        left.dc_blocker.process_block (job.x_left, n);
        right.dc_blocker.process_block (job.x_right, n);
        LadderLanes ladder;
        ladder.load (left, right);
        auto* os_left = left.oversampling.get_oversampler();
        auto* os_right = right.oversampling.get_oversampler();
        HalfBandOversampler::process_up_pair (*os_left, *os_right, job.x_left, job.x_right, n);
        float* up_left = os_left->block();
        float* up_right = os_right->block();
        const int m = n << os_left->stage_count();
        for (int s = 0; s < m; ++s)
        {
            const __m128d in = _mm_setr_pd (static_cast<double> (up_left[s]), static_cast<double> (up_right[s]));
            __m128d out;
            ladder_step<1> (&ladder, &in, &out);
            const __m128 o = _mm_cvtpd_ps (out);
            up_left[s] = _mm_cvtss_f32 (o);
            up_right[s] = _mm_cvtss_f32 (_mm_shuffle_ps (o, o, 1));
        }
        HalfBandOversampler::process_down_pair (*os_left, *os_right, job.x_left, job.x_right, n);
        ladder.store (left, right);
    }
}
#endif

void process_ladder_group (const LadderJob* jobs, int count, int n) noexcept
{
#if defined(__SSE2__)
    // Up to eight voices side by side: beyond that their states no longer stay near at hand.
    constexpr int widest = 8;
    std::array<LadderJob, widest> fourfold;
    int waiting = 0;
    const auto flush = [&fourfold, &waiting, n]
    {
        switch (waiting)
        {
            case 1: process_fourfold<1> (fourfold.data(), n); break;
            case 2: process_fourfold<2> (fourfold.data(), n); break;
            case 3: process_fourfold<3> (fourfold.data(), n); break;
            case 4: process_fourfold<4> (fourfold.data(), n); break;
            case 5: process_fourfold<5> (fourfold.data(), n); break;
            case 6: process_fourfold<6> (fourfold.data(), n); break;
            case 7: process_fourfold<7> (fourfold.data(), n); break;
            case 8: process_fourfold<8> (fourfold.data(), n); break;
            default: break;
        }
        waiting = 0;
    };
    for (int j = 0; j < count; ++j)
    {
        jassert (jobs[j].left->oversampling.get_oversampler() != nullptr && jobs[j].right->oversampling.get_oversampler() != nullptr);
        if (! has_fourfold_stages (jobs[j]))
        {
            process_other_ratio (jobs[j], n);
            continue;
        }
        fourfold[(size_t) waiting++] = jobs[j];
        if (waiting == widest)
            flush();
    }
    flush();
#else
    for (int j = 0; j < count; ++j)
    {
        jobs[j].left->process (jobs[j].x_left, n);
        jobs[j].right->process (jobs[j].x_right, n);
    }
#endif
}
}
