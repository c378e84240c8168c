/*
 * Tests MultimodeFilter: its state when built at a provisional 1 kHz rate, the five-tap mix each
 * mode loads, the rejection of bad cutoffs, and measured behaviour once prepared at 48 kHz. The
 * output is a weighted sum of taps y[0] to y[4]; set_mode loads the weights scaled by the drive,
 * sets passband and clears the taps. The measured tests pass sines through the filter and compare
 * levels in decibels to check mode shapes, resonance, drive linearity, and silence in without
 * allocation.
 */
#include "blocks/dsp/MultimodeFilter.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (MultimodeFilter, MadeForAProvisionalRate)
{
    MultimodeFilter f;
    EXPECT_EQ (f.sample_rate, 1000.0f);
    EXPECT_EQ (f.ramp_seconds, 0.002f);
    EXPECT_EQ (f.cutoff, 200.0f);
    EXPECT_EQ (f.mode, 0);
    // Pole is exp(-2 pi fc / fs): exp(-2 pi x 200 / 1000) is about 0.285, already settled at
    // construction.
    EXPECT_FLOAT_EQ (f.pole.getCurrentValue(), std::exp (-2.0f * juce::MathConstants<float>::pi * 200.0f / 1000.0f));
    EXPECT_FALSE (f.pole.isSmoothing());
    EXPECT_EQ (f.res.getTargetValue(), 0.1f);
    EXPECT_EQ (f.drive, 1.2f);
    // All gains follow from drive 1.2: feedback_drive is 1.008 and wet is (21 - 1.2) x 0.05 =
    // 0.99.
    EXPECT_FLOAT_EQ (f.feedback_drive, 1.2f * 0.04f + 0.96f);
    EXPECT_FLOAT_EQ (f.input_gain, std::pow (1.2f, -0.8f));
    EXPECT_FLOAT_EQ (f.feedback_gain, std::pow (1.2f * 0.04f + 0.96f, -1.2221125f));
    EXPECT_FLOAT_EQ (f.wet, (21.0f - 1.2f) * 0.05f);
    for (float y : f.y)
        EXPECT_EQ (y, 0.0f);
}

TEST (MultimodeFilter, ModesLoadTheirTapMixes)
{
    struct Row
    {
        int mode;
        std::array<float, 5> mix;
        float passband;
    };
    // Lows take tap 2 or tap 4 alone, while the highs use the alternating binomial rows 1, -2, 1
    // and 1, -4, 6, -4, 1; passband is 0.5 for low and band modes and 0 for high and notch modes.
    const Row rows[] = {
        { 0, { 0, 0, 1, 0, 0 }, 0.5f },  { 1, { 1, -2, 1, 0, 0 }, 0.0f },  { 2, { 0, 0, -1, 1, 0 }, 0.5f },
        { 3, { 0, 0, 0, 0, 1 }, 0.5f },  { 4, { 1, -4, 6, -4, 1 }, 0.0f }, { 5, { 0, 0, 1, -2, 1 }, 0.5f },
        { 6, { 1, -2, 2, 0, 0 }, 0.0f }, { 7, { 1, -4, 8, -8, 4 }, 0.0f },
    };
    for (const auto& row : rows)
    {
        MultimodeFilter f;
        f.y = { 1, 1, 1, 1, 1 };
        f.set_cutoff (1000.0f);
        f.set_mode (row.mode);
        EXPECT_EQ (f.mode, row.mode);
        EXPECT_EQ (f.passband, row.passband) << row.mode;
        for (size_t i = 0; i < 5; ++i)
        {
            // Every weight is the row value times 1.2, the default drive.
            EXPECT_FLOAT_EQ (f.mix[i], row.mix[i] * 1.2f) << row.mode << " tap " << i;
            EXPECT_EQ (f.y[i], 0.0f);
        }
        EXPECT_FALSE (f.pole.isSmoothing());
    }

    MultimodeFilter f;
    f.set_mode (3);
    // Modes 8 and -1 are out of range and leave mode 3 in place.
    f.set_mode (8);
    f.set_mode (-1);
    EXPECT_EQ (f.mode, 3);
}

TEST (MultimodeFilter, BadCutoffsAreIgnored)
{
    MultimodeFilter f;
    const float pole = f.pole.getTargetValue();
    // A cutoff of zero, below zero or NaN changes neither the stored cutoff nor the pole target.
    for (float hz : { 0.0f, -5.0f, std::nanf ("") })
    {
        f.set_cutoff (hz);
        EXPECT_EQ (f.cutoff, 200.0f);
        EXPECT_EQ (f.pole.getTargetValue(), pole);
    }
    // After a new rate, set_cutoff recomputes the pole from it: exp(-2 pi x 1000 / 48000) is about
    // 0.877.
    f.set_sample_rate (48000.0f);
    f.set_cutoff (1000.0f);
    EXPECT_FLOAT_EQ (f.pole.getTargetValue(), std::exp (-2.0f * juce::MathConstants<float>::pi * 1000.0f / 48000.0f));
}
}

namespace vexa
{
namespace
{
    constexpr float fs = 48000.0f;

    // Builds a filter prepared at 48 kHz with a 10 ms ramp and the given drive exponent and mode,
    // then sets cutoff and resonance with set_now.
    MultimodeFilter make_filter (int mode, float cutoff, float reso, float drive_exp)
    {
        MultimodeFilter f;
        f.set_ramp_time (0.01f);
        f.prepare (fs);
        f.set_drive_exp (drive_exp);
        f.set_mode (mode);
        f.set_now (cutoff, reso);
        return f;
    }

    // Level in dB of a sine through the filter, relative to the input, after settling.
    double response_db (int mode, double hz, float cutoff = 1000.0f, float reso = 0.0f)
    {
        auto f = make_filter (mode, cutoff, reso, 0.0f);
        const float amplitude = 0.25f;
        double sum = 0.0;
        int count = 0;
        float block[32];
        // Runs half a second in 32-sample blocks and sums only from the quarter-second mark on, so
        // start-up transients are left out.
        for (int start = 0; start < (int) fs / 2; start += 32)
        {
            for (int i = 0; i < 32; ++i)
                block[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (start + i) / fs);
            f.process (block, block, 32);
            if (start >= (int) fs / 4)
                for (int i = 0; i < 32; ++i, ++count)
                    sum += (double) block[i] * block[i];
        }
        // Subtracts the input's RMS level: a 0.25 sine has RMS 0.25 / sqrt 2, about -15.05 dB.
        return 10.0 * std::log10 (sum / count) - 20.0 * std::log10 (amplitude / std::sqrt (2.0));
    }
}

// Each mode measured at a decade below, at and a decade above a 1 kHz cut-off.
TEST (MultimodeFilter, ModesShapeTheSpectrum)
{
    struct Case { int mode; const char* name; };
    const Case lows[] = { { 0, "LP12" }, { 3, "LP24" } };
    for (const auto& c : lows)
    {
        const double pass = response_db (c.mode, 100.0), stop = response_db (c.mode, 10000.0);
        // Across one decade the 24 dB modes must part by more than 60 dB and the 12 dB modes by
        // more than 30.
        EXPECT_GT (pass - stop, c.mode == 0 ? 30.0 : 60.0) << c.name;
    }
    const Case highs[] = { { 1, "HP12" }, { 4, "HP24" } };
    for (const auto& c : highs)
    {
        const double pass = response_db (c.mode, 10000.0), stop = response_db (c.mode, 100.0);
        EXPECT_GT (pass - stop, c.mode == 1 ? 30.0 : 60.0) << c.name;
    }
    const Case bands[] = { { 2, "BP12" }, { 5, "BP24" } };
    for (const auto& c : bands)
    {
        const double centre = response_db (c.mode, 1000.0);
        EXPECT_GT (centre - response_db (c.mode, 100.0), 12.0) << c.name;
        EXPECT_GT (centre - response_db (c.mode, 10000.0), 12.0) << c.name;
    }
    const Case notches[] = { { 6, "NOTCH12" }, { 7, "NOTCH24" } };
    for (const auto& c : notches)
    {
        const double centre = response_db (c.mode, 1000.0);
        EXPECT_GT (response_db (c.mode, 100.0) - centre, 12.0) << c.name;
        EXPECT_GT (response_db (c.mode, 10000.0) - centre, 12.0) << c.name;
    }
}

TEST (MultimodeFilter, ResonanceRaisesTheCutoffRegion)
{
    // At the cutoff, resonance 0.9 on LP24 must lift the level at least 6 dB over resonance 0.
    EXPECT_GT (response_db (3, 1000.0, 1000.0f, 0.9f) - response_db (3, 1000.0, 1000.0f, 0.0f), 6.0);
}

// At drive 1 the filter is linear for inputs within +-1: half the input gives exactly half the
// output. At a higher drive the input stage shapes.
TEST (MultimodeFilter, DriveOneLeavesSmallInputsUnshaped)
{
    for (float drive_exp : { 0.0f, 0.5f })
    {
        auto full = make_filter (3, 2000.0f, 0.5f, drive_exp);
        auto half = make_filter (3, 2000.0f, 0.5f, drive_exp);
        bool linear = true;
        float a[32], b[32];
        for (int start = 0; start < 4800; start += 32)
        {
            for (int i = 0; i < 32; ++i)
            {
                a[i] = 0.9f * (float) std::sin (0.07 * (start + i));
                b[i] = 0.5f * a[i];
            }
            full.process (a, a, 32);
            half.process (b, b, 32);
            for (int i = 0; i < 32; ++i)
                linear = linear && b[i] == 0.5f * a[i];
        }
        // Exact linearity is expected only at drive exponent 0.
        EXPECT_EQ (linear, drive_exp == 0.0f) << drive_exp;
    }
}

TEST (MultimodeFilter, SilenceInSilenceOutWithoutAllocation)
{
    // NOTCH24 at high resonance with some drive must still give exactly zero for zero input, with
    // process run inside a RealtimeGuard scope.
    auto f = make_filter (7, 500.0f, 0.9f, 0.3f);
    float x[32] = {};
    test::RealtimeGuard guard;
    for (int k = 0; k < 100; ++k)
    {
        f.process (x, x, 32);
        for (float v : x)
            ASSERT_EQ (v, 0.0f);
    }
}
}
