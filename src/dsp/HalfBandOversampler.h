#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>
#include <vector>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vexa
{
// A cascade of 1..4 twofold half-band stages (polyphase allpass pairs) for one mono channel of
// blocks of at most max_block input samples: the same filters, the same arithmetic in the same
// order and the same flushing of tiny states as JUCE's polyphase IIR oversampler at its maximum
// quality without latency compensation, so renders are bit for bit what they were through it.
// Written out so that a caller can run the first stage a sample at a time inside its own loop.
// Threads: made on the message thread (allocates); process_up, process_down, reset and the
// per-sample calls on the audio thread.
class HalfBandOversampler
{
public:
    struct Stage
    {
        std::vector<float> up, down;            // allpass coefficients: the direct path, then the delayed one
        std::vector<float> up_state, down_state;
        int up_direct = 0, down_direct = 0;     // number of direct-path coefficients
        float down_delay = 0.0f;
        std::vector<float> buffer;              // this stage's oversampled block

        // One input sample into its two oversampled samples.
        inline void up_sample (float in, float& even, float& odd) noexcept
        {
            even = _run (up.data(), up_state.data(), 0, up_direct, in);
            odd = _run (up.data(), up_state.data(), up_direct, static_cast<int> (up.size()), in);
        }

        // Two oversampled samples back into one.
        inline float down_sample (float even, float odd) noexcept
        {
            const float direct = _run (down.data(), down_state.data(), 0, down_direct, even);
            const float out = (down_delay + direct) * 0.5f;
            down_delay = _run (down.data(), down_state.data(), down_direct, static_cast<int> (down.size()), odd);
            return out;
        }

        // Tiny states to zero, once per block, as the up and the down pass end.
        void flush_up() noexcept { _flush (up_state); }
        void flush_down() noexcept { _flush (down_state); }

    private:
        static inline float _run (const float* c, float* s, int from, int to, float x) noexcept
        {
            for (int n = from; n < to; ++n)
            {
                const float y = c[n] * x + s[n];
                s[n] = x - c[n] * y;
                x = y;
            }
            return x;
        }
        static void _flush (std::vector<float>& states) noexcept;
    };

    static constexpr int max_block = 32;

#if defined(__SSE2__)
    static constexpr int max_sections = 4;

    // One cascade of allpass sections over the lanes { a direct, a delayed, b direct, b delayed }:
    // each lane does what the scalar loop does, in the same order; a lane whose path is shorter
    // lets the sample through the sections it does not have.
    struct LanedCascade
    {
        __m128 c[max_sections], s[max_sections], keep[max_sections];
        int sections = 0;

        LanedCascade (const std::vector<float>& ca, const std::vector<float>& cb, const std::vector<float>& sa,
                      const std::vector<float>& sb, int direct) noexcept
        {
            const int delayed = static_cast<int> (ca.size()) - direct;
            sections = std::max (direct, delayed);
            jassert (sections <= max_sections && ca.size() == cb.size());
            for (int n = 0; n < sections; ++n)
            {
                const bool has_direct = n < direct, has_delayed = n < delayed;
                const auto at = [n] (const std::vector<float>& v, bool has, int offset)
                { return has ? v[static_cast<std::size_t> (offset + n)] : 0.0f; };
                c[n] = _mm_setr_ps (at (ca, has_direct, 0), at (ca, has_delayed, direct), at (cb, has_direct, 0), at (cb, has_delayed, direct));
                s[n] = _mm_setr_ps (at (sa, has_direct, 0), at (sa, has_delayed, direct), at (sb, has_direct, 0), at (sb, has_delayed, direct));
                const float d = has_direct ? -1.0f : 0.0f, l = has_delayed ? -1.0f : 0.0f;
                keep[n] = _mm_cmplt_ps (_mm_setr_ps (d, l, d, l), _mm_setzero_ps());
            }
        }

        inline __m128 run (__m128 x) noexcept
        {
            for (int n = 0; n < sections; ++n)
            {
                const __m128 y = _mm_add_ps (_mm_mul_ps (c[n], x), s[n]);
                s[n] = _mm_sub_ps (x, _mm_mul_ps (c[n], y));
                x = _mm_or_ps (_mm_and_ps (keep[n], y), _mm_andnot_ps (keep[n], x));
            }
            return x;
        }

        void store (std::vector<float>& sa, std::vector<float>& sb, int direct) const noexcept
        {
            const int delayed = static_cast<int> (sa.size()) - direct;
            for (int n = 0; n < sections; ++n)
            {
                alignas (16) float lanes[4];
                _mm_store_ps (lanes, s[n]);
                if (n < direct)
                {
                    sa[static_cast<std::size_t> (n)] = lanes[0];
                    sb[static_cast<std::size_t> (n)] = lanes[2];
                }
                if (n < delayed)
                {
                    sa[static_cast<std::size_t> (direct + n)] = lanes[1];
                    sb[static_cast<std::size_t> (direct + n)] = lanes[3];
                }
            }
        }
    };
#endif

    explicit HalfBandOversampler (int stage_count);

    // The oversampled block of n x 2^stages samples, valid until the next process_down.
    float* process_up (const float* in, int n) noexcept;
    void process_down (float* out, int n) noexcept;
    void reset() noexcept;

    // Two oversamplers of the same ratio (a stereo pair) at once, each left exactly as its own
    // process_up and process_down would leave it: the direct and delayed paths of both channels
    // run in the four lanes of one vector.
    static void process_up_pair (HalfBandOversampler& a, HalfBandOversampler& b, const float* in_a, const float* in_b,
                                 int n) noexcept;
    static void process_down_pair (HalfBandOversampler& a, HalfBandOversampler& b, float* out_a, float* out_b,
                                   int n) noexcept;

    int stage_count() const noexcept { return static_cast<int> (stages_.size()); }
    Stage& stage (int i) noexcept { return stages_[static_cast<std::size_t> (i)]; }
    float* block() noexcept { return stages_.back().buffer.data(); }

private:
    std::vector<Stage> stages_;
};
}
