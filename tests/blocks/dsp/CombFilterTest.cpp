#include "blocks/dsp/CombFilter.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

// A cleared comb (its block reset while the note holds) takes the next tuning at once, also the
// frequency it had before.
TEST (CombFilter, AClearedCombTakesTheNextTuningAtOnceEvenAtTheSameFrequency)
{
    for (const float hz : { 200.0f, 400.0f })
    {
        CombFilter comb;
        comb.set_frequency (200.0f);
        comb.clear();
        comb.set_frequency (hz);
        EXPECT_FLOAT_EQ (comb.delay.current, 44100.0f / hz) << hz;
        EXPECT_FLOAT_EQ (comb.delay.samples, 44100.0f / hz) << hz;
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

namespace vexa
{
// CLASSIC feeds back the fifth root of the knob and lowers its output to keep the level; PHYSIS
// feeds the knob value itself to its phase rotation.
TEST (CombFilter, FeedbackMapping)
{
    struct Case { bool physis; float fb; float loop; float comp; };
    const Case cases[] = {
        { false, 0.5f, 0.8705506f, 0.8125f },
        { false, -0.5f, -0.8705506f, 0.8125f },
        { false, 3.0f, 1.0f, 0.25f },
        { false, 0.0f, 0.0f, 1.0f },
        { true, 0.5f, 0.5f, 0.8125f },
    };
    for (const auto& c : cases)
    {
        CombFilter comb;
        comb.set_mode (c.physis, 0.5f);
        comb.set_feedback (c.fb, false);
        // Settled values after 0.03 s.
        float x[32] = {};
        for (int k = 0; k < 40; ++k)
            comb.process (x, x, 32);
        EXPECT_NEAR (comb.fb_smooth.get_current(), c.loop, 1.0e-6f) << c.physis << " " << c.fb;
        EXPECT_NEAR (comb.comp_smooth.get_current(), c.comp, 1.0e-6f) << c.physis << " " << c.fb;
    }
}

// A delay of 100 samples makes a loop of 101: the reading position is one sample behind the
// writing one.
TEST (CombFilter, ImpulseRecursEveryLoopLength)
{
    CombFilter comb;
    comb.restart (441.0f);
    comb.set_feedback (0.5f, true);
    std::vector<float> out (400, 0.0f);
    out[0] = 1.0f;
    for (size_t start = 0; start < out.size(); start += 32)
        comb.process (out.data() + start, out.data() + start, (int) std::min<size_t> (32, out.size() - start));

    for (size_t i = 0; i < 101; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;
    EXPECT_FLOAT_EQ (out[101], 0.8125f);
    for (size_t echo : { 202u, 303u })
    {
        const auto window = out.begin() + (long) echo - 50;
        const auto peak = std::max_element (window, window + 100, [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - out.begin(), (long) echo);
    }
}

TEST (CombFilter, LoudInputInEitherModeStaysFiniteWithoutAllocation)
{
    for (bool physis : { false, true })
    {
        CombFilter comb;
        comb.lowpass_on = true;
        comb.set_mode (physis, 1.0f);
        comb.restart (180.0f);
        comb.set_feedback (physis ? -0.7f : 1.0f, true);
        comb.set_allpass (3000.0f);
        comb.set_lowpass (8000.0f);
        juce::Random random (3);
        float x[32];
        bool finite = true;
        {
            test::RealtimeGuard guard;
            for (int k = 0; k < 2000; ++k)
            {
                for (auto& v : x)
                    v = 50.0f * (random.nextFloat() - 0.5f);
                comb.set_frequency (180.0f + (float) (k % 50));
                comb.process (x, x, 32);
                for (float v : x)
                    finite = finite && std::isfinite (v) && std::abs (v) < 10.0f;
            }
        }
        EXPECT_TRUE (finite) << physis;
    }
}
}
