/*
 * Tests a stereo chorus by driving it and reading its internal delay, centre, depth, ring and LFO
 * fields directly. The sweep helper feeds three seconds of a quiet sine one sample at a time, so
 * it can record every delay the two lines read. It tracks line A's range and the summed product of
 * both lines' offsets from their centres. The sign of that sum shows whether the lines swing
 * together or in opposition. Other tests check exact dry pass-through at zero mix, rescaling after
 * a new sample rate, and the saturator's fixed points.
 */
#include "fx/Juno60Chorus.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    struct Sweep
    {
        float a_min = 1.0e9f, a_max = -1.0e9f;
        // Negative when the two delays mostly move in opposite directions, positive when they move
        // together.
        double correlation = 0.0;   // of the two lines' swings around their centres
    };

    // Three seconds of a quiet sine; the delays as the lines read them.
    Sweep sweep (int mode)
    {
        Juno60Chorus c;
        c.prepare (rate);
        c.set_mode (mode);
        c.set_mix (0.44f);
        Sweep s;
        float l[32], r[32];
        test::RealtimeGuard guard;
        // 3 s at 44100 Hz is 132300 samples, which truncates to 4134 blocks of 32.
        for (int k = 0; k < (int) (3.0 * rate / 32); ++k)
        {
            for (int i = 0; i < 32; ++i)
                l[i] = r[i] = 0.1f * (float) std::sin (0.02 * (k * 32 + i));
            for (int i = 0; i < 32; ++i)
            {
                // One sample per call, so the delays can be read after every sample and not only
                // at block ends.
                c.process (l + i, r + i, 1);
                s.a_min = std::min (s.a_min, c.delay_a.samples);
                s.a_max = std::max (s.a_max, c.delay_a.samples);
                s.correlation += (double) (c.delay_a.samples - c.centre_a) * (c.delay_b.samples - c.centre_b);
            }
        }
        return s;
    }
}

TEST (Juno60Chorus, ModesSetTheLineSwings)
{
    Juno60Chorus c;
    c.prepare (rate);
    EXPECT_EQ (c.ring_a.size, 512);
    EXPECT_EQ (c.ring_b.size, 512);

    const auto one = sweep (0);
    // The tolerance is 0.2 sample: 0.00154 s and 0.00515 s at 44100 Hz are 67.914 and 227.115
    // samples.
    EXPECT_NEAR (one.a_min, 0.00154 * rate, 0.2);
    EXPECT_NEAR (one.a_max, 0.00515 * rate, 0.2);

    struct Case { int mode; bool opposite; };
    // Modes 0 and 1 must swing the lines in opposition, mode 2 together.
    for (const auto& c : { Case { 0, true }, Case { 1, true }, Case { 2, false } })
        EXPECT_EQ (sweep (c.mode).correlation < 0.0, c.opposite) << c.mode;
}

// With Wet held at 0, once the output low-passes have decayed to nothing, the input passes exactly.
TEST (Juno60Chorus, WetZeroPassesTheInputExactly)
{
    Juno60Chorus c;
    c.prepare (rate);
    c.set_mode (2);
    float l[32], r[32];
    for (int k = 0; k < 200; ++k)
    {
        c.set_mix (0.0f);
        float in_l[32], in_r[32];
        for (int i = 0; i < 32; ++i)
        {
            in_l[i] = l[i] = 0.5f * (float) std::sin (0.03 * (k * 32 + i));
            in_r[i] = r[i] = 0.5f * (float) std::cos (0.05 * (k * 32 + i));
        }
        c.process (l, r, 32);
        // The first 100 blocks (3200 samples) let the output low-passes decay; only the later
        // blocks must match bit for bit.
        if (k < 100)
            continue;
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (l[i], in_l[i]) << k << " " << i;
            ASSERT_EQ (r[i], in_r[i]) << k << " " << i;
        }
    }
}

// A new sample rate keeps the delays in seconds and the LFO rate in Hz.
TEST (Juno60Chorus, RateChangeKeepsTimes)
{
    Juno60Chorus c;
    c.prepare (44100.0);
    c.set_mode (1);
    c.prepare (96000.0);
    // The centre is the midpoint of the two delay limits: 96000 × 0.00669 / 2 = 321.12 samples.
    EXPECT_NEAR (c.centre_a, 96000.0f * (0.00154f + 0.00515f) / 2.0f, 1.0e-3f);
    // The depth is half the span: 96000 × 0.00389 / 2 = 186.72 samples.
    EXPECT_NEAR (c.depth_b, 96000.0f * (0.00540f - 0.00151f) / 2.0f, 1.0e-3f);
    // Only the step's magnitude is checked, because its sign may be either.
    EXPECT_NEAR (std::abs (c.lfo_step), 4.0f * 0.863f / 96000.0f, 1.0e-9f);
    EXPECT_EQ (c.ring_a.size, 1024);
}

TEST (Juno60Chorus, SaturatorKeepsUnity)
{
    EXPECT_NEAR (Juno60Chorus::saturate (1.0f), 1.0f, 1.0e-5f);
    EXPECT_NEAR (Juno60Chorus::saturate (-1.0f), -1.0f, 1.0e-5f);
    EXPECT_EQ (Juno60Chorus::saturate (0.0f), 0.0f);
}
}
