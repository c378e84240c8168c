/*
 * Tests fast_atan2_turns, which returns an angle in turns in [0, 1] measured from the positive x
 * axis. It also tests soft_saturate, which passes values up to magnitude 1 unchanged and bends
 * them toward ±5/3 beyond that. The checks cover the axes, the ends of the range, zero and
 * negative zero, infinities and NaN, and sweeps for accuracy, continuity and symmetry.
 */
#include "dsp/SignalUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa
{
TEST (FastAtan2Turns, AxesAndTheUpperEndOfTheRange)
{
    struct Case { float x, y, expected; };
    // Zero and negative zero both give 0. A tiny negative y just below the positive x axis gives
    // 1, not 0; with x negative, the same y gives 0.5.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.25f }, { -1.0f, 0.0f, 0.5f }, { 0.0f, -1.0f, 0.75f },
        { 0.0f, 0.0f, 0.0f }, { -0.0f, -0.0f, 0.0f }, { 1.0f, -1e-30f, 1.0f }, { -1.0f, -1e-30f, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (fast_atan2_turns (c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST (FastAtan2Turns, FollowsTheExactAngleAroundTheCircle)
{
    // The polynomial is good to 3.2e-5 turns (0.012 degrees), worst near the diagonals.
    constexpr double limit_turns = 3.5e-5;
    double worst = 0.0;
    for (int i = 0; i < 36000; ++i)
    {
        // The half-step offset keeps all 36000 test angles off the axes.
        const double angle = 2.0 * M_PI * (i + 0.5) / 36000.0;
        // Radii from 1e-20 to 1e20 check that only the angle matters, not the scale.
        for (double radius : { 1e-20, 0.3, 1.0, 1e20 })
        {
            const auto x = static_cast<float> (radius * std::cos (angle));
            const auto y = static_cast<float> (radius * std::sin (angle));
            const float turns = fast_atan2_turns (x, y);
            ASSERT_GE (turns, 0.0f);
            ASSERT_LE (turns, 1.0f);
            double exact = std::atan2 (static_cast<double> (y), static_cast<double> (x)) / (2.0 * M_PI);
            // std::atan2 returns values in (-π, π], so negative results are shifted into [0, 1)
            // before comparing.
            if (exact < 0.0)
                exact += 1.0;
            worst = std::max (worst, std::abs (turns - exact));
        }
    }
    EXPECT_LT (worst, limit_turns);
}

TEST (SoftSaturate, KneeValuesSymmetryAndNaN)
{
    struct Case { float x, expected; };
    // Values within ±1 pass unchanged. 1.5 bends to 1.4583333, and 2 and beyond, including 1e30
    // and infinity, flatten at 1.6666666. NaN gives 0.
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f }, { -1.0f, -1.0f },
        { 1.5f, 1.4583333f }, { -1.5f, -1.4583333f }, { 2.0f, 1.6666666f }, { -3.0f, -1.6666666f },
        { 1e30f, 1.6666666f }, { std::numeric_limits<float>::infinity(), 1.6666666f },
        { -std::numeric_limits<float>::infinity(), -1.6666666f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (soft_saturate (c.x), c.expected) << c.x;

    // Continuous with a continuous slope: no step between neighbouring inputs exceeds slope 1.
    float previous = soft_saturate (-3.0f), previous_x = -3.0f;
    // The sweep runs from -3 to 3 in steps of 1e-4, across both knees.
    for (int i = -30000; i <= 30000; ++i)
    {
        const float x = static_cast<float> (i) * 1e-4f;
        const float y = soft_saturate (x);
        ASSERT_GE (y, previous - 2e-7f) << x;   // float rounding where the knee meets the flat part
        ASSERT_LE (y - previous, (x - previous_x) + 2e-7f) << x;
        ASSERT_NEAR (y, -soft_saturate (-x), 2e-7f) << x;   // the two knee formulas round differently
        previous = y;
        previous_x = x;
    }
}
}
