/*
 * Resamples one channel up and back down by two per stage, through a cascade of polyphase allpass
 * half-band stages, with an SSE2 path that runs two channels at once. The constructor designs each
 * stage's up and down coefficient lists and sizes its block buffer. process_up runs the stages in
 * order: each reads the previous stage's buffer and writes twice as many samples into its own.
 * process_down runs them backwards: each stage writes into the buffer of the stage before it, and
 * the first stage writes into the caller's array. The down pass reads what process_up left in the
 * buffers, so a block's process_down must follow its process_up with the same n.
 */
#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace vexa
{
// Zeroes every state whose magnitude is at most 1e-8. A NaN fails both comparisons, so it is
// zeroed as well.
void HalfBandOversampler::Stage::_flush (std::vector<float>& states) noexcept
{
    for (auto& s : states)
        if (! (s < -1.0e-8f || s > 1.0e-8f))
            s = 0.0f;
}

HalfBandOversampler::HalfBandOversampler (int stage_count)
{
    // The stage count is clamped to 1..4: 0 gives one stage and 6 gives four.
    stages_.resize (static_cast<size_t> (juce::jlimit (1, 4, stage_count)));
    // samples doubles before each buffer is sized, so stage n holds max_block × 2^(n+1) samples:
    // 64 for the first stage and 128 for the second.
    int samples = max_block;
    for (size_t n = 0; n < stages_.size(); ++n)
    {
        // The widths and stop-band levels of the maximum-quality cascade, the first stage narrower.
        const float width_up = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const float width_down = 0.12f * (n == 0 ? 0.5f : 1.0f);
        // The stop-band levels rise by 10 dB per stage: -90, -80, -70, -60 dB up and -75, -65,
        // -55, -45 dB down.
        const float level_up = -90.0f + 10.0f * static_cast<float> (n);
        const float level_down = -75.0f + 10.0f * static_cast<float> (n);

        auto& st = stages_[n];
        // The direct count comes from the total: with 7 coefficients it is 7 - 3 = 4, so entries
        // 0..3 form the even output's path and 4..6 the odd output's.
        const auto fill = [] (std::vector<float>& c, int& direct, float width, float level)
        {
            const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, level);
            for (int i = 0; i < design.directPath.size(); ++i)
                c.push_back (design.directPath.getObjectPointer (i)->coefficients[0]);
            // Entry 0 of the delayed path is skipped; only the first coefficient of each later
            // section is appended after the direct path's.
            for (int i = 1; i < design.delayedPath.size(); ++i)
                c.push_back (design.delayedPath.getObjectPointer (i)->coefficients[0]);
            // The longer half of the cascade runs on the direct path.
            direct = static_cast<int> (c.size()) - static_cast<int> (c.size()) / 2;
        };
        fill (st.up, st.up_direct, width_up, level_up);
        fill (st.down, st.down_direct, width_down, level_down);
        st.up_state.assign (st.up.size(), 0.0f);
        st.down_state.assign (st.down.size(), 0.0f);
        samples *= 2;
        st.buffer.assign (static_cast<size_t> (samples), 0.0f);
    }
}

float* HalfBandOversampler::process_up (const float* in, int n) noexcept
{
    for (auto& st : stages_)
    {
        float* out = st.buffer.data();
        // Stage k reads n × 2^k samples and writes each input's two outputs at 2i and 2i+1, so n
        // must be at most max_block to stay inside the buffers.
        for (int i = 0; i < n; ++i)
            st.up_sample (in[i], out[2 * i], out[2 * i + 1]);
        st.flush_up();
        in = out;
        n *= 2;
    }
    return stages_.back().buffer.data();
}

void HalfBandOversampler::process_down (float* out, int n) noexcept
{
    // Runs from the last stage to the first. m = n << s is stage s's output count, read from 2m
    // samples of its buffer: with three stages and n = 32, stage 2 turns 256 samples into 128.
    for (size_t s = stages_.size(); s-- > 0;)
    {
        auto& st = stages_[s];
        float* target = s > 0 ? stages_[s - 1].buffer.data() : out;
        const int m = n << s;
        const float* from = st.buffer.data();
        for (int i = 0; i < m; ++i)
            target[i] = st.down_sample (from[2 * i], from[2 * i + 1]);
        st.flush_down();
    }
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& st : stages_)
    {
        std::fill (st.up_state.begin(), st.up_state.end(), 0.0f);
        std::fill (st.down_state.begin(), st.down_state.end(), 0.0f);
        // The block buffers are written before they are read, so a reset leaves them.
        st.down_delay = 0.0f;
    }
}

#if defined(__SSE2__)
void HalfBandOversampler::process_up_pair (HalfBandOversampler& a, HalfBandOversampler& b, const float* in_a,
                                           const float* in_b, int n) noexcept
{
    // The jassert checks only the stage count, yet both channels' lanes are laid out by a's direct
    // count.
    jassert (a.stages_.size() == b.stages_.size());
    for (size_t k = 0; k < a.stages_.size(); ++k)
    {
        auto& sa = a.stages_[k];
        auto& sb = b.stages_[k];
        LanedCascade cascade (sa.up, sb.up, sa.up_state, sb.up_state, sa.up_direct);
        float* out_a = sa.buffer.data();
        float* out_b = sb.buffer.data();
        for (int i = 0; i < n; ++i)
        {
            // Each input feeds both paths of its channel. Lanes 0 and 1 are a's even and odd
            // outputs, taken by the low store; lanes 2 and 3 are b's, taken by the high store.
            const __m128 y = cascade.run (_mm_setr_ps (in_a[i], in_a[i], in_b[i], in_b[i]));
            _mm_storel_pi (reinterpret_cast<__m64*> (out_a + 2 * i), y);
            _mm_storeh_pi (reinterpret_cast<__m64*> (out_b + 2 * i), y);
        }
        // The lane states are written back before flushing, so both stages hold what a scalar
        // process_up would have left.
        cascade.store (sa.up_state, sb.up_state, sa.up_direct);
        sa.flush_up();
        sb.flush_up();
        in_a = out_a;
        in_b = out_b;
        n *= 2;
    }
}

void HalfBandOversampler::process_down_pair (HalfBandOversampler& a, HalfBandOversampler& b, float* out_a, float* out_b,
                                             int n) noexcept
{
    jassert (a.stages_.size() == b.stages_.size());
    for (size_t k = a.stages_.size(); k-- > 0;)
    {
        auto& sa = a.stages_[k];
        auto& sb = b.stages_[k];
        float* target_a = k > 0 ? a.stages_[k - 1].buffer.data() : out_a;
        float* target_b = k > 0 ? b.stages_[k - 1].buffer.data() : out_b;
        const float* from_a = sa.buffer.data();
        const float* from_b = sb.buffer.data();
        const int m = n << k;
        LanedCascade cascade (sa.down, sb.down, sa.down_state, sb.down_state, sa.down_direct);
        // Lanes 0 and 2 carry the delayed outputs of the sample before, in place for the sum.
        __m128 delay = _mm_setr_ps (sa.down_delay, 0.0f, sb.down_delay, 0.0f);
        const __m128 half = _mm_set1_ps (0.5f);
        for (int i = 0; i < m; ++i)
        {
            __m128 x = _mm_setzero_ps();
            x = _mm_loadl_pi (x, reinterpret_cast<const __m64*> (from_a + 2 * i));
            x = _mm_loadh_pi (x, reinterpret_cast<const __m64*> (from_b + 2 * i));
            const __m128 y = cascade.run (x);
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, _mm_mul_ps (_mm_add_ps (delay, y), half));
            target_a[i] = lanes[0];
            target_b[i] = lanes[2];
            // The shuffle copies lane 1 into lanes 0 and 1, and lane 3 into lanes 2 and 3. Each
            // channel's delayed output then sits in its direct lane for the next sample's sum;
            // lanes 1 and 3 of that sum are never read.
            delay = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 1, 1));
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, delay);
        // The last delayed outputs go back to down_delay, where the next block's first sample adds
        // them.
        sa.down_delay = lanes[0];
        sb.down_delay = lanes[2];
        cascade.store (sa.down_state, sb.down_state, sa.down_direct);
        sa.flush_down();
        sb.flush_down();
    }
}
#else
void HalfBandOversampler::process_up_pair (HalfBandOversampler& a, HalfBandOversampler& b, const float* in_a,
                                           const float* in_b, int n) noexcept
{
    // Without SSE2 the pair runs as two separate scalar passes.
    a.process_up (in_a, n);
    b.process_up (in_b, n);
}

void HalfBandOversampler::process_down_pair (HalfBandOversampler& a, HalfBandOversampler& b, float* out_a, float* out_b,
                                             int n) noexcept
{
    a.process_down (out_a, n);
    b.process_down (out_b, n);
}
#endif
}
