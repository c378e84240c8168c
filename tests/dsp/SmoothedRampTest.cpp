/*
 * Tests SmoothedRamp. The first target, or the first after unset, is taken at once. Later targets
 * are approached by at most 0.3 per advance and land exactly on the target. samples holds the
 * magnitude of the current value, and whole and frac are its integer and fractional parts.
 */
#include "dsp/SmoothedRamp.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (SmoothedRamp, FirstTargetJumpsThenGlidesByAtMostTheMaximumStep)
{
    SmoothedRamp ramp (0.0f);
    ramp.set_target (100.0f);
    EXPECT_EQ (ramp.samples, 100.0f);
    EXPECT_EQ (ramp.whole, 100);
    EXPECT_EQ (ramp.frac, 0.0f);

    ramp.set_target (101.0f);
    // The ramp moves at most 0.3 per advance: 100.3, 100.6, 100.9, then 101.0, which is clamped to
    // the target and then held.
    const float expected[] = { 100.3f, 100.6f, 100.9f, 101.0f, 101.0f };
    for (float e : expected)
    {
        ramp.advance();
        EXPECT_NEAR (ramp.current, e, 1e-4f);
        EXPECT_EQ (ramp.samples, ramp.current);
        EXPECT_EQ (ramp.whole, static_cast<int> (e));
        EXPECT_NEAR (ramp.frac, e - static_cast<float> (ramp.whole), 1e-4f);
    }
    EXPECT_EQ (ramp.current, 101.0f) << "lands exactly on the target";

    // A fall of 0.5 takes two advances, a step of 0.3 then one of 0.2.
    ramp.set_target (100.5f);
    ramp.advance();
    ramp.advance();
    EXPECT_EQ (ramp.current, 100.5f);

    // After unset the next target is taken at once again; lengths are magnitudes.
    ramp.unset();
    ramp.set_target (-7.25f);
    EXPECT_EQ (ramp.current, -7.25f);
    // A target of -7.25 keeps current negative, but samples is 7.25, whole is 7 and frac is 0.25.
    EXPECT_EQ (ramp.samples, 7.25f);
    EXPECT_EQ (ramp.whole, 7);
    EXPECT_EQ (ramp.frac, 0.25f);
}

TEST (SmoothedRamp, DirectSettersKeepTheLengthNonNegative)
{
    // The constructor stores the magnitude 3.5. current is left at -1, marking the glide as unset.
    SmoothedRamp ramp (-3.5f);
    EXPECT_EQ (ramp.samples, 3.5f);
    EXPECT_EQ (ramp.current, -1.0f) << "construction leaves the glide unset";

    // 3.5 plus -5 is -1.5, which is stored as 1.5.
    ramp.add (-5.0f);
    EXPECT_EQ (ramp.samples, 1.5f);
    ramp.set_samples (-2.0f);
    EXPECT_EQ (ramp.samples, 2.0f);
    EXPECT_EQ (ramp.whole, 2);
    // 10 ms at 48000 Hz is 480 samples.
    ramp.set_ms (48000.0, 10.0f);
    EXPECT_EQ (ramp.samples, 480.0f);
    EXPECT_EQ (ramp.whole, 480);
}
}
