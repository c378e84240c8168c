/*
 * Tests a stage that wraps a processor callback and crossfades between the dry input and the
 * processor's output along a linear ramp when it is switched on or off. The run helper feeds
 * constant input, value on the left and its negation on the right, in 32-sample blocks under a
 * realtime guard. It returns the left channel, so a processor that mutes exposes the dry share
 * directly. The tests cover a stage that stays off, the ramp length at 44100 Hz, prepare jumping
 * to the target, and the shared-gain helper.
 */
#include "fx/MixStage.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{
namespace
{
    // Runs constant input through the stage in 32-sample blocks; returns the left channel.
    std::vector<float> run (MixStage& stage, int n, float value = 1.0f)
    {
        std::vector<float> left (static_cast<std::size_t> (n), value), right (static_cast<std::size_t> (n), -value);
        vexa::test::RealtimeGuard guard;
        for (int i = 0; i < n; i += 32)
            stage.process (left.data() + i, right.data() + i, std::min (32, n - i));
        return left;
    }
}

TEST (MixStage, StageLeftOffNeverCallsItsProcessor)
{
    int calls = 0;
    MixStage stage;
    // The processor would write 99 into the first sample, so any 99 in the output would show that
    // it ran.
    stage.set_processor ([&calls] (float* l, float* r, int n) { ++calls; l[0] = r[0] = 99.0f; });
    stage.prepare (44100.0);
    stage.set_on (false);

    for (float x : run (stage, 4096))
        ASSERT_EQ (x, 1.0f);
    EXPECT_EQ (calls, 0);
}

TEST (MixStage, SwitchingOnCrossfadesOverAFifthOfASecondAt44100)
{
    int calls = 0;
    MixStage stage;
    stage.set_processor ([&calls] (float* l, float* r, int n) {
        ++calls;
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = 0.0f;
    });
    stage.prepare (44100.0);
    stage.set_on (true);

    // The processor mutes, so the output is the dry share: 1 - (i + 1) / 2205.
    const auto out = run (stage, 2240);
    // Start, middle and end of the ramp: i = 1102 gives 1 − 1103 / 2205 ≈ 0.49977.
    for (int i : { 0, 1102, 2203 })
        EXPECT_NEAR (out[static_cast<std::size_t> (i)], 1.0f - (i + 1) / 2205.0f, 5e-5f) << i; // the ramp accumulates its step
    // At index 2204 the ramp has taken 2205 steps and reached 1, so the dry share is exactly 0.
    EXPECT_EQ (out[2204], 0.0f);
    EXPECT_EQ (out[2239], 0.0f);
    // 2240 / 32 = 70 blocks, and the processor runs in every one of them, the crossfade blocks
    // included.
    EXPECT_EQ (calls, 70);

    // Fully on: the processor alone, no crossfade.
    EXPECT_EQ (stage.ramp.getCurrentValue(), 1.0f);
    for (float x : run (stage, 64))
        ASSERT_EQ (x, 0.0f);

    // Off again: back to the dry signal over the same length, and the processor is left alone.
    stage.set_on (false);
    const auto back = run (stage, 2240);
    // Ramping down from 1, the first step already leaves a dry share of 1/2205.
    EXPECT_NEAR (back[0], 1.0f / 2205.0f, 1e-6f);
    EXPECT_EQ (back[2239], 1.0f);
    const int calls_when_off = calls;
    run (stage, 64);
    // Once the ramp has reached 0, the processor is skipped entirely.
    EXPECT_EQ (calls, calls_when_off);
}

TEST (MixStage, PrepareJumpsToTheTargetAndLongBlocksArePiecewise)
{
    MixStage stage;
    stage.set_processor ([] (float* l, float* r, int n) {
        for (int i = 0; i < n; ++i)
            l[i] *= 2.0f, r[i] *= 2.0f;
    });
    stage.set_on (true);
    stage.prepare (48000.0);
    // The stage is switched on before prepare, and prepare sets the current value straight to the
    // target, so no crossfade follows.
    EXPECT_EQ (stage.ramp.getCurrentValue(), 1.0f);

    std::vector<float> left (100, 1.0f), right (100, 1.0f);
    {
        vexa::test::RealtimeGuard guard;
        // A single 100-sample call, longer than the 32 used elsewhere, must still double every
        // sample.
        stage.process (left.data(), right.data(), 100);
    }
    for (float x : left)
        ASSERT_EQ (x, 2.0f);
}

TEST (ApplyGainStereo, ScalesBothChannelsByTheSharedGain)
{
    auto gainer = std::make_shared<Gainer> (0.5f);
    // The lengths cover empty input, a single sample and counts around 16 and past 32; samples
    // from n to 39 must stay untouched.
    for (int n : { 0, 1, 15, 16, 33 })
    {
        std::vector<float> left (40, 2.0f), right (40, -4.0f);
        apply_gain_stereo (*gainer, left.data(), right.data(), n);
        for (int i = 0; i < 40; ++i)
        {
            // Gain 0.5 maps 2 to 1 and −4 to −2.
            ASSERT_EQ (left[static_cast<std::size_t> (i)], i < n ? 1.0f : 2.0f) << n << " at " << i;
            ASSERT_EQ (right[static_cast<std::size_t> (i)], i < n ? -2.0f : -4.0f) << n << " at " << i;
        }
    }
}
}
