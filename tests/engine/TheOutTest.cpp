#include "engine/TheOut.h"

#include "EngineTestKit.h"
#include "blocks/catalogue/GlobalHostParams.h"
#include "fx/PeakMeter.h"
#include "fx/SimpleCompressor.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexa
{
namespace
{
constexpr double rate = 44100.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The output parameters as the host declares them, in a model the stage can look them up in.
class TheOutTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        define_host_params();
        rig = std::make_unique<test::EngineRig>();
    }

    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    // Gain in dB; the switches on or off.
    std::unique_ptr<TheOut> make_out (float gain_db, bool limiter, bool minus6)
    {
        rig->model.get_param ("master_gain")->set_value (gain_db);
        rig->set01 ("limiter_on", limiter ? 1.0f : 0.0f);
        rig->set01 ("minus_6db", minus6 ? 1.0f : 0.0f);
        auto out = std::make_unique<TheOut> (&rig->model);
        out->prepare (rate);
        return out;
    }

    // Blocks of 32 samples of a constant, all output kept.
    static std::vector<float> run (TheOut& out, float value, int samples)
    {
        std::vector<float> result (static_cast<size_t> (samples));
        StereoBuffer block (32);
        test::RealtimeGuard guard;
        for (int done = 0; done < samples; done += 32)
        {
            test::fill (block, value);
            out.process (block, 32);
            std::copy (block.left.data, block.left.data + 32, result.data() + done);
        }
        return result;
    }

    // Lets the master gain (881 steps from 0) and the stages (2205 steps from off) reach their
    // targets on silence.
    static constexpr int settle_samples = 2208;
    static void settle (TheOut& out) { run (out, 0.0f, settle_samples); }

    std::unique_ptr<test::EngineRig> rig;
};
}

TEST (TheOutSoftClip, IdentityInsideFullScaleCubicKneeToFiveThirds)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.5f, 0.5f }, { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.5f, 1.4583333f }, { -1.5f, -1.4583333f },
        { 2.0f, 5.0f / 3.0f }, { 3.0f, 5.0f / 3.0f }, { -3.0f, -5.0f / 3.0f }, { nan, 0.0f }, { inf, 5.0f / 3.0f }, { -inf, -5.0f / 3.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (TheOut::soft_clip (c.in), c.out) << c.in;
    // Continuous at the knee's ends.
    EXPECT_NEAR (TheOut::soft_clip (1.0001f), 1.0001f, 1e-6f);
    EXPECT_NEAR (TheOut::soft_clip (1.9999f), 5.0f / 3.0f, 1e-6f);
}

TEST (TheOutGain, DecibelsToFactorWithSilenceAtMinus100)
{
    struct Case { float db, factor; };
    const Case cases[] = { { 0.0f, 1.0f }, { 6.0f, 1.9952623f }, { -80.0f, 1e-4f }, { -99.9f, 1.0116e-5f }, { -100.0f, 0.0f }, { -120.0f, 0.0f } };
    for (const auto& c : cases)
    {
        if (c.factor == 0.0f)
            EXPECT_EQ (TheOut::gain_factor (c.db), 0.0f) << c.db;
        else
            EXPECT_NEAR (TheOut::gain_factor (c.db) / c.factor, 1.0f, 1e-4f) << c.db;
    }
}

TEST_F (TheOutTest, MasterGainRampsOver881StepsThenHolds)
{
    struct Case { float db, factor; };
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 6.0f, 1.9952623f } })
    {
        auto out = make_out (c.db, false, false);
        const auto y = run (*out, 0.25f, 960);
        EXPECT_NEAR (y[0], 0.25f * c.factor / 881.0f, 1e-6f) << c.db;
        EXPECT_LT (y[879], 0.25f * c.factor) << c.db;
        EXPECT_NEAR (y[880], 0.25f * c.factor, 1e-6f) << c.db;
        EXPECT_EQ (y[959], y[880]) << c.db;
    }
}

TEST_F (TheOutTest, ClipFlagCounterAndCleaning)
{
    // One sample of the block is set; "clipped" says whether the block counted as a clip.
    struct Case { float in, out; bool clipped; };
    const Case cases[] = {
        { 1.0f, 1.0f, false }, { 1.0000001f, 1.0000001f, true }, { 1.5f, 1.4583333f, true }, { -3.0f, -5.0f / 3.0f, true },
        { nan, 0.0f, false }, { inf, 5.0f / 3.0f, true }, { 1e-40f, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        auto out = make_out (0.0f, false, false);
        settle (*out);
        EXPECT_EQ (out->samples_since_clip.load(), TheOut::counter_start + settle_samples);

        StereoBuffer block (32);
        test::fill (block, 0.0f);
        block.left.data[5] = c.in;
        block.right.data[7] = c.in;
        {
            test::RealtimeGuard guard;
            out->process (block, 32);
        }
        EXPECT_FLOAT_EQ (block.left.data[5], c.out) << c.in;
        EXPECT_FLOAT_EQ (block.right.data[7], c.out) << c.in;
        EXPECT_EQ (out->samples_since_clip.load(), c.clipped ? 0 : TheOut::counter_start + settle_samples + 32) << c.in;
        EXPECT_EQ (out->get_clip_state(), c.clipped ? 2 : 0) << c.in;
        EXPECT_EQ (out->meter_l->is_clipped(), std::abs (c.out) > 1.0f) << c.in;
    }
}

TEST_F (TheOutTest, ClipStateHoldsTwoFor10000SamplesEvenWithTheLimiterThenShowsLimiting)
{
    auto out = make_out (0.0f, true, false);
    EXPECT_EQ (out->get_clip_state(), 0) << "both counters start at 100000";
    settle (*out);

    run (*out, 1.5f, 32);
    EXPECT_EQ (out->get_clip_state(), 2);
    // 312 quiet blocks are 9984 samples since the clip.
    run (*out, 0.0f, 9984);
    EXPECT_EQ (out->get_clip_state(), 2);
    run (*out, 0.0f, 32);
    EXPECT_EQ (out->get_clip_state(), 1) << "the limiter worked a block after the clip";
    run (*out, 0.0f, 10016);
    EXPECT_EQ (out->get_clip_state(), 0);

    // Below full scale the limiter's knee (from -6 dB) still reduces: limiting without clipping.
    run (*out, 0.9f, 320);
    EXPECT_GE (out->samples_since_clip.load(), TheOut::indicator_hold);
    EXPECT_EQ (out->get_clip_state(), 1);

    // The limiter off: its last reduction no longer counts.
    rig->set01 ("limiter_on", 0.0f);
    run (*out, 0.9f, 10016);
    EXPECT_EQ (out->get_clip_state(), 0);
}

TEST_F (TheOutTest, MinusSixDbSitsBeforeTheGainWithoutLimiterAndAfterTheLimiterWithIt)
{
    // Without limiter: full scale at +6 dB stays below clipping only when halved before the gain.
    auto pre = make_out (6.0f, false, true);
    settle (*pre);
    const auto y = run (*pre, 1.0f, 64);
    EXPECT_NEAR (y[63], 0.5f * 1.9952623f, 1e-5f);
    EXPECT_EQ (pre->get_clip_state(), 0);

    // With the limiter: exactly half of what the limiter alone gives, and the limiter sees the
    // full level (it reduces).
    // The two stages share the parameters: each one is settled and run in turn.
    auto limited = make_out (0.0f, true, false);
    settle (*limited);
    const auto a = run (*limited, 0.95f, 640);
    auto both = make_out (0.0f, true, true);
    settle (*both);
    const auto b = run (*both, 0.95f, 640);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_FLOAT_EQ (b[i], 0.5f * a[i]) << i;
    EXPECT_LT (a.back(), 0.95f * std::pow (10.0f, -0.2f / 20.0f) - 0.01f) << "the limiter reduced";
    EXPECT_EQ (both->get_clip_state(), 1);
}

TEST_F (TheOutTest, SwitchingTheLimiterCrossfadesTheThreeStagesOver2205Samples)
{
    auto out = make_out (0.0f, false, true);
    settle (*out);
    EXPECT_EQ (out->minus6_pre_stage.ramp.getCurrentValue(), 1.0f);

    rig->set01 ("limiter_on", 1.0f);
    run (*out, 0.25f, 32);
    EXPECT_NEAR (out->minus6_pre_stage.ramp.getCurrentValue(), 1.0f - 32.0f / 2205.0f, 1e-5f);
    EXPECT_NEAR (out->limiter_stage.ramp.getCurrentValue(), 32.0f / 2205.0f, 1e-5f);
    EXPECT_NEAR (out->minus6_post_stage.ramp.getCurrentValue(), 32.0f / 2205.0f, 1e-5f);

    run (*out, 0.25f, 2176);   // 2208 samples since the switch
    for (auto* stage : { &out->minus6_pre_stage, &out->limiter_stage, &out->minus6_post_stage })
        EXPECT_FALSE (stage->ramp.isSmoothing());
    EXPECT_EQ (out->minus6_pre_stage.ramp.getCurrentValue(), 0.0f);
    EXPECT_EQ (out->limiter_stage.ramp.getCurrentValue(), 1.0f);
    EXPECT_EQ (out->minus6_post_stage.ramp.getCurrentValue(), 1.0f);
}
}
