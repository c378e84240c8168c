#include "fx/Phaser.h"
#include "support/EngineRun.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    test::Stereo sine (size_t n, float hz, double rate)
    {
        test::Stereo s (n);
        for (size_t i = 0; i < n; ++i)
            s.left[i] = s.right[i] = std::sin ((float) (juce::MathConstants<double>::twoPi * hz * (double) i / rate));
        return s;
    }
}

TEST (Phaser, SweepTopStaysBelowNyquist)
{
    struct Case
    {
        double rate;
        float top;
    };
    for (const auto& c : { Case { 44100.0, 20000.0f }, Case { 48000.0, 20000.0f }, Case { 32000.0, 15680.0f } })
    {
        JucePhaser phaser;
        phaser.prepare (c.rate);
        EXPECT_FLOAT_EQ (phaser.top_frequency(), c.top) << c.rate;
        phaser.set_centre_frequency (c.top);
        EXPECT_FLOAT_EQ (phaser.centre_norm, 1.0f) << c.rate;
        phaser.set_centre_frequency (20.0f);
        EXPECT_FLOAT_EQ (phaser.centre_norm, 0.0f) << c.rate;
    }
}

// The LFO steps on every fourth sample of the running count, whatever the block boundaries: 32
// samples take 8 steps from cycle position 0 or 1. The stages' cut-off after the last step is the
// sine sweep at that step, on the logarithmic scale around the centre.
TEST (Phaser, LfoStepsEveryFourthSampleAcrossBlocks)
{
    constexpr double rate = 44100.0;
    const float lfo_hz = 5.0f, depth = 0.8f;
    for (const int lead_in : { 0, 1 })
    {
        JucePhaser phaser;
        phaser.set_rate (lfo_hz);
        phaser.set_depth (depth);
        phaser.prepare (rate);
        phaser.set_centre_frequency (800.0f);
        float left[32] = {}, right[32] = {};
        if (lead_in > 0)
            phaser.process (left, right, lead_in);
        const int blocks = 100;
        for (int b = 0; b < blocks; ++b)
            phaser.process (left, right, 32);

        const int last_step = 8 * blocks + lead_in - 1;
        const double v = std::sin (juce::MathConstants<double>::twoPi * lfo_hz * last_step / (rate / 4.0)
                                   - juce::MathConstants<double>::pi)
                         * depth * 0.5;
        const double x = v + phaser.centre_norm;
        const double expected = std::pow (10.0, std::log10 (20.0) + x * (std::log10 (20000.0) - std::log10 (20.0)));
        EXPECT_NEAR (phaser.stages[0].cutoff_hz, expected, 1e-3 * expected) << lead_in;
        EXPECT_EQ (phaser.stages[5].cutoff_hz, phaser.stages[0].cutoff_hz);
    }
}

// Depth 0 leaves the stages at the centre: the output is six fixed allpasses of the input, as
// JUCE's own first-order allpass computes them.
TEST (Phaser, NoDepthIsAStaticAllpassAtTheCentre)
{
    constexpr double rate = 48000.0;
    Phaser phaser;
    phaser.rate = 3.0f;
    phaser.depth = 0.0f;
    phaser.centre_hz = 700.0f;
    phaser.feedback = 0.0f;
    phaser.prepare (rate);
    test::Stereo input (8192);
    juce::Random random (7);
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        input.left[i] = random.nextFloat() * 2.0f - 1.0f;
        input.right[i] = 0.5f * std::sin (0.01f * (float) i);
    }
    const auto out = test::run_engine (phaser, input, 7);

    std::array<juce::dsp::FirstOrderTPTFilter<float>, 6> reference;
    for (auto& stage : reference)
    {
        stage.setType (juce::dsp::FirstOrderTPTFilterType::allpass);
        stage.prepare ({ rate, 32, 2 });
        stage.setCutoffFrequency (700.0f);
    }
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        float l = input.left[i], r = input.right[i];
        for (auto& stage : reference)
        {
            l = stage.processSample (0, l);
            r = stage.processSample (1, r);
        }
        // The depth glides down from the prepared 0.5 over 50 ms first.
        if (i < 4000)
            continue;
        ASSERT_NEAR (out.left[i], l, 1e-4f) << i;
        ASSERT_NEAR (out.right[i], r, 1e-4f) << i;
    }
}

// The sweep heard at the output moves at the set rate.
TEST (Phaser, ModulationRateMeasuredFromTheOutput)
{
    constexpr double rate = 44100.0;
    for (const float lfo_hz : { 0.5f, 2.0f, 7.0f })
    {
        Phaser phaser;
        phaser.rate = lfo_hz;
        phaser.depth = 0.6f;
        phaser.centre_hz = 1000.0f;
        phaser.prepare (rate);
        const auto out = test::run_engine (phaser, sine ((size_t) (5.0 * rate), 500.0f, rate));
        // After the 50 ms glide from the prepared settings.
        const std::vector<float> settled (out.left.begin() + 4410, out.left.end());
        EXPECT_NEAR (test::phase_modulation_hz (settled, rate, 500.0), lfo_hz, 0.01 * lfo_hz) << lfo_hz;
    }
}
}
