/*
 * Checks two saturation curves, tanh_pade and parabolic_clip, against fixed values. It also sweeps
 * -5 to 5 in steps of 0.001 to confirm that each curve is odd, never falls, is bounded near ±1 and
 * rises no faster than slope 1 for tanh_pade and slope 3 for parabolic_clip.
 */
#include "dsp/SaturationCurves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (SaturationCurves, KnownValues)
{
    struct Case { const char* name; float (*curve) (float); float x, expected; };
    // tanh_pade reaches exactly ±1 by 3.7 and -4. parabolic_clip gives 0.75 at 1/3, reaches ±1 by
    // 0.7 and stays at 1 even for 1e30.
    const Case cases[] = {
        { "tanh_pade", tanh_pade, 3.7f, 1.0f },
        { "tanh_pade", tanh_pade, -4.0f, -1.0f },
        { "tanh_pade", tanh_pade, 0.0f, 0.0f },
        { "parabolic_clip", parabolic_clip, 0.0f, 0.0f },
        { "parabolic_clip", parabolic_clip, 1.0f / 3.0f, 0.75f },
        { "parabolic_clip", parabolic_clip, -1.0f / 3.0f, -0.75f },
        { "parabolic_clip", parabolic_clip, 0.7f, 1.0f },
        { "parabolic_clip", parabolic_clip, -0.7f, -1.0f },
        { "parabolic_clip", parabolic_clip, 1e30f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.curve (c.x), c.expected) << c.name << " (" << c.x << ")";
}

TEST (SaturationCurves, ShapesAreOddMonotoneAndContinuous)
{
    float previous_tanh = -1.0f, previous_clip = -1.0f;
    for (int i = -5000; i <= 5000; ++i)
    {
        const float x = static_cast<float> (i) * 0.001f;
        const float t = tanh_pade (x), p = parabolic_clip (x);
        // Across the sweep, tanh_pade stays within 1.5e-3 of std::tanh.
        ASSERT_NEAR (t, std::tanh (x), 1.5e-3f) << x;
        // Odd symmetry must hold exactly, to the bit, for both curves.
        ASSERT_EQ (t, -tanh_pade (-x)) << x;
        ASSERT_EQ (p, -parabolic_clip (-x)) << x;
        // The rational curve passes 1 by 1.3e-6 just before its clamp point.
        ASSERT_GE (t, previous_tanh - 2e-6f) << x;
        ASSERT_LE (std::abs (t), 1.0f + 2e-6f) << x;
        ASSERT_GE (p, previous_clip) << x;
        // Neither curve jumps: slopes stay below 1 (tanh) and 3 (parabola) per unit.
        ASSERT_LE (t - previous_tanh, 1.0f * 0.001f + 1e-6f) << x;
        ASSERT_LE (p - previous_clip, 3.0f * 0.001f + 1e-6f) << x;
        previous_tanh = t;
        previous_clip = p;
    }
    EXPECT_NEAR (parabolic_clip (1e-4f) / 1e-4f, 3.0f, 1e-3f) << "slope 3 at the origin";
}
}
