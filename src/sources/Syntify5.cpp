#include "sources/Syntify5.h"

#include <algorithm>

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

    // Full reach up to 320 Hz, 0.3 less per octave above.
    const double octaves = std::log2 (std::max (static_cast<double> (frequency), 1.0e-3) / 20.0);
    string_reach = static_cast<float> (juce::jlimit (0.2, 1.0, 1.0 - (octaves - 4.0) * 0.3));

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
}
