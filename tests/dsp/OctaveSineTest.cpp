#include "dsp/OctaveSine.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "support/Measure.h"

namespace vexa
{
namespace
{
    constexpr double rate = 48000.0;


    std::vector<float> render (OctaveSine& osc, int n)
    {
        std::vector<float> y (static_cast<size_t> (n));
        test::RealtimeGuard guard;
        for (auto& s : y)
            s = osc.next();
        return y;
    }
}

TEST (OctaveSine, PitchFollowsRatioOctaveOffsetAndHzOffset)
{
    struct Case { float ratio, octave_offset, base_hz, offset_hz; double expected_hz; };
    const Case cases[] = {
        { 0.0f, 0.0f, 440.0f, 0.0f, 440.0 },
        { 1.0f, 0.0f, 440.0f, 0.0f, 880.0 },
        { 2.0f, -1.0f, 440.0f, 0.0f, 880.0 },
        { -1.0f, 0.0f, 440.0f, 0.0f, 220.0 },
        { 0.0f, 0.0f, 440.0f, 10.0f, 450.0 },
    };
    for (const auto& c : cases)
    {
        OctaveSine osc (0.02f);
        osc.prepare (rate);
        osc.set_params (c.ratio, c.octave_offset, c.base_hz, c.offset_hz);
        const auto y = render (osc, 48000);
        const double cents = 1200.0 * std::log2 (test::measured_hz (y, rate) / c.expected_hz);
        EXPECT_NEAR (cents, 0.0, 0.1) << c.ratio << " " << c.octave_offset << " " << c.offset_hz;
        for (float s : y)
            ASSERT_LE (std::abs (s), 0.9975f + 1e-6f);
    }
}

TEST (OctaveSine, GlidingAcrossAnOctaveHasNoJump)
{
    // The largest step a sine of amplitude 1 can take per sample at the highest frequency involved
    // (the doubled phasor at the top of the glide), plus the slow cross-fade: a phase jump at the
    // octave crossing would exceed it for some of these base pitches.
    for (float base_hz = 100.0f; base_hz < 1000.0f; base_hz += 47.0f)
    {
        for (float from : { 0.8f, 1.2f })
        {
            const float to = from < 1.0f ? 1.2f : 0.8f;
            OctaveSine osc (0.05f);
            osc.prepare (rate);
            osc.set_params (from, 0.0f, base_hz, 0.0f);
            (void) render (osc, 100);
            osc.set_params (to, 0.0f, base_hz, 0.0f);
            const auto y = render (osc, 4800);

            const double top_hz = 2.0 * base_hz * std::exp2 (1.2);
            const double bound = 2.0 * M_PI * top_hz / rate + 0.01;
            float worst = 0.0f;
            for (size_t i = 1; i < y.size(); ++i)
                worst = std::max (worst, std::abs (y[i] - y[i - 1]));
            EXPECT_LT (worst, bound) << base_hz << " Hz from " << from;
        }
    }
}

TEST (OctaveSine, FirstValueAfterResetIsTakenAtOnce)
{
    OctaveSine osc (1.0f);
    osc.prepare (rate);
    osc.set_params (1.0f, 0.0f, 440.0f, 0.0f);
    auto y = render (osc, 24000);
    EXPECT_NEAR (test::measured_hz (y, rate), 880.0, 0.1) << "no one-second glide from 0 on the first value";

    osc.set_params (0.0f, 0.0f, 440.0f, 0.0f);   // glides over one second
    osc.reset();
    osc.set_params (0.0f, 0.0f, 440.0f, 0.0f);
    y = render (osc, 24000);
    EXPECT_NEAR (test::measured_hz (y, rate), 440.0, 0.1);
    EXPECT_NEAR (y[0], OctaveSine::sine (440.0 / rate), 1e-6f) << "reset restarts the phases";
}

TEST (OctaveSine, ParabolicSineHasPeakAndZerosWhereTheSineHasThem)
{
    struct Case { double phase; float expected; };
    // The polynomial misses its zeros by 0.0019 and peaks at 0.9975.
    const Case cases[] = { { 0.0, 0.0f }, { 0.25, 0.9975f }, { 0.5, 0.0f }, { 0.75, -0.9975f }, { 3.25, 0.9975f }, { -0.25, -0.9975f } };
    for (const auto& c : cases)
        EXPECT_NEAR (OctaveSine::sine (c.phase), c.expected, 2e-3f) << c.phase;
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (OctaveSine::sine (i / 1000.0), std::sin (2.0 * M_PI * i / 1000.0), 3e-3) << i;
}
}

namespace vexa
{
// fill() runs the phasors ahead and works out the sines four at a time while the ratio rests:
// it must give exactly what next() gives one at a time, in odd and even octaves, across a glide
// into a rest and over block lengths that are not multiples of four.
TEST (OctaveSine, FillIsBitForBitNextOneAtATime)
{
    struct Case { float first, second; };
    const Case cases[] = { { 0.3f, 0.3f }, { 1.4f, 1.4f }, { -1.6f, -1.6f }, { 0.8f, 1.3f }, { 2.5f, 0.2f } };
    for (const auto& c : cases)
    {
        OctaveSine one (0.002f), many (0.002f);
        for (auto* osc : { &one, &many })
        {
            osc->prepare (rate);
            osc->set_params (c.first, 0.0f, 523.0f, 3.0f);
        }
        juce::Random random (3);
        int differing = 0;
        for (int block = 0; block < 200; ++block)
        {
            if (block == 20)
                for (auto* osc : { &one, &many })
                    osc->set_params (c.second, 0.0f, 523.0f, 3.0f);
            const int n = 1 + random.nextInt (32);
            float filled[32];
            many.fill (filled, n);
            for (int i = 0; i < n; ++i)
                differing += one.next() != filled[i];
        }
        EXPECT_EQ (differing, 0) << c.first << " to " << c.second;
    }
}
}
