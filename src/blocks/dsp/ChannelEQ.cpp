/*
 * Filters a stereo buffer through up to five switchable IIR bands, with a separate filter for left
 * and for right. process works in 32-sample chunks. Before each chunk, _update_coefficients moves
 * every smoother toward its setting and rebuilds the coefficients of the bands that are on from
 * the smoothed values. After the chunk, the smoothers advance by the chunk's length. Until prepare
 * sets a positive rate, process only copies.
 */
#include "blocks/dsp/ChannelEQ.h"

#include "dsp/SignalUtilities.h"

#include <cmath>

namespace vexa
{
namespace
{
    constexpr double shelf_and_peak_q = 0.2;

    // Linear gain of a band; -100 dB and below silence it. The factories take the square root of
    // the factor, and a peak divides by it: the floor keeps that root at 1e-15.
    float gain_factor (float db) noexcept
    {
        const float g = db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
        // Example: -6 dB gives about 0.501, and -120 dB gives 0, which the floor then raises to
        // 1e-30.
        return std::max (g, 1.0e-30f);
    }

    bool is_on (float value) noexcept { return value > 0.5f; }
}

ChannelEQ::ChannelEQ()
{
    for (auto& s : smoothers)
        s.ramp_seconds = smoothing_seconds;
}

void ChannelEQ::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (n <= 0)
        return;
    if (&in != &out)
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    if (sample_rate <= 0.0)
        return;

    // Whether a band filters is read once per call. A band that is off keeps its old filter state
    // and coefficients untouched until it is switched back on.
    const bool on[band_count] = { is_on (hp_on), is_on (ls_on), is_on (pk1_on), is_on (pk2_on), is_on (hs_on) };
    for (int start = 0; start < n; start += 32)
    {
        const int len = std::min (32, n - start);
        _update_coefficients();
        for (int b = 0; b < band_count; ++b)
        {
            if (! on[b])
                continue;
            bands[(size_t) b].left.processSamples (out.left.data + start, len);
            bands[(size_t) b].right.processSamples (out.right.data + start, len);
        }
        for (auto& s : smoothers)
            s.skip (len);
    }
}

void ChannelEQ::_update_coefficients() noexcept
{
    const float settings[smoother_count] = { hp_freq, ls_freq, ls_gain_db, pk1_freq, pk1_gain_db, pk2_freq, pk2_gain_db, hs_gain_db };
    for (int i = 0; i < smoother_count; ++i)
    {
        auto& s = smoothers[(size_t) i];
        // The first update jumps every smoother to its setting, so the first block does not glide
        // from wherever the smoother started.
        if (! started)
        {
            s.jump_to (settings[i]);
            s.snap_next = false;
        }
        else
            s.set_target (settings[i]);
    }
    started = true;

    // Indices follow the order of settings above: 0 is hp_freq, 1 is ls_freq, 2 is ls_gain_db, and
    // so on up to 7 for hs_gain_db.
    const auto value = [this] (int i) { return smoothers[(size_t) i].get_current(); };
    const auto apply = [this] (Band b, const juce::IIRCoefficients& c)
    {
        bands[(size_t) b].left.setCoefficients (c);
        bands[(size_t) b].right.setCoefficients (c);
    };
    // The top of every band's range lies above half of the lowest rates.
    const auto hz = [this] (float f) { return below_half_rate ((double) f, sample_rate); };
    if (is_on (hp_on))
        apply (high_pass, juce::IIRCoefficients::makeHighPass (sample_rate, hz (value (0))));
    if (is_on (ls_on))
        apply (low_shelf, juce::IIRCoefficients::makeLowShelf (sample_rate, hz (value (1)), shelf_and_peak_q, gain_factor (value (2))));
    if (is_on (pk1_on))
        apply (peak_1, juce::IIRCoefficients::makePeakFilter (sample_rate, hz (value (3)), shelf_and_peak_q, gain_factor (value (4))));
    if (is_on (pk2_on))
        apply (peak_2, juce::IIRCoefficients::makePeakFilter (sample_rate, hz (value (5)), shelf_and_peak_q, gain_factor (value (6))));
    // hs_freq goes in directly, so a change to it takes effect at the next 32-sample chunk with no
    // glide.
    if (is_on (hs_on))
        apply (high_shelf, juce::IIRCoefficients::makeHighShelf (sample_rate, hz (hs_freq), shelf_and_peak_q, gain_factor (value (7))));
}

void ChannelEQ::prepare (double rate)
{
    sample_rate = rate;
    for (auto& s : smoothers)
        s.set_sample_rate (rate);
}

void ChannelEQ::reset() noexcept
{
    for (auto& band : bands)
    {
        band.left.reset();
        band.right.reset();
    }
}
}
