/*
 * Runs five corrective stages in series over a block in place, each cross-fading its input with
 * its own fixed filters by a smoothed amount. A cache of each amount's first value decides when a
 * stage's coefficients are rebuilt; it holds -1 after construction or reset. The coefficients
 * themselves depend only on the sample rate.
 */
#include "blocks/dsp/MagicEq.h"

#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
namespace
{
    // Filters of each stage within the filter array: first index and count.
    constexpr int stage_first[MagicEq::amount_count] = { 0, 2, 4, 5, 6 };
    // Stages 0 and 1 chain two filters each (0-1 and 2-3); stages 2 to 4 use filters 4, 5 and 6.
    constexpr int stage_count[MagicEq::amount_count] = { 2, 2, 1, 1, 1 };
}

MagicEq::MagicEq()
{
    cached_amounts.fill (-1.0f);
}

void MagicEq::set_amounts (float rumble, float mud, float warmth, float presence, float air) noexcept
{
    const float values[amount_count] = { rumble, mud, warmth, presence, air };
    for (size_t k = 0; k < amounts.size(); ++k)
        amounts[k].set_target (values[k]);
}

void MagicEq::prepare (double rate) noexcept
{
    sample_rate = rate;
    for (auto& a : amounts)
        a.set_sample_rate (rate);
}

void MagicEq::reset() noexcept
{
    for (auto& f : filters)
        f.reset();
    for (auto& a : amounts)
        a.snap_next = true;
    cached_amounts.fill (-1.0f);
}

void MagicEq::_compute_stage (int stage) noexcept
{
    using C = juce::IIRCoefficients;
    const double fs = sample_rate;
    switch (stage)
    {
        case 0:
            filters[0].setCoefficients (C::makeHighPass (fs, 40.0));
            filters[1].setCoefficients (C::makeHighPass (fs, 40.0));
            break;
        case 1:
            // The gains are linear factors: 10^-0.3 is about 0.5 (-6 dB) and 10^0.2 about 1.58 (+4
            // dB).
            filters[2].setCoefficients (C::makePeakFilter (fs, 250.0, 1.65, std::pow (10.0f, -0.3f)));
            filters[3].setCoefficients (C::makePeakFilter (fs, 80.0, 0.89, std::pow (10.0f, 0.2f)));
            break;
        case 2: filters[4].setCoefficients (C::makePeakFilter (fs, 150.0, 0.52, std::pow (10.0f, 0.3f))); break;
        case 3: filters[5].setCoefficients (C::makePeakFilter (fs, 4000.0, 2.11, std::pow (10.0f, 0.3f))); break;
        // 12 kHz lies above half of 22050 Hz.
        case 4: filters[6].setCoefficients (C::makeHighShelf (fs, below_half_rate (12000.0, fs), 0.71, std::pow (10.0f, 0.4f))); break;
        default: break;
    }
}

void MagicEq::process (float* x, int n) noexcept
{
    if (sample_rate <= 0.0)
        return;

    for (int stage = 0; stage < amount_count; ++stage)
    {
        auto& amount = amounts[(size_t) stage];
        // Reading this first value advances the smoother one step before the sample loop, which
        // takes a further n.
        const float first = amount.next();
        if (first != cached_amounts[(size_t) stage])
        {
            cached_amounts[(size_t) stage] = first;
            _compute_stage (stage);
        }

        const int f0 = stage_first[stage];
        const int fn = f0 + stage_count[stage];
        for (int i = 0; i < n; ++i)
        {
            const float v = x[i];
            float w = v;
            for (int f = f0; f < fn; ++f)
                w = filters[(size_t) f].processSingleSampleRaw (w);
            const float a = amount.next();
            // At a = 0.25 the output is 0.75 v + 0.25 w. Each later stage reads the previous
            // stage's result from x.
            x[i] = (1.0f - a) * v + a * w;
        }
    }
}
}
