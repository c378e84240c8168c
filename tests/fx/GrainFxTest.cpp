#include "fx/GrainFx.h"
#include "support/EngineRun.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    // The grain block's Calm control.
    void set_calm (GrainFx& fx, float calm)
    {
        fx.set_params (calm * 10.0f + 2.0f, calm * calm * calm * 9.0f + 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    }
}

TEST (GrainFx, WindowShape)
{
    struct Case
    {
        float phase, value;
    };
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 0.5f, 0.509f }, Case { -0.5f, 0.509f }, Case { 1.0f, 0.0f }, Case { -1.0f, 0.0f } })
        EXPECT_NEAR (GrainFxImpl::window (c.phase), c.value, 0.001f) << c.phase;
}

// The normalisation follows the number of grains sounding at the start of a block.
TEST (GrainFx, GainFollowsTheGrainCount)
{
    struct Case
    {
        int grains;
        float gain;
    };
    for (const auto& c : { Case { 0, 1.1176f }, Case { 1, 1.0f }, Case { 2, 0.9048f }, Case { 10, 0.5135f }, Case { 20, 0.3333f } })
    {
        GrainFx fx (20, 10.0f);
        fx.prepare (44100.0);
        Grain grain;
        grain.phase = -1.0f;
        for (int g = 0; g < c.grains; ++g)
            fx.impl->add_grain (grain);
        StereoBuffer buffer (32);
        fx.process (buffer, buffer, 0);
        EXPECT_NEAR (fx.impl->gain.getTargetValue(), c.gain, 1e-4f) << c.grains;
    }
    // A full list refuses the next grain, and the spawn countdown still restarts.
    GrainFx full (2, 10.0f);
    full.prepare (44100.0);
    full.set_params (2.0f, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    Grain grain;
    grain.phase = -1.0f;
    full.impl->add_grain (grain);
    full.impl->add_grain (grain);
    full.impl->add_grain (grain);
    EXPECT_EQ (full.impl->grain_count, 2);
    full.impl->spawn_grain();
    EXPECT_EQ (full.impl->grain_count, 2);
    EXPECT_EQ (full.impl->countdown, 441);
}

// Calm stretches both the grains and the time between spawns; the first grain comes at once.
TEST (GrainFx, CalmSetsTheSpawnInterval)
{
    struct Case
    {
        float calm;
        int interval;
    };
    juce::Random::getSystemRandom().setSeed (11);
    for (const auto& c : { Case { 0.0f, 441 }, Case { 0.5f, 7213 }, Case { 1.0f, 33148 } })
    {
        GrainFx fx (20, 10.0f);
        fx.prepare (44100.0);
        set_calm (fx, c.calm);
        StereoBuffer buffer (32);
        fx.process (buffer, buffer, 1);
        EXPECT_EQ (fx.impl->grain_count, 1) << c.calm;
        EXPECT_EQ (fx.impl->countdown, c.interval) << c.calm;
    }
}

TEST (GrainFx, RecordingLengthByRate)
{
    struct Case
    {
        double rate;
        size_t length;
    };
    for (const auto& c : { Case { 44100.0, 524288 }, Case { 48000.0, 524288 }, Case { 88200.0, 1048576 }, Case { 96000.0, 1048576 } })
    {
        GrainFx fx (20, 10.0f);
        fx.prepare (c.rate);
        EXPECT_EQ (fx.impl->ring_left.size(), c.length) << c.rate;
        EXPECT_EQ (fx.impl->ring_right.size(), c.length) << c.rate;
        EXPECT_EQ (fx.impl->mask, (std::int32_t) c.length - 1);
    }
}

// No grain can sound: the output is exactly zero whatever comes in.
TEST (GrainFx, SilentWithoutGrains)
{
    GrainFx fx (0, 1.0f);
    fx.prepare (44100.0);
    set_calm (fx, 0.0f);
    test::Stereo input (4096);
    for (size_t i = 0; i < input.left.size(); ++i)
        input.left[i] = input.right[i] = std::sin (0.05f * (float) i);
    const auto out = test::run_engine (fx, input);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.0f) << i;
        ASSERT_EQ (out.right[i], 0.0f) << i;
    }
}

// A grain replays the recording backwards at its ratio: a 440 Hz tone comes back an octave down,
// unchanged or an octave up for Glitter -2, 0 and 2.
TEST (GrainFx, GrainsPlayAtTheirPitchRatio)
{
    struct Case
    {
        float pitch;
        double expected_hz;
    };
    constexpr double rate = 44100.0;
    juce::Random::getSystemRandom().setSeed (5);
    for (const auto& c : { Case { -12.0f, 220.0 }, Case { 0.0f, 440.0 }, Case { 12.0f, 880.0 } })
    {
        // One grain a second, each a second long, started at the recording point.
        GrainFx fx (1, 10.0f);
        fx.prepare (rate);
        fx.set_params (1.0f, 1.0f, 0.0f, c.pitch, 0.0f, 0.0f, 0.0f, 0.0f);
        test::Stereo input ((size_t) (4.0 * rate));
        for (size_t i = 0; i < input.left.size(); ++i)
            input.left[i] = input.right[i] = std::sin ((float) (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate));
        const auto out = test::run_engine (fx, input);
        // The fourth grain reads three seconds of recording; its middle is loud.
        const std::vector<float> middle (out.left.begin() + (long) (3.3 * rate), out.left.begin() + (long) (3.7 * rate));
        const double cents = 1200.0 * std::log2 (test::measured_hz (middle, rate) / c.expected_hz);
        EXPECT_NEAR (cents, 0.0, 2.0) << c.pitch;
        EXPECT_EQ (out.left, out.right);
    }
}

// A reset asked from another thread is served by the next process: the recording is cleared
// then, not while the audio thread may be reading it.
TEST (GrainFx, ResetClearsTheRecordingAtTheNextProcess)
{
    GrainFx fx (20, 1.0f);
    fx.prepare (44100.0);
    set_calm (fx, 0.0f);
    test::Stereo input (1024);
    std::fill (input.left.begin(), input.left.end(), 0.5f);
    test::run_engine (fx, input);
    fx.impl->reset();
    EXPECT_EQ (fx.impl->ring_left[100], 0.5f);
    StereoBuffer buffer (32);
    fx.process (buffer, buffer, 0);
    EXPECT_EQ (*std::max_element (fx.impl->ring_left.begin(), fx.impl->ring_left.end()), 0.0f);

    // The engine's own reset also silences at once: no grains, and the gain ramps up from 0.
    test::run_engine (fx, input);
    fx.reset();
    EXPECT_EQ (fx.impl->grain_count, 0);
    EXPECT_EQ (fx.impl->gain.getCurrentValue(), 0.0f);
}
}
