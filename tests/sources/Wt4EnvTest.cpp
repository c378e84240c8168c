/*
 * Checks Wt4Env, which packs up to four envelope vectors into four-lane frames and reads them at a
 * position with a smoothing amount. The tests cover exact reading of the recorded values at smooth
 * 0, a coarse reading sampled every 32 frames at smooth 1, silence from empty envelopes, and
 * finite results for out-of-range or NaN positions.
 */
#include "sources/Wt4Env.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (Wt4Env, ReadsTheRecordedOrTheCoarseEnvelope)
{
    std::vector<float> ramp (64), ones (512, 1.0f), empty;
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i);
    ones[0] = 0.0f;
    // The lanes come from vectors of 64 and 512 values, an empty vector and a null pointer; count
    // comes out as 64.
    const Wt4Env env ({ &ramp, &ones, &empty, nullptr });
    EXPECT_EQ (env.count, 64);
    EXPECT_EQ (env.frames.back().lane[0], 63.0f) << "guard frame holds the last value";
    EXPECT_EQ (env.frames.back().lane[2], 0.0f);

    // smooth 0: the recorded envelope at p = (n - 1.5) x + 0.5.
    struct Case { float x, expected; };
    // With n = 64, x = 0.5 gives p = 62.5 × 0.5 + 0.5 = 31.75, and the ramp at 31.75 is 31.75. x =
    // 1.5 reads the same value as x = 0.5.
    const Case fine[] = { { 0.0f, 0.5f }, { 0.5f, 31.75f }, { 1.0f, 63.0f }, { 1.5f, 31.75f } };
    for (const auto& c : fine)
        EXPECT_FLOAT_EQ (env.read (c.x, 0.0f).lane[0], c.expected) << c.x;

    // smooth 1: sampled every 32 frames; the last block interpolates towards value 0.
    const Wt4Env long_env ({ &ones, &ones, &ones, &ones });
    EXPECT_FLOAT_EQ (long_env.read (1.0f).lane[0], 1.0f / 32.0f);
    EXPECT_FLOAT_EQ (long_env.read (0.0f).lane[3], 0.5f / 32.0f);
    EXPECT_FLOAT_EQ (long_env.read (0.5f, 1.0f).lane[1], 1.0f);

    const Wt4Env silent ({ &empty, &empty, &empty, &empty });
    for (float x : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (silent.read (x).lane[0], 0.0f);
    // Positions outside 0..1 and NaN must still give a finite value.
    for (float x : { -3.0f, 7.0f, std::nanf ("") })
        EXPECT_TRUE (std::isfinite (env.read (x, 0.5f).lane[0])) << x;
}
}
