#include "fx/FxHolder.h"

#include "core/ReleasePool.h"
#include "params/PluginParam.h"
#include "processor/TestProcessor.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexa
{
namespace
{
// Writes in x wet_gain + wet_offset and counts its calls by the sub-block they came in.
struct MockEngine : IFx
{
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        distinct_buffers = distinct_buffers && &in != &out;
        ++process_calls;
        last_run_block = block;
        for (int i = 0; i < n; ++i)
        {
            out.left.data[i] = in.left.data[i] * wet_gain + wet_offset;
            out.right.data[i] = in.right.data[i] * wet_gain - wet_offset;
        }
    }
    void prepare (double) override { ++prepare_calls; }
    void reset() noexcept override
    {
        ++reset_calls;
        last_reset_block = block;
    }

    float wet_gain = 1.0f, wet_offset = 0.0f;
    int process_calls = 0, prepare_calls = 0, reset_calls = 0;
    int block = 0, last_run_block = -1, last_reset_block = -1;
    bool distinct_buffers = true;
};

struct Rig
{
    explicit Rig (double rate = 44100.0)
    {
        holder.prepare (rate);
    }

    // One 32-sample sub-block of constant input, in place; returns the left output.
    std::vector<float> block (float value, int n = 32)
    {
        StereoBuffer io (32);
        for (int i = 0; i < n; ++i)
            io.left.data[i] = io.right.data[i] = value;
        {
            vexa::test::RealtimeGuard guard;
            holder.process_in_place (io, n);
        }
        ++engine->block;
        return { io.left.data, io.left.data + n };
    }

    FxHolder::HolderParams& params() { return *holder.get_params(); }

    std::shared_ptr<MockEngine> engine = std::make_shared<MockEngine>();
    FxHolder holder { engine };
};

int ramp_steps (FxHolder::HolderParams::Ramp ramp)
{
    ramp.setTargetValue (ramp.getTargetValue() + 1.0f);
    int steps = 0;
    while (ramp.isSmoothing())
    {
        ramp.getNextValue();
        ++steps;
    }
    return steps;
}
}

TEST (FxHolder, RampLengthsFollowTheSampleRateAndPrepareRunsOncePerRate)
{
    struct Case { double rate; int on_steps, short_steps; };
    for (const Case c : { Case { 44100.0, 44100, 440 }, Case { 48000.0, 48000, 479 } })
    {
        Rig rig (c.rate);
        EXPECT_EQ (ramp_steps (rig.params().on_ramp), c.on_steps) << c.rate;
        EXPECT_EQ (ramp_steps (rig.params().gain_ramp), c.short_steps) << c.rate;
        EXPECT_EQ (ramp_steps (rig.params().mix_ramp), c.short_steps) << c.rate;

        rig.holder.prepare (c.rate);
        EXPECT_EQ (rig.engine->prepare_calls, 1);
        rig.holder.prepare (96000.0);
        EXPECT_EQ (rig.engine->prepare_calls, 2);
    }
}

TEST (FxHolder, DryMixAtUnityGainIsBitExactOnceTheFadeInHasEnded)
{
    Rig rig;
    rig.engine->wet_gain = -3.0f;
    rig.engine->wet_offset = 0.25f;
    rig.params().mix = 0.0f;

    // The gain ramp starts at 0 after the first prepare: 440 samples of fade-in.
    const auto first = rig.block (0.5f);
    EXPECT_FLOAT_EQ (first[0], 0.5f / 440.0f);
    EXPECT_FLOAT_EQ (first[31], 0.5f * 32.0f / 440.0f);
    for (int b = 1; b < 14; ++b)
        rig.block (0.5f);

    for (float x : { 0.123456789f, -1e-30f, 7.0f })
        for (float y : rig.block (x))
            ASSERT_EQ (y, x);

    // A later prepare at another rate keeps the settled gain.
    rig.holder.prepare (48000.0);
    EXPECT_EQ (rig.block (0.3f)[0], 0.3f);
}

TEST (FxHolder, WetMixGainAndTheMinus100dBFloor)
{
    struct Case { float gain_db, mix, expected; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },      // wet only: in x 2
        { 0.0f, 0.5f, 0.75f },
        { 6.0f, 0.0f, 0.5f * 1.9952623f },
        { -100.0f, 0.0f, 0.0f },
        { -120.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.engine->wet_gain = 2.0f;
        rig.params().gain_db = c.gain_db;
        rig.params().mix = c.mix;
        for (int b = 0; b < 20; ++b)
            rig.block (0.5f);
        const auto out = rig.block (0.5f);
        EXPECT_NEAR (out[31], c.expected, 1e-6f) << c.gain_db << " dB, mix " << c.mix;
        if (c.expected == 0.0f)
        {
            EXPECT_EQ (out[31], 0.0f);
        }
    }
}

TEST (FxHolder, TailTimesInSamples)
{
    struct Case { double rate, seconds; std::int32_t samples; };
    for (const Case c : { Case { 44100.0, 2.0, 88200 }, Case { 44100.0, 6.0, 264600 }, Case { 48000.0, 2.0, 96000 } })
    {
        Rig rig (c.rate);
        rig.holder.set_tail (c.seconds);
        EXPECT_TRUE (rig.params().skip_silence);
        EXPECT_EQ (rig.params().tail_samples, c.samples) << c.seconds << " s at " << c.rate;
    }

    // Set before the first prepare, the tail is recomputed by it.
    auto engine = std::make_shared<MockEngine>();
    FxHolder holder (engine);
    holder.set_tail (2.0);
    EXPECT_LT (holder.get_params()->tail_samples, 0);
    holder.prepare (44100.0);
    EXPECT_EQ (holder.get_params()->tail_samples, 88200);
}

TEST (FxHolder, SilentEngineIsSkippedAndResetOnceInTheSameSubBlock)
{
    Rig rig;
    rig.holder.set_tail (2.0);
    rig.params().mix = 1.0f;

    rig.block (0.5f); // block 0: signal in and out
    ASSERT_EQ (rig.params().input_silent_samples, 0);

    // Block k of silence counts 32 k input samples; the output count lags by one block, so the
    // first block with both counts at 88200 or more is k = 2758.
    for (int k = 1; k <= 2757; ++k)
        rig.block (0.0f);
    EXPECT_EQ (rig.engine->last_run_block, 2757);
    EXPECT_EQ (rig.engine->reset_calls, 0);

    rig.block (0.0f);
    EXPECT_EQ (rig.engine->last_run_block, 2757);
    EXPECT_EQ (rig.engine->reset_calls, 1);
    EXPECT_EQ (rig.engine->last_reset_block, 2758);

    for (int k = 0; k < 100; ++k)
        rig.block (0.0f);
    EXPECT_EQ (rig.engine->process_calls, 2758);
    EXPECT_EQ (rig.engine->reset_calls, 1);

    // Signal wakes it at once.
    rig.block (0.25f);
    EXPECT_EQ (rig.engine->process_calls, 2759);
    EXPECT_TRUE (rig.engine->distinct_buffers);
}

TEST (FxHolder, NegativeZeroIsSilentAndNaNIsSignal)
{
    Rig rig;
    rig.holder.set_tail (2.0);
    rig.block (1.0f);
    rig.block (-0.0f);
    rig.block (-0.0f);
    EXPECT_EQ (rig.params().input_silent_samples, 64);
    EXPECT_EQ (rig.params().output_silent_samples, 64);

    StereoBuffer io (32);
    io.right.data[17] = std::numeric_limits<float>::quiet_NaN();
    {
        vexa::test::RealtimeGuard guard;
        rig.holder.process_in_place (io, 32);
    }
    EXPECT_EQ (rig.params().input_silent_samples, 0);
    EXPECT_EQ (rig.params().output_silent_samples, 0);
}

TEST (FxHolder, FlushSetsTinyWetSamplesToZero)
{
    Rig rig;
    rig.holder.set_tail (10.0); // longer than the initial counts, so the engine keeps running
    rig.holder.set_flush_threshold (1e-7f);
    rig.engine->wet_offset = 5e-8f; // left +5e-8, right -5e-8: both flushed
    rig.block (0.0f);
    const auto& wet = *rig.holder.get_wet();
    EXPECT_EQ (wet.left.data[0], 0.0f);
    EXPECT_EQ (wet.right.data[0], 0.0f);
    EXPECT_EQ (rig.params().output_silent_samples, 100032);

    rig.engine->wet_offset = 2e-7f;
    rig.block (0.0f);
    EXPECT_EQ (wet.left.data[0], 2e-7f);
    EXPECT_EQ (rig.params().output_silent_samples, 0);
}

TEST (FxHolder, SwitchingOffFadesForASecondThenResetsTheEngineOnce)
{
    Rig rig;
    rig.params().mix = 1.0f;
    for (int b = 0; b < 3; ++b)
        rig.block (0.5f);

    rig.params().on = 0.0f;
    rig.engine->block = 1; // number the sub-blocks after the switch from 1
    for (int b = 1; b <= 1400; ++b)
        rig.block (0.5f);

    // 33 fade steps per sub-block: 12 steps are left for the 1337th.
    EXPECT_EQ (rig.engine->last_run_block, 1337);
    EXPECT_EQ (rig.engine->reset_calls, 1);
    EXPECT_EQ (rig.engine->last_reset_block, 1338);

    // Fully off: only the gain acts on the dry signal, and the counters stand still.
    rig.holder.set_tail (2.0);
    const auto counts = rig.params().input_silent_samples;
    for (float y : rig.block (0.5f))
        ASSERT_EQ (y, 0.5f);
    EXPECT_EQ (rig.params().input_silent_samples, counts);

    // Switching on again fades in over a second from the current value.
    rig.params().on = 1.0f;
    rig.block (1.0f);
    EXPECT_EQ (rig.engine->last_run_block, rig.engine->block - 1);
    EXPECT_NEAR (rig.params().on_ramp.getCurrentValue(), 33.0f / 44100.0f, 1e-7f);
}

TEST (FxHolder, RequestedResetIsServedAtTheNextProcessEvenWithoutSamples)
{
    Rig rig;
    rig.holder.set_tail (2.0);
    rig.block (1.0f);
    rig.block (0.0f);
    ASSERT_EQ (rig.params().input_silent_samples, 32);

    rig.holder.request_reset();
    EXPECT_EQ (rig.engine->reset_calls, 0);
    rig.block (0.0f, 0);
    EXPECT_EQ (rig.engine->reset_calls, 1);
    EXPECT_EQ (rig.params().input_silent_samples, 0);
    EXPECT_EQ (rig.params().output_silent_samples, 32) << "n = 0 changes nothing else";

    // While switched off the fade stays at 0 and the engine is still reset once more.
    rig.params().on = 0.0f;
    rig.holder.request_reset();
    rig.block (1.0f);
    EXPECT_EQ (rig.engine->reset_calls, 2);
    EXPECT_EQ (rig.params().on_ramp.getCurrentValue(), 0.0f);
    EXPECT_FALSE (rig.params().on_ramp.isSmoothing());
    const int runs = rig.engine->process_calls;
    rig.block (1.0f);
    EXPECT_EQ (rig.engine->process_calls, runs);
    EXPECT_EQ (rig.engine->reset_calls, 2);
}

TEST (FxHolder, LongBlocksAreTakenInScratchSizedPieces)
{
    Rig rig;
    rig.params().mix = 1.0f;
    rig.engine->wet_gain = 0.5f;
    for (int b = 0; b < 20; ++b)
        rig.block (1.0f);

    StereoBuffer io (100);
    for (int i = 0; i < 100; ++i)
        io.left.data[i] = io.right.data[i] = 1.0f;
    const int calls = rig.engine->process_calls;
    {
        vexa::test::RealtimeGuard guard;
        rig.holder.process_in_place (io, 100);
    }
    EXPECT_EQ (rig.engine->process_calls, calls + 4);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (io.left.data[i], 0.5f) << i;
}

class FxHolderConnections : public ::testing::Test
{
protected:
    juce::SharedResourcePointer<ReleasePool> pool;
};

TEST_F (FxHolderConnections, ParametersReachTheirTargetsInInsertionOrder)
{
    test::OneHostParameter mix_host (ParamDecl ("fxh_mix", "", "").with_range (0, 1));
    test::OneHostParameter other_host (ParamDecl ("fxh_other", "", "").with_range (0, 10));
    auto mix = std::make_shared<PluginParam> (*mix_host.parameter, -1, 24);
    auto other = std::make_shared<PluginParam> (*other_host.parameter, -1, 24);
    mix->set_value (0.25f);
    other->set_value (4.0f);

    Rig rig;
    float engine_field = -1.0f;
    auto& connections = *rig.holder.get_connections();
    connections.add_connection (&rig.params().mix, mix);
    connections.add_connection (&engine_field, mix);
    connections.add_connection (&engine_field, other); // later connections win
    connections.add_connection (nullptr, other);
    connections.add_connection (&engine_field, nullptr);
    EXPECT_EQ (connections.size(), 3);
    EXPECT_EQ (other.use_count(), 2) << "the dropped connection keeps no reference";

    rig.block (0.0f, 0);
    EXPECT_EQ (rig.params().mix, 0.25f);
    EXPECT_EQ (engine_field, 4.0f);

    other->set_value (6.0f);
    rig.block (0.0f);
    EXPECT_EQ (engine_field, 6.0f);
}
}
