#include "fx/MultibandCompressor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    // Gain in dB that the band applies to a steady level after `seconds`.
    double settled_gain_db (float amount, float level, double seconds)
    {
        BandCompressor band;
        band.set_sample_rate (rate);
        band.amount = amount;
        float l[32], r[32];
        for (int k = 0; k < (int) (seconds * rate / 32); ++k)
        {
            for (int i = 0; i < 32; ++i)
                l[i] = r[i] = level;
            band.process (l, r, 32);
        }
        return 20.0 * std::log10 (l[31] / level);
    }
}

// -40 dBFS: full downward dial sets the threshold at -60 dB, 20 dB over it at ratio 2 gives
// -10 dB, and 28 dB of make-up; full upward dial lifts it by 95 % of its distance below 0 dB.
TEST (MultibandCompressor, OneDialSetsTheBandsGain)
{
    struct Case { float amount; double gain_db; double seconds; };
    const Case cases[] = { { 1.0f, 18.0, 1.0 }, { -1.0f, 38.0, 6.0 }, { 0.0f, 0.0, 1.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (settled_gain_db (c.amount, 0.01f, c.seconds), c.gain_db, 0.05) << c.amount;
}

// After more than 500 samples of digital silence the boost starts over from 0 dB; after a shorter
// gap it goes on from what it reached.
TEST (MultibandCompressor, UpwardBoostRestartsAfterSilence)
{
    struct Case { int silent; bool restarts; };
    for (const auto& c : { Case { 600, true }, Case { 400, false } })
    {
        BandCompressor band;
        band.set_sample_rate (rate);
        band.amount = -1.0f;
        float l[1], r[1];
        for (int i = 0; i < c.silent; ++i)
        {
            l[0] = r[0] = 0.0f;
            band.process (l, r, 1);
        }
        l[0] = r[0] = 0.01f;
        band.process (l, r, 1);
        const double gain_db = 20.0 * std::log10 (l[0] / 0.01f);
        if (c.restarts)
            EXPECT_LT (gain_db, 0.01) << c.silent;
        else
            EXPECT_GT (gain_db, 1.0) << c.silent;
    }
}

TEST (MultibandCompressor, SineClip)
{
    struct Case { float in, out; };
    const Case cases[] = { { 2.0f / 3.0f, 1.0f }, { -2.0f / 3.0f, -1.0f }, { 5.0f, 1.0f }, { 0.0f, 0.0f },
                           { 0.4f, std::sin (0.3f * juce::MathConstants<float>::pi) } };
    for (const auto& c : cases)
    {
        float l = c.in, r = -c.in;
        sine_clip (&l, &r, 1);
        EXPECT_NEAR (l, c.out, 1.0e-6f) << c.in;
        EXPECT_NEAR (r, -c.out, 1.0e-6f) << c.in;
    }
}

// Without its split a band's dial changes nothing; with it, the low dial acts on the low band.
TEST (MultibandCompressor, BandDialsActOnlyOnSplitBands)
{
    const auto run = [] (bool use_low, float low_amount)
    {
        MultibandCompressor c;
        c.prepare (rate);
        c.use_low = use_low;
        c.use_high = true;
        c.low_amount = low_amount;
        c.high_amount = 0.3f;
        c.mid_amount = 0.2f;
        std::vector<float> out;
        float l[32], r[32];
        test::RealtimeGuard guard;
        for (int k = 0; k < 200; ++k)
        {
            for (int i = 0; i < 32; ++i)
                l[i] = r[i] = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (k * 32 + i) / rate);
            c.process (l, r, 32);
        }
        return (double) l[31];
    };
    EXPECT_EQ (run (false, 1.0f), run (false, -1.0f));
    EXPECT_NE (run (true, 1.0f), run (true, -1.0f));
}
}
