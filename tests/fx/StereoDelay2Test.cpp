#include "fx/StereoDelay2.h"
#include "support/EngineRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    // With the high-pass far down, a repeat's energy lies within a few samples of the top
    // low-pass; their sum is the repeat's gain.
    float sum_around (const std::vector<float>& y, size_t at, size_t width = 16)
    {
        return std::accumulate (y.begin() + (long) at - 2, y.begin() + (long) (at + width), 0.0f);
    }
}

// The block turns a rate in repeats per whole note at a tempo into one period of delay.
TEST (StereoDelay2, DelayTimeFromTheSyncedRate)
{
    struct Case
    {
        double repeats_per_whole_note;
        double bpm;
        float expected_ms;
    };
    const Case cases[] = {
        { 4.0, 120.0, 500.0f },      // a quarter note
        { 0.25, 120.0, 5000.0f },    // 8 s, clamped
        { 48.0, 400.0, 12.5f },
        { 4.0, 90.0, 666.667f },
        { 4.0, 0.0, 5000.0f },       // no tempo: an hour, clamped
        { 48.0, 4000.0, 5.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (StereoDelay2::delay_ms_for_hz (c.repeats_per_whole_note * c.bpm / 240.0), c.expected_ms, 0.001f)
            << c.repeats_per_whole_note << " at " << c.bpm;
}

TEST (StereoDelay2, RingHoldsTheLongestDelay)
{
    StereoDelay2 delay (5000);
    delay.prepare (rate);
    EXPECT_EQ (delay.ring_a.size, 262144);
    EXPECT_EQ (delay.ring_b.size, 262144);
}

// Each line repeats its own channel after the delay time, a quarter note at 120 BPM; with FB 0
// exactly once.
TEST (StereoDelay2, RepeatsEachChannelOnceWithoutFeedback)
{
    StereoDelay2 delay (5000);
    delay.prepare (rate);
    delay.time_ms = StereoDelay2::delay_ms_for_hz (4.0 * 120.0 / 240.0);
    delay.low_cut_hz = 1.0f;
    test::Stereo input (30000);
    input.left[100] = 1.0f;
    input.right[200] = -1.0f;
    const auto out = test::run_engine (delay, input);
    // The lines are read before they are written: the repeat lags the delay by one sample.
    const size_t d = 22050 + 1;
    EXPECT_NEAR (sum_around (out.left, 100 + d), 1.0f, 0.02f);
    EXPECT_NEAR (sum_around (out.right, 200 + d), -1.0f, 0.02f);
    EXPECT_EQ (out.left[100 + d - 1], 0.0f);
    EXPECT_GT (out.left[100 + d], 0.5f);
    float later = 0.0f;
    for (size_t i = 100 + d + 100; i < out.left.size(); ++i)
        later = std::max (later, std::abs (out.left[i]));
    EXPECT_LT (later, 1e-3f);
}

// Ping-pong with balanced gains: the input enters line A at 0.7 and leaves on the right; line B
// takes it back inverted at full gain and plays it on the left.
TEST (StereoDelay2, BalancedPingPongBouncesBetweenTheChannels)
{
    StereoDelay2 delay (5000);
    delay.prepare (rate);
    delay.time_ms = 100.0f;
    delay.feedback = 0.8f;
    delay.ping_pong = 1.0f;
    delay.ping_pong_sym = 1.0f;
    delay.low_cut_hz = 1.0f;
    test::Stereo input (20000);
    // After the feedback ramp has settled.
    input.left[1000] = 1.0f;
    const auto out = test::run_engine (delay, input);
    const size_t d = 4410 + 1;
    EXPECT_NEAR (sum_around (out.right, 1000 + d), 0.7f, 0.01f);
    EXPECT_NEAR (std::abs (sum_around (out.left, 1000 + d)), 0.0f, 1e-3f);
    EXPECT_NEAR (sum_around (out.left, 1000 + 2 * d), -0.7f, 0.02f);
    // Line A then takes half the feedback from line B: 0.7 x 0.4 on the right.
    EXPECT_NEAR (sum_around (out.right, 1000 + 3 * d), 0.7f * 0.4f, 0.02f);
}

// A new time glides: 500 ms to 250 ms moves each head 11025 samples at 0.3 per sample.
TEST (StereoDelay2, TimeChangeGlides)
{
    StereoDelay2 delay (5000);
    delay.prepare (rate);
    delay.time_ms = 500.0f;
    StereoBuffer in (32), out (32);
    delay.process (in, out, 32);
    EXPECT_EQ (delay.tap_a.samples, 22050.0f);
    delay.time_ms = 250.0f;
    int samples = 32;
    delay.process (in, out, 32);
    while (delay.tap_a.samples != 11025.0f && samples < 50000)
    {
        delay.process (in, out, 1);
        ++samples;
    }
    // The heads' single-precision steps land within a fraction of a percent of the exact count.
    EXPECT_NEAR (samples, 36750, 100);
    EXPECT_EQ (delay.tap_b.samples, 11025.0f);
}

// Lows moves the high-pass: a 100 Hz tone passes the default 20 Hz cut and is taken down by a
// 1000 Hz cut; the High cut takes a 5 kHz tone down the same way.
TEST (StereoDelay2, LineFiltersShapeTheRepeats)
{
    struct Case
    {
        float low_cut;
        float high_cut;
        float tone_hz;
        float min_gain, max_gain;
    };
    const Case cases[] = {
        { 20.0f, 20000.0f, 100.0f, 0.95f, 1.05f },
        { 1000.0f, 20000.0f, 100.0f, 0.0f, 0.02f },
        { 20.0f, 500.0f, 5000.0f, 0.0f, 0.02f },
    };
    for (const auto& c : cases)
    {
        StereoDelay2 delay (5000);
        delay.prepare (rate);
        delay.time_ms = 10.0f;
        delay.low_cut_hz = c.low_cut;
        delay.high_cut_hz = c.high_cut;
        test::Stereo input (22050);
        for (size_t i = 0; i < input.left.size(); ++i)
            input.left[i] = std::sin (juce::MathConstants<float>::twoPi * c.tone_hz * (float) i / (float) rate);
        const auto out = test::run_engine (delay, input);
        float peak = 0.0f;
        for (size_t i = 11025; i < out.left.size(); ++i)
            peak = std::max (peak, std::abs (out.left[i]));
        EXPECT_GE (peak, c.min_gain) << c.low_cut << " " << c.high_cut;
        EXPECT_LE (peak, c.max_gain) << c.low_cut << " " << c.high_cut;
    }
}

// A second prepare at the same rate keeps the recording; reset silences it at once.
TEST (StereoDelay2, PrepareAgainKeepsResetClears)
{
    StereoDelay2 delay (5000);
    delay.prepare (rate);
    delay.time_ms = 10.0f;
    test::Stereo input (300);
    input.left[10] = 1.0f;
    test::run_engine (delay, input);
    delay.prepare (rate);
    const auto kept = test::run_engine (delay, test::Stereo (500));
    EXPECT_GT (*std::max_element (kept.left.begin(), kept.left.end()), 0.5f);

    test::run_engine (delay, input);
    delay.reset();
    const auto cleared = test::run_engine (delay, test::Stereo (500));
    EXPECT_EQ (*std::max_element (cleared.left.begin(), cleared.left.end()), 0.0f);
}
}
