/*
 * Runs two delay lines that share one time. Each line is fed back negatively and filtered on its
 * way in by a low-pass and then a high-pass Butterworth section. process remakes the filter
 * coefficients only when a cut-off differs from its cached value and sets both taps' glide target
 * from time_ms. Then, per sample, it reads both taps, builds each line's input in straight or
 * ping-pong form, writes that input filtered and sends the raw tap reads out. prepare resets the
 * caches so the coefficients follow a new rate.
 */
#include "fx/StereoDelay2.h"

#include "dsp/SignalUtilities.h"
#include "fx/StereoDelay.h"

#include <cmath>

namespace vexa
{
namespace
{
    constexpr double sqrt2 = 1.4142135623730951;
}

void StereoDelay2::LineFilter::make_high_pass (double sample_rate, double cutoff_hz) noexcept
{
    // k = tan(pi fc / fs) runs to infinity at half the rate, so the cut-off goes through
    // below_half_rate first.
    const double k = std::tan (juce::MathConstants<double>::pi * below_half_rate (cutoff_hz, sample_rate) / sample_rate);
    // n scales the section so that a0 is one, and sqrt2 sets the Butterworth damping. At fc = fs /
    // 4, k = 1 and n = 0.2929, giving b = 0.2929, -0.5858, 0.2929 with a1 = 0 and a2 = 0.1716.
    const double n = 1.0 / (1.0 + sqrt2 * k + k * k);
    b0 = (float) n;
    b1 = (float) (-2.0 * n);
    b2 = (float) n;
    a1 = (float) (2.0 * n * (k * k - 1.0));
    a2 = (float) ((1.0 - sqrt2 * k + k * k) * n);
}

void StereoDelay2::LineFilter::make_low_pass (double sample_rate, double cutoff_hz) noexcept
{
    // The default top cut of 20 kHz lies above half of 22050 and 32000 Hz.
    const double k = 1.0 / std::tan (juce::MathConstants<double>::pi * below_half_rate (cutoff_hz, sample_rate) / sample_rate);
    // The same normalisation with k inverted, so a low-pass at fs / 4 gets b = 0.2929, 0.5858,
    // 0.2929 and the same a1 and a2.
    const double n = 1.0 / (1.0 + sqrt2 * k + k * k);
    b0 = (float) n;
    b1 = (float) (2.0 * n);
    b2 = (float) n;
    a1 = (float) (2.0 * n * (1.0 - k * k));
    a2 = (float) ((1.0 - sqrt2 * k + k * k) * n);
}

float StereoDelay2::LineFilter::process (float x) noexcept
{
    // Transposed direct form II: y uses the old s1, then both states take the new input and y.
    const float y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    // Inside the feedback loop a decaying tail would otherwise sink into denormal-sized values.
    // Only the output is flushed: feeding the flushed value back into the states would excite the
    // low cut's near-DC poles and keep a tail circling some 120 dB down for ever.
    return (y < -1e-8f || y > 1e-8f) ? y : 0.0f;
}

StereoDelay2::StereoDelay2 (int longest_delay_ms) : max_ms ((float) longest_delay_ms)
{
    ring_a.set_size (4);
    ring_b.set_size (4);
}

float StereoDelay2::delay_ms_for_hz (double hz) noexcept
{
    // 2 Hz gives 500 ms; 0.1 Hz gives 10000 ms, which is clamped to 5000.
    const double ms = hz > 0.0 ? 1000.0 / hz : 3600000.0;
    return (float) juce::jlimit ((double) shortest_ms, (double) longest_ms, ms);
}

void StereoDelay2::prepare (double new_rate)
{
    if (new_rate == sample_rate)
        return;
    sample_rate = new_rate;
    const auto capacity = (int) (max_ms * new_rate * 0.001 + 32.0);
    ring_a.set_size (capacity);
    ring_b.set_size (capacity);
    feedback_ramp.reset ((int) std::floor (new_rate * (double) 0.01f));
    // The -1 markers make the next process remake both filter pairs for the new rate.
    hp_cut_cached = -1.0f;
    lp_cut_cached = -1.0f;
    reset();
}

void StereoDelay2::reset() noexcept
{
    ring_a.clear();
    ring_b.clear();
    // Filter states are cleared along with the lines, so no old tail leaks out after a reset.
    for (auto* filter : { &lp_a, &hp_a, &lp_b, &hp_b })
        filter->s1 = filter->s2 = 0.0f;
}

void StereoDelay2::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    // The output is wet only, so before prepare it is silence rather than the dry input.
    if (sample_rate <= 0.0)
    {
        write_silence (out, n);
        return;
    }
    feedback_ramp.setTargetValue (feedback);
    if (low_cut_hz != hp_cut_cached)
    {
        hp_a.make_high_pass (sample_rate, low_cut_hz);
        hp_b.make_high_pass (sample_rate, low_cut_hz);
        hp_cut_cached = low_cut_hz;
    }
    if (high_cut_hz != lp_cut_cached)
    {
        lp_a.make_low_pass (sample_rate, high_cut_hz);
        lp_b.make_low_pass (sample_rate, high_cut_hz);
        lp_cut_cached = high_cut_hz;
    }

    // Below 1 ms counts as 1; for example, 200 ms at 48000 Hz targets 9600 samples on both taps.
    const float t = time_ms < 1.0f ? 1.0f : std::min (max_ms, time_ms);
    const auto d = (float) (sample_rate * t * 0.001);
    tap_a.set_target (d);
    tap_b.set_target (d);

    const bool bouncing = ping_pong > 0.5f;
    const bool balanced = ping_pong_sym > 0.5f;
    float* line_a = ring_a.data.getRawDataPointer();
    float* line_b = ring_b.data.getRawDataPointer();

    for (int i = 0; i < n; ++i)
    {
        const float r = feedback_ramp.getNextValue();
        const float x_left = in.left.data[i];
        const float x_right = in.right.data[i];
        tap_a.advance();
        tap_b.advance();
        const float y_a = read_tap (ring_a, tap_a);
        const float y_b = read_tap (ring_b, tap_b);

        float u_a, u_b;
        if (bouncing)
        {
            // Over a round trip from A to B and back, the two negated gains multiply to k1 * k2:
            // with r = 0.8, balanced gives 0.4 and unbalanced gives 0.64.
            const float k1 = balanced ? r * 0.5f : r;
            const float k2 = balanced ? 1.0f : r;
            // Only line A takes input, the 0.7-scaled sum; B hears only A's output, so repeats
            // alternate right, left, right.
            u_a = 0.7f * (x_left + x_right) - k1 * y_b;
            u_b = -k2 * y_a;
            out.left.data[i] = y_b;
            out.right.data[i] = y_a;
        }
        else
        {
            // Straight: each channel's line feeds only itself.
            u_a = x_left - r * y_a;
            u_b = x_right - r * y_b;
            out.left.data[i] = y_a;
            out.right.data[i] = y_b;
        }

        // The line's input is filtered on the way in, so every repeat passes through both filters
        // once more.
        line_a[ring_a.write] = hp_a.process (lp_a.process (u_a));
        ring_a.write = (ring_a.write + 1) & ring_a.mask;
        line_b[ring_b.write] = hp_b.process (lp_b.process (u_b));
        ring_b.write = (ring_b.write + 1) & ring_b.mask;
    }
}
}
