/*
 * Tests MultiMonoSample and MonoSample. It runs the class's own registered juce UnitTest through a
 * runner, and checks that each octave table halves the rate while keeping the tone's pitch. It
 * also checks how short and long signals are padded and guarded.
 */
#include "sources/MultiMonoSample.h"

#include "support/Measure.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (MultiMonoSample, InProgramTableTestIsRegisteredAndPasses)
{
    // Using the class links its object file, which registers the in-program test.
    MultiMonoSample probe (std::vector<float> (10, 0.0f), 48000.0, 440.0, 1, false);
    EXPECT_EQ (probe.get_count(), 1);

    juce::Array<juce::UnitTest*> selected;
    for (auto* test : juce::UnitTest::getAllTests())
        if (test->getName() == "MultiMonoSample_Test")
            selected.add (test);
    // Exactly one registered test may carry that name.
    ASSERT_EQ (selected.size(), 1);

    juce::UnitTestRunner runner;
    // Failures are counted in the result instead of stopping the run.
    runner.setAssertOnFailure (false);
    runner.runTests (selected);
    ASSERT_EQ (runner.getNumResults(), 1);
    EXPECT_EQ (runner.getResult (0)->failures, 0);
    EXPECT_GT (runner.getResult (0)->passes, 10);
}

TEST (MultiMonoSample, EveryOctaveTableHoldsTheSameToneAtItsOwnRate)
{
    constexpr double rate = 48000.0;
    std::vector<float> x (48000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (double) i / rate);

    MultiMonoSample s (x, rate, 100.0, 4, false);
    for (int i = 0; i < s.get_count(); ++i)
    {
        const auto& t = *s.tables[(size_t) i];
        // Table i runs at rate / 2^i: 48000, 24000, 12000, 6000.
        EXPECT_DOUBLE_EQ (t.speed_rate, rate / std::ldexp (1.0, i));
        // Data is the loop length plus one guard value each side, or three each side when padded.
        EXPECT_EQ ((int) t.data.size(), t.length + 2 * (t.padded ? 3 : 1)) << "guard values after the loop";
        // The tone measured in the table at the table's own rate stays 100 Hz.
        const std::vector<float> middle (t.data.begin() + t.length / 4, t.data.begin() + t.length / 2);
        EXPECT_NEAR (test::measured_hz (middle, t.speed_rate), 100.0, 0.05) << "table " << i;
    }
}

TEST (MonoSample, ShortSignalsArePaddedAndGuardedWithTheLastValue)
{
    struct Case { size_t n; bool padded; int length; size_t size; };
    // Length plus one side's guards is max(n, 1024): 1021 + 3 and 1023 + 1 give 1024, 1997 + 3
    // gives 2000.
    const Case cases[] = {
        { 10, true, 1021, 1027 },
        { 10, false, 1023, 1025 },
        { 2000, true, 1997, 2003 },
    };
    for (auto& c : cases)
    {
        MonoSample m (std::vector<float> (c.n, 0.5f), 48000.0, 440.0, 48000.0, c.padded);
        EXPECT_EQ (m.length, c.length);
        ASSERT_EQ (m.data.size(), c.size);
        // Short signals are zero-filled beyond their samples, so the final guard is 0; at 2000
        // samples it repeats 0.5.
        const float last = c.n >= 1024 ? 0.5f : 0.0f;
        EXPECT_EQ (m.data.back(), last) << c.n;
        EXPECT_EQ (m.data[c.n - 1], 0.5f);
    }
}
}
