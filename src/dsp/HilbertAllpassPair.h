#pragma once

#include <utility>

namespace vexa
{
// Turns one real signal into an in-phase/quadrature pair: two chains of four allpass sections
// (c - z^-2) / (1 - c z^-2), the first chain delayed by one sample. Between 0.001 and 0.499 of the
// sample rate the second output leads the first by 90 degrees (within 0.71), both at the input's
// magnitude. A value type embedded in its users; no allocation, no sample-rate set-up.
// Threads: the audio thread of its owner.
class HilbertAllpassPair
{
public:
    HilbertAllpassPair() noexcept;

    // (first, second) = (in-phase, quadrature).
    std::pair<float, float> process (float x) noexcept
    {
        const float a = _run_chain (0, x);
        const float b = _run_chain (4, x);
        const float first = d_;
        d_ = a;
        return { first, b };
    }

    // Clears every section's memory and the delay cell; the coefficients stay.
    void reset() noexcept;

    // Two pairs over n samples each, their four chains side by side in the lanes of one vector:
    // the same results as process() sample by sample on each pair, at about the cost of one chain.
    static void process_two (HilbertAllpassPair& a, const float* in_a, float* first_a, float* second_a,
                             HilbertAllpassPair& b, const float* in_b, float* first_b, float* second_b, int n) noexcept;

private:
    struct Section
    {
        float c = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    float _run_chain (int first_section, float s) noexcept
    {
        for (int k = first_section; k < first_section + 4; ++k)
        {
            auto& sec = sections_[k];
            const float y = sec.c * (s + sec.y2) - sec.x2;
            sec.x2 = sec.x1;
            sec.x1 = s;
            sec.y2 = sec.y1;
            sec.y1 = y;
            s = y;
        }
        return s;
    }

    Section sections_[8];
    float d_ = 0.0f;
};

using HilbertIIR = HilbertAllpassPair;
}
