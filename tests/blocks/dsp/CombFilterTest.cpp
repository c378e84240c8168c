#include "blocks/dsp/CombFilter.h"

#include <gtest/gtest.h>

namespace vexa
{
// The delay target is one period, less the phase rotator's own delay in PHYSIS and never below
// zero; frequencies that cannot be a period change nothing.
TEST (CombFilter, TuningSetsTheDelayTarget)
{
    struct Case { bool physis; float hz; float target; };
    const Case cases[] = {
        { false, 200.0f, 220.5f },
        { true, 200.0f, 220.5f - 9.99988f },
        { true, 5000.0f, 0.0f },
        { false, 100.0f, 441.0f },   // unchanged frequency
        { false, 0.0f, 441.0f },
        { false, -50.0f, 441.0f },
    };
    for (const auto& c : cases)
    {
        CombFilter comb;
        comb.physis = c.physis;
        comb.set_frequency (c.hz);
        EXPECT_FLOAT_EQ (comb.delay.target, c.target) << c.physis << " " << c.hz;
        // A tuned comb glides from where it was.
        EXPECT_EQ (comb.delay.current, 441.0f);
    }
}

TEST (CombFilter, PrepareResizesOnlyForANewRate)
{
    CombFilter comb;
    comb.ring.write = 7;
    comb.prepare (44100.0);
    EXPECT_EQ (comb.ring.write, 7);

    comb.prepare (96000.0);
    EXPECT_EQ (comb.sample_rate, 96000.0);
    EXPECT_EQ (comb.ring.size, 8192);
    // The last frequency is kept at the new rate.
    EXPECT_EQ (comb.last_freq, 100.0f);
    EXPECT_FLOAT_EQ (comb.delay.target, 960.0f);
    EXPECT_EQ (comb.fb_smooth.sample_rate, 96000.0);
    EXPECT_EQ (comb.comp_smooth.sample_rate, 96000.0);
}
}
