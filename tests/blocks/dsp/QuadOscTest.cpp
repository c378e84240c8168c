/*
 * Checks the quadrature oscillator: after prepare and set_frequency, each step rotates (u, v) by
 * the set angle while the pair stays on the unit circle, and prepare recomputes t and s for the
 * stored frequency.
 */
#include "blocks/dsp/QuadOsc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (QuadOsc, RotatesAtTheSetFrequencyWithConstantAmplitude)
{
    QuadOsc osc;
    osc.prepare (48000.0);
    osc.set_frequency (1000.0f);

    // 1000 steps at 1 kHz / 48 kHz is 20.8333 turns: the angle must match.
    for (int i = 0; i < 1000; ++i)
        osc.step();
    // 20.8333 turns round to 21 turns less 0.1667 of a turn, so remainder gives about -1.047 rad,
    // inside the -pi..pi range that atan2 returns.
    const double expected = std::remainder (2.0 * M_PI * 1000.0 * 1000.0 / 48000.0, 2.0 * M_PI);
    EXPECT_NEAR (std::atan2 (osc.v, osc.u), expected, 1e-9);

    double worst = 0.0;
    for (int i = 0; i < 10'000'000; ++i)
    {
        osc.step();
        if ((i & 1023) == 0)
            worst = std::max (worst, std::abs (osc.u * osc.u + osc.v * osc.v - 1.0));
    }
    EXPECT_LT (worst, 1e-6);
    EXPECT_LT (std::abs (osc.u * osc.u + osc.v * osc.v - 1.0), 1e-6);
}

TEST (QuadOsc, PrepareRecomputesTheStepForTheStoredFrequency)
{
    QuadOsc osc;
    osc.sample_rate = 44100.0;
    osc.set_frequency (440.0f);
    const double t_at_44k = osc.t;
    osc.prepare (88200.0);
    EXPECT_NEAR (osc.t, std::tan (M_PI * 440.0 / 88200.0), 1e-15);
    EXPECT_NEAR (osc.s, std::sin (2.0 * M_PI * 440.0 / 88200.0), 1e-15);
    EXPECT_LT (osc.t, t_at_44k);
}
}
