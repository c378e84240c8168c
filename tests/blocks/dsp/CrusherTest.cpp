#include "blocks/dsp/Crusher.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
// The amplitude quantiser has 502 - 500 x amount levels per unit: 2 at full amount.
TEST (Crusher, AmplitudeStepsFollowTheAmount)
{
    struct Case { float amp; float step; };
    for (const auto& c : { Case { 1.0f, 0.5f }, Case { 0.5f, 1.0f / 252.0f }, Case { 0.996f, 0.25f } })
    {
        Crusher crusher;
        crusher.set (c.amp, 0.0f, 1.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const float y = crusher.crush_sample (1.7f * (float) std::sin (0.01 * i));
            const float steps = y / c.step;
            ASSERT_NEAR (steps, std::round (steps), 1.0e-3f) << c.amp << " at " << i;
        }
    }
}

// At amounts 0 both quantisers have 502 levels: the crushed sample stays within a level of the
// analytic signal's in-phase part (the cosine's peak of 0.9975 aside).
TEST (Crusher, LightCrushingFollowsTheSignal)
{
    Crusher crusher;
    crusher.set (0.0f, 0.0f, 1.0f);
    HilbertAllpassPair reference;
    for (int i = 0; i < 4000; ++i)
    {
        const float v = 0.8f * (float) std::sin (0.03 * i);
        const float in_phase = reference.process (v).first;
        ASSERT_NEAR (crusher.crush_sample (v), in_phase, 0.02f) << i;
    }
}

TEST (Crusher, WetZeroPassesTheDrySignal)
{
    Crusher crusher;
    crusher.prepare (44100.0);
    crusher.set (1.0f, 1.0f, 0.0f);
    float x[32], in[32];
    test::RealtimeGuard guard;
    for (int k = 0; k < 100; ++k)
    {
        for (int i = 0; i < 32; ++i)
            in[i] = x[i] = 0.5f * (float) std::sin (0.1 * (k * 32 + i));
        crusher.process (x, 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (x[i], in[i]);
    }
}
}
