#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace vexa
{
void HalfBandOversampler::Stage::_flush (std::vector<float>& states) noexcept
{
    for (auto& s : states)
        if (! (s < -1.0e-8f || s > 1.0e-8f))
            s = 0.0f;
}

HalfBandOversampler::HalfBandOversampler (int stage_count)
{
    stages_.resize (static_cast<size_t> (juce::jlimit (1, 4, stage_count)));
    int samples = max_block;
    for (size_t n = 0; n < stages_.size(); ++n)
    {
        // The widths and stop-band levels of the maximum-quality cascade, the first stage narrower.
        const float width_up = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const float width_down = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const float level_up = -90.0f + 10.0f * static_cast<float> (n);
        const float level_down = -75.0f + 10.0f * static_cast<float> (n);

        auto& st = stages_[n];
        const auto fill = [] (std::vector<float>& c, int& direct, float width, float level)
        {
            const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, level);
            for (int i = 0; i < design.directPath.size(); ++i)
                c.push_back (design.directPath.getObjectPointer (i)->coefficients[0]);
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
        std::fill (st.buffer.begin(), st.buffer.end(), 0.0f);
        st.down_delay = 0.0f;
    }
}
}
