/*
 * Tests a peak meter that follows the largest sample magnitude with an instant attack, decays by a
 * release factor each sample, and drops to zero at or below 0.001. Samples above full scale set a
 * clip flag, which is held for a number of samples. Speed sets both the release and the hold, and
 * the hold scales with the sample rate. The readers report the level in dB, 3.0103 above 20·log10
 * of the level and floored at −60, and on a scale of (dB + 60) / 72 clamped to 0..1.
 */
#include "fx/PeakMeter.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexa
{
TEST (PeakMeter, SpeedSetsReleaseAndClipHold)
{
    struct Case { float speed; double rate; float release; int hold; float stored_speed; };
    // The hold scales with the rate: 21520 × 48000 / 44100 ≈ 23424. Speed 2 is stored as 1 and
    // keeps the 4410 hold, but its release differs from speed 1.
    const Case cases[] = {
        { 0.03f, 44100.0, 0.9996824f, 21520, 0.03f },
        { 0.03f, 48000.0, 0.9996824f, 23424, 0.03f },
        { 0.0f, 44100.0, 0.99992f, 22050, 0.0f },
        { 1.0f, 44100.0, 0.992f, 4410, 1.0f },
        { 2.0f, 44100.0, 0.9f, 4410, 1.0f },
    };
    for (const auto& c : cases)
    {
        PeakMeter meter (c.speed);
        // Without set_sample_rate the meter behaves as at 44100 Hz.
        if (c.rate != 44100.0)
            meter.set_sample_rate (c.rate);
        EXPECT_FLOAT_EQ (meter.release, c.release) << c.speed;
        EXPECT_EQ (meter.hold_samples, c.hold) << c.speed << " at " << c.rate;
        EXPECT_EQ (meter.speed, c.stored_speed) << c.speed;
    }
}

TEST (PeakMeter, ClipFlagNeedsMoreThanFullScaleAndHoldsForTheHoldTime)
{
    PeakMeter meter (2.0f); // hold 4410 samples
    std::vector<float> block (32, 0.0f);
    vexa::test::RealtimeGuard guard;

    // A sample at exactly full scale does not clip; one just beyond it in magnitude does, whatever
    // its sign.
    block[5] = 1.0f;
    meter.process (block.data(), 32);
    EXPECT_FALSE (meter.is_clipped());

    block[5] = -1.0000001f;
    meter.process (block.data(), 32);
    EXPECT_TRUE (meter.is_clipped());

    // 138 blocks of 32 (4416 samples, the clipping block included) are the first to exceed 4410.
    block[5] = 0.0f;
    // The clipping block was block 1. After block 137, 4384 samples have passed, which is still
    // within the hold; block 138 brings the count to 4416.
    for (int k = 2; k <= 137; ++k)
        meter.process (block.data(), 32);
    EXPECT_TRUE (meter.is_clipped());
    meter.process (block.data(), 32);
    EXPECT_FALSE (meter.is_clipped());
}

TEST (PeakMeter, FollowerJumpsUpDecaysAndDropsToZero)
{
    PeakMeter meter (2.0f); // release 0.9
    const float up[] = { 0.5f, -0.8f };
    const float nan[] = { std::numeric_limits<float>::quiet_NaN() };
    const std::vector<float> silence (200, 0.0f);
    float after_up, after_nan, after_ten;
    {
        vexa::test::RealtimeGuard guard;
        // The attack takes the largest magnitude, 0.8 from −0.8.
        meter.process (up, 2);
        after_up = meter.level.load();
        // NaN does not raise the level, which decays one step: 0.8 × 0.9 = 0.72.
        meter.process (nan, 1);
        after_nan = meter.level.load();
        meter.process (silence.data(), 10);
        after_ten = meter.level.load();
        // 0.72 × 0.9^n falls below 0.001 after about 63 samples, well inside these 200.
        meter.process (silence.data(), 200);
    }
    EXPECT_EQ (after_up, 0.8f);
    EXPECT_FLOAT_EQ (after_nan, 0.72f) << "NaN is never louder";
    EXPECT_FLOAT_EQ (after_ten, 0.72f * std::pow (0.9f, 10.0f));
    EXPECT_EQ (meter.level.load(), 0.0f) << "drops to 0 once at or below 0.001";
}

TEST (PeakMeter, LevelReadsInDecibelsAndOnTheNormalisedScale)
{
    struct Case { float level, db, normalised; };
    const Case cases[] = {
        { 1.0f, 3.0103f, 63.0103f / 72.0f },
        { 0.5f, 3.0103f - 6.0206f, (60.0f + 3.0103f - 6.0206f) / 72.0f },
        { 0.000001f, -60.0f, 0.0f },
        { 0.0f, -60.0f, 0.0f },
        { 10.0f, 23.0103f, 1.0f },
    };
    for (const auto& c : cases)
    {
        PeakMeter meter (0.03f);
        meter.level = c.level;
        EXPECT_NEAR (meter.get_level_db(), c.db, 1e-4f) << c.level;
        EXPECT_NEAR (meter.get_normalised_level(), c.normalised, 1e-5f) << c.level;
    }
    // 0 dB sits at 60 / 72 on the normalised scale.
    EXPECT_NEAR (PeakMeter (0.03f).get_zero_db_position(), 0.8333333f, 1e-6f);
}
}
