#include "blocks/catalogue/FxBlocks.h"

#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "core/Playhead.h"
#include "params/PluginParam.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vexa
{
namespace
{
using test::first_of;

constexpr double rate = 48000.0;

// The effects chain's blocks, initialised at 48 kHz with their engines acquired, as placing them
// in a running chain leaves them.
class FxBlocksTest : public test::CatalogueRig
{
protected:
    FxBlocksTest()
    {
        fx = build (*defs.fx_chain, nullptr);
        for (auto& block : fx)
        {
            block->_init();
            block->set_sample_rate (rate);
        }
    }

    template <typename B>
    B& placed()
    {
        auto* block = first_of<B> (fx);
        block->acquire_engine();
        return *block;
    }

    VoiceBlock& placed_of_type (const juce::String& type_id)
    {
        for (auto& b : fx)
            if (b->type_id == type_id)
            {
                b->acquire_engine();
                return *b;
            }
        ADD_FAILURE() << "no " << type_id;
        return *fx.front();
    }

    // A block parameter by its declared id, set in its own units.
    static void set (VoiceBlock& block, const juce::String& id, float value)
    {
        for (const auto& p : block.params)
            if (p != nullptr && p->description.id.endsWith ("_" + id))
            {
                p->set_value (value);
                return;
            }
        ADD_FAILURE() << block.type_id << " has no " << id;
    }

    // One 32-sample sub-block of a 220 Hz sine (left) and a 330 Hz one (right) from sample start.
    static void fill (StereoBuffer& buffer, int start)
    {
        for (int i = 0; i < 32; ++i)
        {
            const double t = (double) (start + i) / rate;
            buffer.left.data[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
            buffer.right.data[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t);
        }
    }

    static void run (VoiceBlock& block, int sub_blocks)
    {
        StereoBuffer buffer (32);
        for (int b = 0; b < sub_blocks; ++b)
        {
            fill (buffer, b * 32);
            block.process (buffer, 32);
        }
    }

    std::vector<std::shared_ptr<VoiceBlock>> fx;
};
}

// Every effect block of the effects chain, placed, with its Wet up: one second of signal runs
// through the block and its engine without allocating or locking (a reset in the middle
// included), comes out finite, and is changed by the engines that are built.
TEST_F (FxBlocksTest, EveryEffectBlockRunsItsEngineInsideTheRealtimeGuard)
{
    struct Case
    {
        const char* type_id;
        bool changes_the_signal;
    };
    const Case cases[] = {
        { "ReverbFx", true },  { "ChorusFx", true },  { "PhaserFx", true },  { "GrainFx", true },
        { "DelayFx", true },   { "Loophole", true },  { "Diffuser", true },  { "J60Chorus", true },
        { "OttBlock", true },  { "ShimmerFx", true }, { "CloudsFx", true },
    };
    for (const auto& c : cases)
    {
        auto& block = placed_of_type (c.type_id);
        set (block, "Wet", 1.0f);
        if (juce::String (c.type_id) == "OttBlock")
            set (block, "band2", 1.0f);

        StereoBuffer buffer (32), input (32);
        float largest_change = 0.0f;
        bool finite = true;
        {
            test::RealtimeGuard guard;
            for (int b = 0; b < 1500; ++b)
            {
                if (b == 700)
                    block.reset();
                fill (buffer, b * 32);
                fill (input, b * 32);
                block.process (buffer, 32);
                // The holder's output gain rises from 0 over its first 10 ms.
                for (int i = 0; i < 32 && b >= 20; ++i)
                {
                    finite = finite && std::isfinite (buffer.left.data[i]) && std::isfinite (buffer.right.data[i]);
                    largest_change = std::max ({ largest_change, std::abs (buffer.left.data[i] - input.left.data[i]),
                                                 std::abs (buffer.right.data[i] - input.right.data[i]) });
                }
            }
        }
        EXPECT_TRUE (finite) << c.type_id;
        if (c.changes_the_signal)
            EXPECT_GT (largest_change, 0.05f) << c.type_id;
        else
            EXPECT_LT (largest_change, 1.0e-6f) << c.type_id;
    }
}

// The parameters reach the engine's inputs before the engine runs.
TEST_F (FxBlocksTest, ParametersReachTheHolderEngines)
{
    auto& chorus = placed<FxChorusBlock>();
    set (chorus, "Rate", 0.7f);
    set (chorus, "Depth", 0.2f);
    set (chorus, "Feedback", 0.1f);
    set (chorus, "Thick", 0.9f);
    run (chorus, 1);
    const auto* lines = static_cast<Chorus*> (chorus.holder->get_engine().get());
    EXPECT_FLOAT_EQ (lines->rate, 0.7f);
    EXPECT_FLOAT_EQ (lines->depth, 0.2f);
    EXPECT_FLOAT_EQ (lines->feedback, 0.1f);
    EXPECT_FLOAT_EQ (lines->thick, 0.9f);

    auto& reverb = placed<FxReverbBlock>();
    set (reverb, "Width", 0.1f);
    set (reverb, "Damp", 0.2f);
    set (reverb, "Size", 0.9f);
    set (reverb, "Wet", 0.25f);
    run (reverb, 1);
    const auto* room = static_cast<SimpleReverb*> (reverb.holder->get_engine().get());
    EXPECT_FLOAT_EQ (room->width, 0.1f);
    EXPECT_FLOAT_EQ (room->damping, 0.2f);
    EXPECT_FLOAT_EQ (room->size, 0.9f);
    EXPECT_FLOAT_EQ (reverb.holder->get_params()->mix, 0.25f);
    EXPECT_EQ (reverb.holder->get_params()->on, 1.0f);

    auto& phaser = placed<FxPhaserBlock>();
    set (phaser, "Rate", 2.0f);
    set (phaser, "Feedback", -0.5f);
    set (phaser, "Freq", 1000.0f);
    run (phaser, 1);
    const auto* sweep = static_cast<Phaser*> (phaser.holder->get_engine().get());
    EXPECT_NEAR (sweep->rate, 2.0f, 1.0e-3f);
    EXPECT_NEAR (sweep->feedback, -0.5f, 1.0e-4f);
    EXPECT_NEAR (sweep->centre_hz, 1000.0f, 0.5f);

    auto& clouds = placed<FxCloudsBlock>();
    set (clouds, "Size", 0.9f);
    set (clouds, "Space", 0.1f);
    set (clouds, "Early", 0.2f);
    set (clouds, "Lush", 0.3f);
    run (clouds, 1);
    const auto* cloud = static_cast<CloudsReverb*> (clouds.holder.get()->get_engine().get());
    EXPECT_FLOAT_EQ (cloud->size, 0.9f);
    EXPECT_FLOAT_EQ (cloud->space, 0.1f);
    EXPECT_FLOAT_EQ (cloud->early, 0.2f);
    EXPECT_FLOAT_EQ (cloud->lush, 0.3f);

    // Silence skipping and flushing: 2 s of tail at the holder's rate.
    for (const FxHolder* h : { chorus.holder.get(), reverb.holder.get(), phaser.holder.get(), clouds.holder.get().get() })
    {
        EXPECT_TRUE (h->get_params()->skip_silence);
        EXPECT_EQ (h->get_params()->tail_samples, 96000);
        EXPECT_TRUE (h->get_params()->flush_small);
        EXPECT_EQ (h->get_params()->flush_threshold, 1.0e-7f);
    }
}

TEST_F (FxBlocksTest, ShimmerDarkLowersTheFeedbackLowPassAndTheEngineRunsAnEighthDown)
{
    auto& shimmer = placed<FxShimmerBlock>();
    set (shimmer, "Size", 0.8f);
    set (shimmer, "Shift", 7.0f);
    for (const auto& [dark, cutoff] : { std::pair { 0.0f, 20000.0f }, { 19900.0f, 100.0f }, { 10000.0f, 10000.0f } })
    {
        set (shimmer, "Dark", dark);
        run (shimmer, 1);
        EXPECT_NEAR (shimmer.engine.get()->cutoff, cutoff, 0.05f) << dark;
    }
    EXPECT_FLOAT_EQ (shimmer.engine.get()->size, 0.8f);
    EXPECT_NEAR (shimmer.engine.get()->shift, 7.0f, 1.0e-4f);

    // The holder flushes wet values below 1e-7 at the engine's level: a signal of 4e-7 is 5e-8
    // there, so fully wet it is flushed to silence.
    set (shimmer, "Wet", 1.0f);
    StereoBuffer buffer (32);
    for (int b = 0; b < 100; ++b)
    {
        for (int i = 0; i < 32; ++i)
            buffer.left.data[i] = buffer.right.data[i] = 4.0e-7f;
        shimmer.process (buffer, 32);
    }
    EXPECT_EQ (buffer.left.data[31], 0.0f);
    // At a level the engine keeps, its loop comes through once the pitch shifter's window has
    // passed.
    float loudest = 0.0f;
    for (int b = 0; b < 400; ++b)
    {
        for (int i = 0; i < 32; ++i)
            buffer.left.data[i] = buffer.right.data[i] = 0.25f * std::sin (0.05f * (float) (b * 32 + i));
        shimmer.process (buffer, 32);
        for (int i = 0; i < 32 && b >= 300; ++i)
            loudest = std::max (loudest, std::abs (buffer.left.data[i]));
    }
    EXPECT_GT (loudest, 0.01f);
}

TEST_F (FxBlocksTest, GrainsMapTheirDialsToTheGrainEngine)
{
    struct Case
    {
        float glitter, calm, jit, detune;
        float pitch, chance, density, grains_per_second, spread;
    };
    const Case cases[] = {
        // An octave down or up beyond +-1, the rest the chance of a jump back.
        { -1.5f, 0.5f, 0.5f, 0.1f, -12.0f, 0.5f, 7.0f, 7.0f / 1.145f, 0.375f },
        { 1.5f, 0.5f, 0.5f, 0.1f, 12.0f, -0.5f, 7.0f, 7.0f / 1.145f, 0.375f },
        { 0.5f, 0.5f, 0.5f, 0.1f, 0.0f, 0.5f, 7.0f, 7.0f / 1.145f, 0.375f },
        { -2.0f, 0.5f, 0.5f, 0.1f, -12.0f, 0.0f, 7.0f, 7.0f / 1.145f, 0.375f },
        // Calm 0: two overlapping grains of 20 ms; Calm 1: twelve of 9.02 s.
        { 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0f, 100.0f, 3.0f },
        { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 12.0f, 12.0f / 9.02f, 0.0f },
    };
    auto& grains = placed<FxGrainsBlock>();
    for (const auto& c : cases)
    {
        set (grains, "Glitter", c.glitter);
        set (grains, "Calm", c.calm);
        set (grains, "Jit", c.jit);
        set (grains, "Detune", c.detune);
        run (grains, 1);
        const auto& g = *grains.engine.get()->impl;
        const auto trace = juce::String (c.glitter) + " " + juce::String (c.calm);
        EXPECT_NEAR (g.pitch, c.pitch, 1.0e-4f) << trace;
        EXPECT_NEAR (g.octave_chance, c.chance, 1.0e-4f) << trace;
        EXPECT_NEAR (g.density, c.density, 1.0e-4f) << trace;
        EXPECT_NEAR (g.rate, c.grains_per_second, 1.0e-3f) << trace;
        EXPECT_NEAR (g.spread, c.spread, 1.0e-4f) << trace;
        EXPECT_NEAR (g.detune, c.detune, 1.0e-4f) << trace;
        EXPECT_EQ (g.stereo, 1.0f) << trace;
        EXPECT_EQ (g.offset_seconds, 0.0f) << trace;
    }
}

TEST_F (FxBlocksTest, DelayTimeFollowsRateAndTempoWithinItsLimits)
{
    struct Case
    {
        float rate_steps, bpm;
        bool sync;
        double host_bpm;
        float expected_ms;
    };
    const Case cases[] = {
        { 4.0f, 120.0f, false, 90.0, 500.0f },     // a quarter note
        { 0.25f, 20.0f, false, 90.0, 5000.0f },    // 48 s, held at the longest
        { 48.0f, 400.0f, false, 90.0, 12.5f },     // above the shortest
        { 4.0f, 120.0f, true, 60.0, 1000.0f },     // the host's tempo, not the block's
        { 4.0f, 120.0f, true, 0.0, 5000.0f },      // a host tempo of 0
    };
    auto& delay = placed<FxDelayBlock>();
    const auto playhead = model.get_playhead();
    ASSERT_NE (playhead, nullptr);
    for (const auto& c : cases)
    {
        set (delay, "Rate", c.rate_steps);
        set (delay, "Bpm", c.bpm);
        set (delay, "Sync", c.sync ? 1.0f : 0.0f);
        playhead->bpm.store (c.host_bpm);
        run (delay, 1);
        EXPECT_NEAR (delay.engine->time_ms, c.expected_ms, 0.01f) << c.rate_steps << " at " << c.bpm;
    }

    for (const auto& [low, cut] : { std::pair { 1000.0f, 20.0f }, { 20.0f, 1000.0f } })
    {
        set (delay, "Low", low);
        run (delay, 1);
        EXPECT_NEAR (delay.engine->low_cut_hz, cut, 0.01f) << low;
    }

    set (delay, "High", 3000.0f);
    set (delay, "Feedback", 0.6f);
    set (delay, "PingPong", 1.0f);
    run (delay, 1);
    EXPECT_NEAR (delay.engine->high_cut_hz, 3000.0f, 0.5f);
    EXPECT_FLOAT_EQ (delay.engine->feedback, 0.6f);
    EXPECT_EQ (delay.engine->ping_pong, 1.0f);
    EXPECT_EQ (delay.engine->ping_pong_sym, 0.0f);
    // Its holder skips the engine only after 6 s of silence.
    EXPECT_EQ (delay.holder->get_params()->tail_samples, 6 * 48000);

    // The tempo object names the period for the editor.
    set (delay, "Sync", 0.0f);
    set (delay, "Rate", 4.0f);
    set (delay, "Bpm", 120.0f);
    EXPECT_EQ (delay.bpm_sync->get_period_text(), "500 ms = 2.0 hz");
}

TEST_F (FxBlocksTest, DelayAddedByTheUserStartsWithBalancedPingPong)
{
    auto* delay = first_of<FxDelayBlock> (fx);
    auto symmetry = delay->get_extra_param (2);
    ASSERT_NE (symmetry, nullptr);
    // As restored from a preset: the stored value stands.
    EXPECT_EQ (delay->get_choice (2), 0);

    delay->on_added_by_user();
    EXPECT_EQ (delay->get_choice (2), 1);
    EXPECT_EQ (symmetry->get_value01(), 1.0f);
}

TEST_F (FxBlocksTest, LooperDensityChoosesLoopLengthAndGap)
{
    struct Case
    {
        float dense, length_ms, gap_ms;
    };
    const Case cases[] = { { 0.0f, 100.0f, 7500.0f }, { 1.0f, 946.0f, 638.0f }, { 0.5f, 523.0f, 4069.0f } };
    auto& looper = placed<FxLoophole>();
    set (looper, "Reverse", 1.0f);
    for (const auto& c : cases)
    {
        set (looper, "Dense", c.dense);
        run (looper, 1);
        EXPECT_NEAR (looper.engine.get()->last_length_ms, c.length_ms, 0.01f) << c.dense;
        EXPECT_NEAR (looper.engine.get()->last_gap_ms, c.gap_ms, 0.01f) << c.dense;
    }
    EXPECT_TRUE (looper.engine.get()->slots_left.front().reverse);
}

namespace
{
// Records the thread its reset ran on.
struct ThreadNotingEngine : IFx
{
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    void prepare (double) override {}
    void reset() noexcept override
    {
        ++resets;
        reset_thread = std::this_thread::get_id();
    }

    int resets = 0;
    std::thread::id reset_thread;
};
}

// The panic asks from the message thread while the audio thread may be running the engine: the
// request only raises a flag, and the next process carries it out on the audio thread.
TEST_F (FxBlocksTest, AResetFromAnotherThreadIsCarriedOutByTheNextProcess)
{
    auto& reverb = placed<FxReverbBlock>();
    auto engine = std::make_shared<ThreadNotingEngine>();
    reverb.holder = std::make_shared<FxHolder> (engine);
    reverb.holder->prepare (rate);

    std::thread ([&] { reverb.reset(); }).join();
    EXPECT_EQ (engine->resets, 0);
    run (reverb, 1);
    EXPECT_EQ (engine->resets, 1);
    EXPECT_EQ (engine->reset_thread, std::this_thread::get_id());

    // The looper clears its loops only at its next process: until then what it recorded stays.
    auto& looper = placed<FxLoophole>();
    set (looper, "Wet", 1.0f);
    run (looper, 200);
    auto recorded = [&]
    {
        float sum = 0.0f;
        for (auto& slot : looper.engine.get()->slots_left)
            for (float v : slot.ring.data)
                sum += std::abs (v);
        return sum;
    };
    ASSERT_GT (recorded(), 0.0f);
    std::thread ([&] { looper.reset(); }).join();
    EXPECT_GT (recorded(), 0.0f);
    StereoBuffer silence (32);
    looper.process (silence, 32);
    EXPECT_EQ (recorded(), 0.0f);
}
}
