/*
 * Splits a stereo signal into three bands with Linkwitz-Riley crossovers and compresses each band
 * with its own peak compressor linked across channels. The bands are then summed and sine-clipped.
 * A negative amount makes a band lift quiet passages (upward compression); a positive one
 * compresses downward with make-up gain. prepare must set the band rates and crossovers before
 * process does anything. The low and high bands can be switched off, and their content then stays
 * in the middle band.
 */
#include "fx/MultibandCompressor.h"

#include "dsp/SaturationCurves.h"

#include <cmath>

namespace vexa
{
namespace
{
    // -120 dB keeps the logarithm finite on silence.
    constexpr float level_floor = 0.000001f;

    float smoothing_coefficient (double rate, float ms) noexcept
    {
        // One-pole coefficient for a time constant of ms: 10 ms at 48 kHz gives exp(-1/480) ≈
        // 0.9979.
        return std::exp (-1.0f / (static_cast<float> (rate) * ms * 0.001f));
    }

    // A soft knee of the given width around 0: 0 below, slope x o above, a parabola between.
    float knee (float o, float knee_db, float slope) noexcept
    {
        // With a 6 dB knee and slope -0.75, o = 0 gives -0.75 × 9 / 12 ≈ -0.56, and o = 3 meets
        // the straight line at -2.25.
        if (o <= -knee_db * 0.5f)
            return 0.0f;
        if (o < knee_db * 0.5f)
        {
            const float k = o + knee_db * 0.5f;
            return slope * k * k / (2.0f * knee_db);
        }
        return slope * o;
    }

    void split (juce::dsp::LinkwitzRileyFilter<float>& filter, float* x, float* low, float* high, bool keep_low, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float lo = 0.0f, hi = 0.0f;
            // Each filter is mono, so it uses channel 0. The kept side overwrites x in place and
            // the other goes to its buffer; the unused pointer may be null.
            filter.processSample (0, x[i], lo, hi);
            if (keep_low)
            {
                x[i] = lo;
                high[i] = hi;
            }
            else
            {
                low[i] = lo;
                x[i] = hi;
            }
        }
    }
}

//==================================================================================================
void BandCompressor::reset() noexcept
{
    envelope_db = 0.0f;
    silent_count = 0;
}

void BandCompressor::process (float* left, float* right, int n) noexcept
{
    if (sample_rate <= 0.0)
        return;

    const bool upward = amount < 0.0f;
    float threshold = 0.0f, slope = 0.0f, makeup = 0.0f, a_rise = 0.0f, a_fall = 0.0f;
    if (upward)
    {
        // The upward threshold runs from 0 to -120 dB with the amount, and smoothing is slow (400
        // and 450 ms).
        threshold = 120.0f * amount;
        a_rise = smoothing_coefficient (sample_rate, 400.0f);
        a_fall = smoothing_coefficient (sample_rate, 450.0f);
    }
    else
    {
        threshold = threshold_scale_db * amount;
        slope = 1.0f / ratio - 1.0f;
        // Example: threshold -20 and ratio 4 give slope -0.75 and 20 / 4 - 2 = 3 dB of make-up,
        // never below 0.
        makeup = std::max (0.0f, -threshold / ratio - 2.0f);
        a_rise = smoothing_coefficient (sample_rate, rise_ms);
        a_fall = smoothing_coefficient (sample_rate, fall_ms);
    }

    for (int i = 0; i < n; ++i)
    {
        // Both channels share one detector, fed by the louder absolute sample and floored at -120
        // dB.
        const float peak = std::max ({ std::abs (left[i]), std::abs (right[i]), level_floor });
        const float level_db = 20.0f * std::log10 (peak);
        float target = 0.0f;
        if (upward)
        {
            // After a stretch of digital silence the boost starts over instead of jumping in.
            if (peak == level_floor)
                ++silent_count;
            else
            {
                // More than 500 floored samples in a row count as silence.
                if (silent_count > 500)
                    envelope_db = 0.0f;
                silent_count = 0;
            }
            // With amount -0.5 the threshold is -60. A -80 dB signal gives distance 20 and, with a
            // knee under 40 dB, 19 dB of boost; a -40 dB signal gives none.
            const float distance = -120.0f - level_db - threshold;
            target = knee (distance, knee_db, 0.95f);
        }
        else
            target = knee (level_db - threshold, knee_db, slope);

        // a_rise applies while the target lies above the envelope, a_fall otherwise.
        const float a = target > envelope_db ? a_rise : a_fall;
        envelope_db = (1.0f - a) * target + a * envelope_db;
        // The envelope plus make-up, in dB, becomes one linear gain applied to both channels
        // alike.
        const float gain = std::pow (10.0f, (envelope_db + makeup) / 20.0f);
        left[i] *= gain;
        right[i] *= gain;
    }
}

void sine_clip (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = sine_clip (left[i]);
        right[i] = sine_clip (right[i]);
    }
}

//==================================================================================================
MultibandCompressor::MultibandCompressor()
{
    for (auto* f : { &low_split_left, &low_split_right, &high_split_left, &high_split_right })
        f->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
}

void MultibandCompressor::prepare (double rate)
{
    for (auto* band : { &low_band, &mid_band, &high_band })
        band->set_sample_rate (rate);
    // Each of the four filters handles one channel in blocks of up to 32.
    const juce::dsp::ProcessSpec mono_blocks { rate, 32, 1 };
    for (auto* f : { &low_split_left, &low_split_right })
    {
        f->setCutoffFrequency (low_crossover_hz);
        f->prepare (mono_blocks);
    }
    for (auto* f : { &high_split_left, &high_split_right })
    {
        f->setCutoffFrequency (high_crossover_hz);
        f->prepare (mono_blocks);
    }
}

void MultibandCompressor::reset() noexcept
{
    for (auto* f : { &low_split_left, &low_split_right, &high_split_left, &high_split_right })
        f->reset();
    for (auto* band : { &low_band, &mid_band, &high_band })
        band->reset();
}

void MultibandCompressor::process (float* left, float* right, int n) noexcept
{
    // The splits have no state before their first prepare.
    if (mid_band.sample_rate <= 0.0)
        return;
    if (use_low)
    {
        low_band.amount = low_amount;
        // The low split runs first: left and right keep what lies above the low crossover, and the
        // low part goes to its buffer.
        split (low_split_left, left, low_buffer.left.data, nullptr, false, n);
        split (low_split_right, right, low_buffer.right.data, nullptr, false, n);
        low_band.process (low_buffer.left.data, low_buffer.right.data, n);
    }
    if (use_high)
    {
        high_band.amount = high_amount;
        // The high split then works on that remainder, keeping the middle in place and moving the
        // top to its buffer.
        split (high_split_left, left, nullptr, high_buffer.left.data, true, n);
        split (high_split_right, right, nullptr, high_buffer.right.data, true, n);
        high_band.process (high_buffer.left.data, high_buffer.right.data, n);
    }
    mid_band.amount = mid_amount;
    mid_band.process (left, right, n);
    if (use_high)
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] += high_buffer.left.data[i];
            right[i] += high_buffer.right.data[i];
        }
    }
    if (use_low)
        for (int i = 0; i < n; ++i)
        {
            left[i] += low_buffer.left.data[i];
            right[i] += low_buffer.right.data[i];
        }
    // The summed bands always pass through the sine clip.
    sine_clip (left, right, n);
}
}
