#include "fx/StereoDelay.h"
#include "support/EngineRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    // Index of the largest magnitude.
    size_t peak_at (const std::vector<float>& y)
    {
        size_t best = 0;
        for (size_t i = 1; i < y.size(); ++i)
            if (std::abs (y[i]) > std::abs (y[best]))
                best = i;
        return best;
    }
}

// The shimmer's setting: a left impulse leaves on the right after the left output tap, and comes
// back through the right line from the left feedback tap one sample later than its time.
TEST (StereoDelay, CrossFeedbackSwapsSidesAtTheTapTimes)
{
    StereoDelay delay (1000);
    delay.prepare (rate);
    delay.set_tap_times (550.0f, 930.0f, 720.0f, 811.0f);
    delay.set_cross_feedback (1.0f);
    delay.set_levels (1.0f, 0.0f, 0.5f);

    // Let the mix ramp settle on silence first.
    test::Stereo input (80000);
    const size_t at = 1024;
    input.left[at] = 1.0f;
    const auto out = test::run_engine (delay, input);

    const size_t out_tap = 24255, fb_tap = 31752 + 1, right_tap = 41013;
    EXPECT_EQ (peak_at (std::vector<float> (out.right.begin(), out.right.begin() + (long) (at + out_tap + 100))),
               at + out_tap);
    EXPECT_NEAR (out.right[at + out_tap], 1.0f, 0.01f);
    // The left output only carries the right line: the impulse fed over from the left feedback
    // tap, subtracted with the right line's feedback gain, heard after the right output tap.
    EXPECT_EQ (peak_at (out.left), at + fb_tap + right_tap);
    EXPECT_NEAR (out.left[at + fb_tap + right_tap], -0.5f * 0.95f, 0.02f);
}

TEST (StereoDelay, TapTimesAreClampedToTheLine)
{
    struct Case
    {
        float ms;
        float expected_samples;
    };
    for (const auto& c : { Case { 0.0f, 44.1f }, Case { -5.0f, 44.1f }, Case { 5000.0f, 44100.0f }, Case { 250.0f, 11025.0f } })
    {
        StereoDelay delay (1000);
        delay.prepare (rate);
        delay.set_tap_times (c.ms, c.ms, c.ms, c.ms);
        EXPECT_NEAR (delay.out_tap_left.samples, c.expected_samples, 0.01f) << c.ms;
        EXPECT_NEAR (delay.fb_tap_right.samples, c.expected_samples, 0.01f) << c.ms;
    }
}

// Mix 0 hands the input on unchanged once the ramp has settled; the feedback repeats alternate
// in sign and shrink by the 0.95 headroom.
TEST (StereoDelay, DryMixAndNegativeFeedback)
{
    StereoDelay dry (1000);
    dry.prepare (rate);
    dry.set_tap_times (10.0f, 10.0f, 10.0f, 10.0f);
    dry.set_mix_and_feedback (0.0f, 0.5f);
    test::Stereo input (4000);
    for (size_t i = 0; i < input.left.size(); ++i)
        input.left[i] = input.right[i] = std::sin (0.01f * (float) i);
    const auto out = test::run_engine (dry, input);
    for (size_t i = 0; i < input.left.size(); ++i)
        ASSERT_EQ (out.left[i], input.left[i]) << i;

    StereoDelay wet (1000);
    wet.prepare (rate);
    wet.set_tap_times (10.0f, 10.0f, 10.0f, 10.0f);
    wet.set_mix_and_feedback (1.0f, 1.0f);
    test::Stereo impulse (6000);
    impulse.left[1000] = 1.0f;
    const auto repeats = test::run_engine (wet, impulse);
    // Output tap 441 samples, feedback tap 442: repeats every 442 samples after the first.
    const float first = repeats.left[1441];
    const float second = repeats.left[1441 + 442];
    const float third = repeats.left[1441 + 884];
    EXPECT_NEAR (first, 1.0f, 1e-4f);
    EXPECT_NEAR (second, -0.95f, 1e-4f);
    EXPECT_NEAR (third, 0.95f * 0.95f, 1e-4f);
    EXPECT_EQ (repeats.right[1441], 0.0f);
}
}
