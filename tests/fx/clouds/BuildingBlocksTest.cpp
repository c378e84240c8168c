#include "fx/clouds/AllpassDiffuser.h"
#include "fx/clouds/DelayLine.h"
#include "fx/clouds/FastSin.h"
#include "fx/clouds/ModulatedAllpass.h"
#include "fx/clouds/ModulatedDelay.h"
#include "fx/clouds/MultitapDiffuser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa::CloudsFX
{
namespace
{
std::vector<double> impulse (int n)
{
    std::vector<double> x ((size_t) n, 0.0);
    x[0] = 1.0;
    return x;
}
}

// A fixed stage answers an impulse with -g at once and 1 - g^2 after its delay; the modulated
// form with no depth gives the same response.
TEST (CloudsModulatedAllpass, ImpulseResponseOfTheAllpass)
{
    FastSin::init();
    for (const bool modulated : { false, true })
    {
        ModulatedAllpass stage (44100);
        stage.sample_delay = 30;
        stage.feedback = 0.5;
        stage.modulated = modulated;
        stage.update();
        const auto x = impulse (64);
        if (modulated)
            stage.process_modulated (x.data(), 64);
        else
            stage.process_fixed (x.data(), 64);
        EXPECT_EQ (stage.output[0], -0.5) << modulated;
        EXPECT_EQ (stage.output[30], 1.0 - 0.25) << modulated;
        EXPECT_EQ (stage.output[29], 0.0) << modulated;
        EXPECT_EQ (stage.output[60], 0.5 * 0.75) << modulated;
    }
    EXPECT_EQ (ModulatedAllpass (44100).output_size, 6615);
}

// A swing as deep as the delay is cut to one sample less, and stays cut.
TEST (CloudsModulatedAllpass, DepthLimitedBelowTheDelay)
{
    FastSin::init();
    ModulatedAllpass stage (44100);
    stage.sample_delay = 40;
    stage.mod_amount = 55.0;
    stage.update();
    EXPECT_EQ (stage.mod_amount, 39.0);
    stage.update();
    EXPECT_EQ (stage.mod_amount, 39.0);
}

TEST (CloudsMultitapDiffuser, TapCountsAndGains)
{
    struct Case
    {
        int count;
        double length;
        double gain;
        double expected_length;
        double expected_first_gain;
    };
    const Case cases[] = {
        // One tap: the direct signal at 1 - gain.
        { 1, 100.0, 0.25, 100.0, 0.75 },
        { 1, 100.0, 1.0, 100.0, 0.0 },
        // A span shorter than the taps is raised to their count.
        { 20, 3.0, 0.5, 20.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        MultitapDiffuser taps (44100);
        taps.count = c.count;
        taps.length = c.length;
        taps.gain = c.gain;
        taps.update();
        EXPECT_EQ (taps.length, c.expected_length) << c.count;
        EXPECT_EQ (taps.gains[0], c.expected_first_gain) << c.count;
        ASSERT_EQ (taps.positions.size(), (size_t) c.count);
        for (size_t j = 1; j < taps.positions.size(); ++j)
            EXPECT_GE (taps.positions[j], taps.positions[j - 1]) << c.count;
    }
    MultitapDiffuser one (44100);
    one.gain = 0.25;
    one.update();
    const std::vector<double> x { 1.0, -2.0, 0.5 };
    one.process (x.data(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (one.output[(size_t) i], 0.75 * x[(size_t) i]);

    // Fifty taps halve every tap but the first; forty-nine do not.
    MultitapDiffuser fifty (44100), forty_nine (44100);
    for (auto* taps : { &fifty, &forty_nine })
    {
        taps->seed = 1150000000;
        taps->decay = 0.0;
        taps->gain = 1.0;
        taps->length = 15434.0;
    }
    fifty.count = 50;
    forty_nine.count = 49;
    fifty.update_seeds();
    forty_nine.update_seeds();
    EXPECT_NEAR (fifty.gains[1], 0.5 * (2.0 * fifty.seeds[51] - 1.0), 1e-15);
    EXPECT_NEAR (forty_nine.gains[1], 2.0 * forty_nine.seeds[50] - 1.0, 1e-15);
}

TEST (CloudsModulatedDelay, DelaysByItsLengthAndPassesAtZero)
{
    FastSin::init();
    for (const int delay : { 0, 1, 100 })
    {
        ModulatedDelay line (44100);
        line.sample_delay = delay;
        line.update();
        const auto x = impulse (128);
        line.process (x.data(), 128);
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ (line.output[(size_t) i], i == delay ? 1.0 : 0.0) << delay << " at " << i;
    }
}

// A line's loop returns what left its delay 8192 samples later, DC-blocked and times -feedback,
// whatever the block lengths.
TEST (CloudsDelayLine, FeedbackReturnsOneRingLater)
{
    FastSin::init();
    for (const int block : { 32, 7, 4096 })
    {
        DelayLine line (44100);
        line.delay.sample_delay = 10;
        line.delay.update();
        line.diffuser.stage_count = 1;
        line.diffuser.stages[0]->sample_delay = 1;
        line.diffuser.stages[0]->feedback = 0.0;
        line.feedback = 0.5;
        std::vector<double> input (20000, 0.0), tap (20000, 0.0);
        input[0] = 1.0;
        for (int start = 0; start < 20000; start += block)
        {
            const int n = std::min (block, 20000 - start);
            line.process (input.data() + start, n);
            std::copy (line.get_tap(), line.get_tap() + n, tap.begin() + start);
        }
        // The tap is the diffuser's output, between diffuser and delay: the impulse one sample
        // late, and once more after the diffuser, the delay of 10 and the ring of 8192.
        constexpr int returned = 1 + 10 + 8192 + 1;
        EXPECT_EQ (tap[1], 1.0) << block;
        EXPECT_EQ (tap[returned], -0.5) << block;
        for (int i = 2; i < returned; ++i)
            ASSERT_EQ (tap[(size_t) i], 0.0) << block << " at " << i;
    }
}
}
