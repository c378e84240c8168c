#include "fx/Chorus.h"
#include "support/EngineRun.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    test::Stereo sine_on (bool left, size_t n, float hz)
    {
        test::Stereo s (n);
        auto& side = left ? s.left : s.right;
        for (size_t i = 0; i < n; ++i)
            side[i] = std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / (float) rate);
        return s;
    }
}

// Thick picks an even number of lines; the output scale keeps the sum about as loud. With the
// modulation frozen each even line repeats a right impulse once on the left, at its scale, so
// the left sum is the scale times half the lines.
TEST (Chorus, ThickChoosesTheLinesAndTheirScale)
{
    struct Case
    {
        float thick;
        int lines;
        float scale;
    };
    const Case cases[] = { { 0.0f, 2, 1.0f }, { 0.19f, 2, 1.0f }, { 0.4f, 8, 0.537f }, { 0.5f, 10, 0.487f }, { 1.0f, 20, 0.350f } };
    for (const auto& c : cases)
    {
        Chorus chorus;
        chorus.prepare (rate);
        chorus.thick = c.thick;
        chorus.depth = 0.0f;
        chorus.rate = 0.0f;
        chorus.feedback = 0.0f;
        EXPECT_EQ (chorus.active_line_count(), c.lines) << c.thick;

        test::Stereo input (2000);
        input.right[1000] = 1.0f;
        const auto out = test::run_engine (chorus, input);
        const float left_sum = std::accumulate (out.left.begin() + 1000, out.left.end(), 0.0f);
        EXPECT_NEAR (left_sum, c.scale * (float) c.lines / 2.0f, 0.002f) << c.thick;
        EXPECT_EQ (std::accumulate (out.right.begin(), out.right.end(), 0.0f), 0.0f) << c.thick;
    }
}

// Without modulation a line is a fixed delay of its centre time plus one sample: line 0 alone
// (thick 0 plays lines 0 and 1) delays the right input to the left by 3.81 ms.
TEST (Chorus, UnmodulatedLineIsItsCentreDelay)
{
    Chorus chorus;
    chorus.prepare (rate);
    chorus.thick = 0.0f;
    chorus.depth = 0.0f;
    chorus.feedback = 0.0f;
    test::Stereo input (2000);
    input.right[1000] = 1.0f;
    const auto out = test::run_engine (chorus, input);
    const float d = chorus.lines[0]->base_ms * 44.1f + 1.0f;
    const auto first = (size_t) d;
    EXPECT_NEAR (chorus.lines[0]->base_ms, 3.81f, 0.005f);
    EXPECT_EQ (out.left[1000 + first - 1], 0.0f);
    EXPECT_NEAR (out.left[1000 + first], 1.0f - (d - (float) first), 1e-4f);
    EXPECT_NEAR (out.left[1000 + first + 1], d - (float) first, 1e-4f);
}

// The modulation rate heard at the output is the line's base rate times `rate`: line 0 on the
// left (3.75 Hz) and line 1 on the right (9.79 Hz), each fed from the other side.
TEST (Chorus, ModulationRateMeasuredFromTheOutput)
{
    struct Case
    {
        bool input_left;
        float rate_factor;
        double expected_hz;
    };
    const Case cases[] = { { false, 0.5f, 3.75 * 0.5 }, { true, 0.5f, 9.79 * 0.5 }, { true, 1.0f, 9.79 } };
    for (const auto& c : cases)
    {
        Chorus chorus;
        chorus.prepare (rate);
        chorus.thick = 0.0f;
        chorus.depth = 0.5f;
        chorus.rate = c.rate_factor;
        chorus.feedback = 0.0f;
        const auto out = test::run_engine (chorus, sine_on (c.input_left, 4 * 44100, 1000.0f));
        const auto& heard = c.input_left ? out.right : out.left;
        const auto& silent = c.input_left ? out.left : out.right;
        EXPECT_EQ (*std::max_element (silent.begin(), silent.end()), 0.0f);
        const std::vector<float> settled (heard.begin() + 1000, heard.end());
        EXPECT_NEAR (test::phase_modulation_hz (settled, rate, 1000.0), c.expected_hz, 0.01 * c.expected_hz)
            << c.input_left << " " << c.rate_factor;
    }
}

// reset empties the lines at once; a line whose fade has ended no longer runs.
TEST (Chorus, ResetSilencesAndFadedLinesStop)
{
    Chorus chorus;
    chorus.prepare (rate);
    chorus.thick = 1.0f;
    test::run_engine (chorus, sine_on (true, 4000, 300.0f));
    chorus.reset();
    const auto after = test::run_engine (chorus, test::Stereo (1000));
    EXPECT_EQ (*std::max_element (after.right.begin(), after.right.end()), 0.0f);

    chorus.thick = 0.0f;
    test::run_engine (chorus, test::Stereo (1000));
    const float faded = chorus.lines[19]->lfo.phase;
    const float heard = chorus.lines[1]->lfo.phase;
    test::run_engine (chorus, test::Stereo (1000));
    EXPECT_EQ (chorus.lines[19]->lfo.phase, faded);
    EXPECT_NE (chorus.lines[1]->lfo.phase, heard);
}
}
