#include "blocks/dsp/MultimodeFilter.h"

#include <cmath>

namespace vexa
{
namespace
{
    struct ModeMix
    {
        std::array<float, 5> mix;
        float passband;
    };

    // Responses as mixtures of the cascade's taps.
    constexpr ModeMix mode_mixes[MultimodeFilter::num_modes] = {
        { { 0, 0, 1, 0, 0 }, 0.5f },       // 2-pole low-pass
        { { 1, -2, 1, 0, 0 }, 0.0f },      // 2-pole high-pass
        { { 0, 0, -1, 1, 0 }, 0.5f },      // 2-pole band-pass
        { { 0, 0, 0, 0, 1 }, 0.5f },       // 4-pole low-pass
        { { 1, -4, 6, -4, 1 }, 0.0f },     // 4-pole high-pass
        { { 0, 0, 1, -2, 1 }, 0.5f },      // 4-pole band-pass
        { { 1, -2, 2, 0, 0 }, 0.0f },      // 2-pole notch
        { { 1, -4, 8, -8, 4 }, 0.0f },     // 4-pole notch
    };
}

MultimodeFilter::MultimodeFilter() noexcept
{
    res.setCurrentAndTargetValue (0.1f);
    set_drive (1.2f);
    set_sample_rate (1000.0f);
}

void MultimodeFilter::set_sample_rate (float fs) noexcept
{
    sample_rate = fs;
    const int steps = static_cast<int> (std::floor (ramp_seconds * fs));
    pole.reset (steps);
    res.reset (steps);
    minus_two_pi_over_fs = -2.0f * juce::MathConstants<float>::pi / fs;
    pole.setCurrentAndTargetValue (std::exp (minus_two_pi_over_fs * cutoff));
}

void MultimodeFilter::set_drive (float x) noexcept
{
    if (x == drive)
        return;
    drive = x;
    feedback_drive = x * 0.04f + 0.96f;
    input_gain = std::pow (x, -0.8f);
    feedback_gain = std::pow (feedback_drive, -1.2221125f);
    wet = (21.0f - x) * 0.05f;
}

void MultimodeFilter::set_cutoff (float hz) noexcept
{
    if (! (hz > 0.0f))
        return;
    cutoff = hz;
    pole.setTargetValue (std::exp (hz * minus_two_pi_over_fs));
}

void MultimodeFilter::set_resonance (float r) noexcept
{
    resonance = r;
    res.setTargetValue (0.9f * r + 0.1f);
}

void MultimodeFilter::set_mode (int new_mode) noexcept
{
    if (! juce::isPositiveAndBelow (new_mode, num_modes))
        return;
    const auto& m = mode_mixes[new_mode];
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = m.mix[i] * 1.2f;
    passband = m.passband;
    mode = new_mode;
    reset();
}

void MultimodeFilter::reset() noexcept
{
    pole.setCurrentAndTargetValue (pole.getTargetValue());
    res.setCurrentAndTargetValue (res.getTargetValue());
    y.fill (0.0f);
}
}
