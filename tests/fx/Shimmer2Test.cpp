#include "dsp/SignalUtilities.h"
#include "fx/Shimmer2.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
using test::power_at;
}

// Each value comes back exactly 32 samples after it was written, whatever the sub-block lengths,
// as long as every sub-block reads before it writes.
TEST (FeedbackRing, ReturnsAValueOneRingLater)
{
    for (const int block : { 32, 7, 1, 31 })
    {
        FeedbackRing ring (32, 32);
        int written = 0;
        int checked = 0;
        while (written < 500)
        {
            const int n = std::min (block, 500 - written);
            for (int i = 0; i < n; ++i)
            {
                const float expected = written + i >= 32 ? (float) (written + i - 32 + 1) : 0.0f;
                ASSERT_EQ (ring.read(), expected) << block << " at " << written + i;
                ++checked;
            }
            for (int i = 0; i < n; ++i)
                ring.write ((float) (written + i + 1));
            written += n;
        }
        EXPECT_EQ (checked, 500);
    }
}

TEST (Shimmer2, SoftClipOfTheFeedback)
{
    struct Case
    {
        float x;
        float expected;
    };
    const Case cases[] = {
        { 0.5f, 0.5f },   { 1.0f, 1.0f },   { -1.0f, -1.0f },      { 1.5f, 1.4583333f }, { -1.5f, -1.4583333f },
        { 2.0f, 5.0f / 3.0f }, { 7.0f, 5.0f / 3.0f }, { -2.0f, -5.0f / 3.0f }, { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (soft_saturate (c.x), c.expected, 1e-6f) << c.x;
}

// "Size" sets the delay's mix from 0.3 to 0.6 and both feedbacks to 0.95 of itself; the tone
// filter stays off while the cut-off remains at its top.
TEST (Shimmer2, ControlsReachTheLoop)
{
    struct Case
    {
        float size;
        float mix;
        float feedback;
    };
    StereoBuffer in (32), out (32);
    for (const auto& c : { Case { 0.0f, 0.3f, 0.0f }, Case { 1.0f, 0.6f, 0.95f }, Case { 0.5f, 0.45f, 0.475f } })
    {
        Shimmer2 shimmer;
        shimmer.prepare (44100.0);
        shimmer.size = c.size;
        shimmer.cutoff = 20000.0f;
        shimmer.process (in, out, 32);
        EXPECT_NEAR (shimmer.delay->mix, c.mix, 1e-6f) << c.size;
        EXPECT_NEAR (shimmer.delay->feedback_left, c.feedback, 1e-6f) << c.size;
        EXPECT_NEAR (shimmer.delay->feedback_right, c.feedback, 1e-6f) << c.size;
        EXPECT_FALSE (shimmer.is_tone_active());
        shimmer.cutoff = 3000.0f;
        shimmer.process (in, out, 32);
        EXPECT_TRUE (shimmer.is_tone_active());
        EXPECT_EQ (shimmer.last_cutoff, 3000.0f);
    }
    Shimmer2 fresh;
    EXPECT_EQ (fresh.cutoff, 10000.0f);
    EXPECT_FALSE (fresh.is_tone_active());
}

// A second prepare at the same rate leaves the loop where it is.
TEST (Shimmer2, SecondPrepareAtTheSameRateChangesNothing)
{
    Shimmer2 shimmer;
    shimmer.prepare (48000.0);
    StereoBuffer in (32), out (32);
    // Long enough for the loop's first pass to come round through the heads' window.
    for (int block = 0; block < 500; ++block)
    {
        for (int i = 0; i < 32; ++i)
            in.left.data[i] = in.right.data[i] = std::sin ((float) (block * 32 + i) * 0.05f);
        shimmer.process (in, out, 32);
    }
    const int delay_write = shimmer.delay->ring_left.write;
    const int pitch_write = shimmer.pitch_shift->ring.write;
    const float head = shimmer.pitch_shift->heads[0].position;
    const int conv_write = shimmer.conv->ring.write;
    const float fed_back = shimmer.ring_to_left.storage[5];
    shimmer.prepare (48000.0);
    EXPECT_EQ (shimmer.delay->ring_left.write, delay_write);
    EXPECT_EQ (shimmer.pitch_shift->ring.write, pitch_write);
    EXPECT_EQ (shimmer.pitch_shift->heads[0].position, head);
    EXPECT_EQ (shimmer.conv->ring.write, conv_write);
    EXPECT_EQ (shimmer.ring_to_left.storage[5], fed_back);
    EXPECT_NE (fed_back, 0.0f);
}

// With "Shift" +12 every pass through the loop is an octave higher: a steady tone comes out at its
// first and second octaves and hardly at its own pitch; with "Shift" 0 it stays at its pitch.
TEST (Shimmer2, EachPassIsShiftedAgain)
{
    constexpr double rate = 44100.0, tone = 220.5;
    struct Case
    {
        float shift;
        double strong_hz[2];
        double weak_hz;
    };
    for (const auto& c : { Case { 12.0f, { 441.0, 882.0 }, tone }, Case { 0.0f, { tone, tone }, 441.0 } })
    {
        Shimmer2 shimmer;
        shimmer.prepare (rate);
        shimmer.shift = c.shift;
        shimmer.size = 1.0f;
        shimmer.cutoff = 20000.0f;
        StereoBuffer in (32), out (32);
        std::vector<float> y;
        y.reserve ((size_t) (2 * rate) + 64);
        {
            test::RealtimeGuard guard;
            for (int block = 0; block < (int) (3 * rate / 32); ++block)
            {
                for (int i = 0; i < 32; ++i)
                    in.left.data[i] = in.right.data[i]
                        = 0.05f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * tone * (block * 32 + i) / rate);
                shimmer.process (in, out, 32);
                if (block >= (int) (rate / 32))
                    y.insert (y.end(), out.left.data, out.left.data + 32);
            }
        }
        for (const double hz : c.strong_hz)
            EXPECT_GT (power_at (y, rate, hz), 30.0 * power_at (y, rate, c.weak_hz)) << c.shift << " at " << hz;
    }
}

// A reset empties the loop: after it, silent input leaves only the diffusers' last state, which
// dies away, while the same loop without the reset still rings from its delays and rings.
TEST (Shimmer2, ResetEmptiesTheLoop)
{
    constexpr double rate = 44100.0;
    Shimmer2 kept, cleared;
    float kept_at_1s = 0.0f, cleared_at_1s = 0.0f, cleared_at_10s = 0.0f;
    for (auto* shimmer : { &kept, &cleared })
    {
        shimmer->prepare (rate);
        shimmer->size = 0.0f;
        shimmer->shift = 7.0f;
        StereoBuffer in (32), out (32);
        juce::Random random (6);
        for (int block = 0; block < 700 + (int) (10 * rate / 32); ++block)
        {
            for (int i = 0; i < 32; ++i)
                in.left.data[i] = in.right.data[i] = block < 700 ? random.nextFloat() - 0.5f : 0.0f;
            if (block == 700 && shimmer == &cleared)
                shimmer->reset();
            shimmer->process (in, out, 32);
            float loudest = 0.0f;
            for (int i = 0; i < 32; ++i)
                loudest = std::max ({ loudest, std::abs (out.left.data[i]), std::abs (out.right.data[i]) });
            const double seconds_after = (block - 700) * 32 / rate;
            if (seconds_after >= 0.5 && seconds_after < 1.5)
                (shimmer == &kept ? kept_at_1s : cleared_at_1s) = std::max (shimmer == &kept ? kept_at_1s : cleared_at_1s, loudest);
            if (seconds_after >= 9.5 && shimmer == &cleared)
                cleared_at_10s = std::max (cleared_at_10s, loudest);
        }
    }
    EXPECT_GT (kept_at_1s, 0.05f);
    EXPECT_LT (cleared_at_1s, 0.1f * kept_at_1s);
    EXPECT_LT (cleared_at_10s, 1e-6f);
}
}
