/*
 * Checks how effect blocks own their DSP engines. The fixture builds the effects chain with no
 * voice and runs `_init` on every block, leaving them made but not placed. Shimmer, clouds, grains
 * and looper hold an engine only between `acquire_engine` and `release_engine`, and an old engine
 * is freed by the release pool's timer. Reverb, chorus, phaser and delay have engines from `_init`
 * on. `placed_only_types` pairs each heavy type with a finder and an engine probe, so that one
 * loop checks them all; a second fixture repeats the lifecycle through a live chain's
 * `insert_block` and `remove_block_at`.
 */
#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/FxBlocks.h"
#include "engine/BlockChain.h"
#include "engine/EngineTestKit.h"
#include "params/PluginParam.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
using test::first_of;

class EffectBlocksTest : public test::CatalogueRig
{
protected:
    // `_init` runs here, but no engine is acquired and no sample rate is set, so each test starts
    // from the unplaced state.
    EffectBlocksTest()
    {
        fx = build (*defs.fx_chain, nullptr);
        for (auto& block : fx)
            block->_init();
    }

    // `expect_unchanged` recomputes these same formulas and compares exactly, so the two must stay
    // identical. The right channel is halved so the channels differ.
    static void fill (StereoBuffer& buffer)
    {
        for (int i = 0; i < 32; ++i)
        {
            buffer.left.data[i] = std::sin ((float) i * 0.3f);
            buffer.right.data[i] = std::cos ((float) i * 0.2f) * 0.5f;
        }
    }

    // An ASSERT failure returns only from this helper, and the caller goes on; `what` names the
    // block in the message.
    static void expect_unchanged (const StereoBuffer& buffer, const juce::String& what)
    {
        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ (buffer.left.data[i], std::sin ((float) i * 0.3f)) << what << " at " << i;
            ASSERT_EQ (buffer.right.data[i], std::cos ((float) i * 0.2f) * 0.5f) << what << " at " << i;
        }
    }

    std::vector<std::shared_ptr<VoiceBlock>> fx;
};

// Whether a placed-only block holds its engine (holder and, where kept, the engine itself).
struct PlacedOnly
{
    // Shown through SCOPED_TRACE so a failure names the type.
    const char* name;
    // Picks the first block of the type out of a built chain.
    std::function<VoiceBlock* (const std::vector<std::shared_ptr<VoiceBlock>>&)> find;
    // True when the engine is present. Shimmer and grains also expect holder and engine to be
    // empty or filled together; clouds is probed by holder alone, and looper by engine alone.
    std::function<bool (VoiceBlock*)> has_engine;
};

const std::vector<PlacedOnly>& placed_only_types()
{
    // A function-local static, built on first call and shared by every test afterwards.
    static const std::vector<PlacedOnly> types {
        { "shimmer", [] (auto& b) { return (VoiceBlock*) first_of<FxShimmerBlock> (b); },
          [] (VoiceBlock* b)
          {
              auto* s = static_cast<FxShimmerBlock*> (b);
              EXPECT_EQ (s->holder.is_empty(), s->engine.is_empty());
              return ! s->holder.is_empty();
          } },
        { "clouds", [] (auto& b) { return (VoiceBlock*) first_of<FxCloudsBlock> (b); },
          [] (VoiceBlock* b) { return ! static_cast<FxCloudsBlock*> (b)->holder.is_empty(); } },
        { "grains", [] (auto& b) { return (VoiceBlock*) first_of<FxGrainsBlock> (b); },
          [] (VoiceBlock* b)
          {
              auto* g = static_cast<FxGrainsBlock*> (b);
              EXPECT_EQ (g->holder.is_empty(), g->engine.is_empty());
              return ! g->holder.is_empty();
          } },
        { "looper", [] (auto& b) { return (VoiceBlock*) first_of<FxLoophole> (b); },
          [] (VoiceBlock* b) { return ! static_cast<FxLoophole*> (b)->engine.is_empty(); } },
    };
    return types;
}
}

TEST_F (EffectBlocksTest, HeavyEnginesExistOnlyWhilePlaced)
{
    StereoBuffer buffer (32);
    for (const auto& type : placed_only_types())
    {
        SCOPED_TRACE (type.name);
        auto* block = type.find (fx);
        ASSERT_NE (block, nullptr);

        // Made and initialised but never placed: nothing runs, nothing changes.
        EXPECT_FALSE (type.has_engine (block));
        fill (buffer);
        {
            test::RealtimeGuard guard;
            block->reset();
            block->process (buffer, 32);
        }
        expect_unchanged (buffer, type.name);

        // The rate is set before acquiring, so the new engine is prepared at 48 kHz.
        block->set_sample_rate (48000.0);
        block->acquire_engine();
        EXPECT_TRUE (type.has_engine (block));
        fill (buffer);
        {
            test::RealtimeGuard guard;
            block->reset();
            // This pass only has to run under the guard; its output is not compared.
            block->process (buffer, 32);
        }

        // Releasing empties the probe straight away.
        block->release_engine();
        EXPECT_FALSE (type.has_engine (block));
    }
}

TEST_F (EffectBlocksTest, AnEngineIsPreparedWhenPlacedAtAKnownRate)
{
    auto* shimmer = first_of<FxShimmerBlock> (fx);
    shimmer->acquire_engine();
    // Acquired with no rate set, the engine's rate stays at -1, so nothing prepared it.
    EXPECT_EQ (shimmer->engine.get()->sample_rate, -1.0);
    shimmer->release_engine();

    // After a release, setting a rate and then acquiring gives an engine prepared at that rate.
    shimmer->set_sample_rate (48000.0);
    shimmer->acquire_engine();
    EXPECT_EQ (shimmer->engine.get()->sample_rate, 48000.0);

    auto* looper = first_of<FxLoophole> (fx);
    looper->set_sample_rate (44100.0);
    looper->acquire_engine();
    auto engine = looper->engine.get();
    EXPECT_EQ (engine->sample_rate, 44100.0);
    // The looper's engine comes with 6 slots, and `slots_left` matches.
    EXPECT_EQ (engine->slot_count, 6);
    EXPECT_EQ (engine->slots_left.size(), 6u);

    auto grains = first_of<FxGrainsBlock> (fx);
    grains->acquire_engine();
    // No rate is set for grains; these sizes are checked as made.
    EXPECT_EQ (grains->engine.get()->impl->max_grains, 20);
    EXPECT_EQ (grains->engine.get()->impl->max_seconds, 10.0f);
}

TEST_F (EffectBlocksTest, PlacingAgainBuildsAFreshEngineAndTheOldOneIsFreedByThePool)
{
    auto* clouds = first_of<FxCloudsBlock> (fx);
    clouds->acquire_engine();
    // A weak_ptr watches the engine without keeping it alive, so `expired()` shows the moment it
    // is freed.
    std::weak_ptr<IFx> first = clouds->holder.get()->get_engine();
    ASSERT_FALSE (first.expired());

    // An audio pass still running on the engine when it is removed keeps it alive, and letting
    // go of it there frees nothing: the release pool holds the last reference.
    auto audio_pass = clouds->holder.try_get();
    clouds->release_engine();
    {
        test::RealtimeGuard guard;
        // Dropping that reference under the guard must not free the engine, since freeing would
        // deallocate on the audio path.
        audio_pass.reset();
    }
    EXPECT_FALSE (first.expired());
    // Calling the pool's timer callback directly releases the last reference it held.
    pool->timerCallback();
    EXPECT_TRUE (first.expired());

    clouds->acquire_engine();
    auto second = clouds->holder.get()->get_engine();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (dynamic_cast<CloudsReverb*> (second.get()), nullptr);
    // An `applied_size` of -1 shows that the second engine is freshly built, not the first one
    // reused.
    EXPECT_EQ (static_cast<CloudsReverb*> (second.get())->applied_size, -1.0f);
}

TEST_F (EffectBlocksTest, LightEnginesExistFromInitialisationPlacedOrNot)
{
    // Built without `_init`, so the null reverb holder and null delay `bpm_sync` show that
    // `_init`, not the constructor, makes them.
    const auto fresh = build (*defs.fx_chain, nullptr);
    EXPECT_EQ (first_of<FxReverbBlock> (fresh)->holder, nullptr);
    EXPECT_EQ (first_of<FxDelayBlock> (fresh)->bpm_sync, nullptr);

    auto* reverb = first_of<FxReverbBlock> (fx);
    auto* chorus = first_of<FxChorusBlock> (fx);
    auto* phaser = first_of<FxPhaserBlock> (fx);
    auto* delay = first_of<FxDelayBlock> (fx);
    // None of these blocks is placed, yet each has its engine below.
    for (VoiceBlock* b : std::initializer_list<VoiceBlock*> { reverb, chorus, phaser, delay })
        EXPECT_FALSE (b->in_use) << b->block_prefix;

    ASSERT_NE (reverb->holder, nullptr);
    auto* simple = dynamic_cast<SimpleReverb*> (reverb->holder->get_engine().get());
    ASSERT_NE (simple, nullptr);
    EXPECT_EQ (simple->output_gain, 0.7f);
    EXPECT_EQ (simple->size, 0.5f);
    ASSERT_NE (chorus->holder, nullptr);
    EXPECT_NE (dynamic_cast<Chorus*> (chorus->holder->get_engine().get()), nullptr);
    ASSERT_NE (phaser->holder, nullptr);
    auto* phase = dynamic_cast<Phaser*> (phaser->holder->get_engine().get());
    ASSERT_NE (phase, nullptr);
    EXPECT_EQ (phase->centre_hz, 500.0f);
    ASSERT_NE (phase->phaser, nullptr);

    ASSERT_NE (delay->holder, nullptr);
    ASSERT_NE (delay->engine, nullptr);
    // The holder and the block's own `engine` pointer refer to the same delay engine.
    EXPECT_EQ (delay->holder->get_engine(), delay->engine);
    EXPECT_EQ (delay->engine->max_ms, 5000.0f);
    EXPECT_EQ (delay->engine->time_ms, 200.0f);
    EXPECT_EQ (delay->engine->ring_a.size, 4);
    EXPECT_EQ (delay->engine->tap_b.current, -1.0f);
    ASSERT_NE (delay->bpm_sync, nullptr);
    // `bpm_sync` reads its tempo from main parameter 5, its rate from main parameter 0 and its
    // sync from extra parameter 1.
    EXPECT_EQ (delay->bpm_sync->tempo_param, delay->param_ptr (5));
    EXPECT_EQ (delay->bpm_sync->rate_param, delay->param_ptr (0));
    EXPECT_EQ (delay->bpm_sync->sync_param, delay->get_extra_param (1));
    EXPECT_EQ (delay->last_shown_bpm, -1.0f);
    EXPECT_EQ (delay->last_shown_rate, -1.0f);

    // Their audio path runs on the engines without allocating.
    StereoBuffer buffer (32);
    // A new guard for each block's reset and process.
    for (VoiceBlock* b : std::initializer_list<VoiceBlock*> { reverb, chorus, phaser, delay })
    {
        fill (buffer);
        test::RealtimeGuard guard;
        b->reset();
        b->process (buffer, 32);
    }

    // One `set_sample_rate` call reaches both `bpm_sync` and the engine.
    delay->set_sample_rate (44100.0);
    EXPECT_EQ (delay->bpm_sync->sample_rate, 44100.0);
    EXPECT_EQ (delay->engine->sample_rate, 44100.0);
}

TEST_F (EffectBlocksTest, TransposeLeavesBufferAndBlockAlone)
{
    const auto osc = build (*defs.osc_chain, voice_list[2]);
    auto* transpose = first_of<TransposeBlock> (osc);
    ASSERT_NE (transpose, nullptr);
    StereoBuffer buffer (32);
    fill (buffer);
    const auto rate_before = transpose->sample_rate;
    {
        test::RealtimeGuard guard;
        transpose->reset();
        transpose->start_note (330.0f);
        transpose->set_note_pitch (440.0f);
        transpose->process (buffer, 32);
    }
    // Calling `prepare(48000)` after processing leaves `sample_rate` as it was before.
    transpose->prepare (48000.0);
    expect_unchanged (buffer, "transpose");
    EXPECT_EQ (transpose->sample_rate, rate_before);
    // `reset()` was called, yet `was_reset` stays false.
    EXPECT_FALSE (transpose->was_reset);
}

TEST_F (EffectBlocksTest, MultibandCompressorAsMade)
{
    const auto fil = build (*defs.fil_chain, voice_list[0]);
    // The same defaults hold for the effects-chain compressor, which has had `_init`, and the
    // filter-chain one, which has not.
    for (auto* block : { first_of<MultiBandCompressorBlock> (fx), first_of<MultiBandCompressorBlock> (fil) })
    {
        ASSERT_NE (block, nullptr);
        const auto& c = block->compressor;
        EXPECT_FALSE (c.use_low);
        EXPECT_FALSE (c.use_high);
        EXPECT_EQ (c.low_crossover_hz, 400.0f);
        EXPECT_EQ (c.high_crossover_hz, 4000.0f);
        EXPECT_EQ (c.low_amount + c.mid_amount + c.high_amount, 0.0f);
        for (const auto* band : { &c.low_band, &c.mid_band, &c.high_band })
        {
            EXPECT_EQ (band->rise_ms, 20.0f);
            EXPECT_EQ (band->fall_ms, 60.0f);
            EXPECT_EQ (band->threshold_scale_db, -60.0f);
            EXPECT_EQ (band->knee_db, 10.0f);
            EXPECT_EQ (band->ratio, 2.0f);
            EXPECT_EQ (band->sample_rate, -1.0);
            EXPECT_EQ (band->envelope_db, 0.0f);
        }
        // The band buffers and `dry` are 32 samples long.
        for (const StereoBuffer* b : { &c.low_buffer, &c.high_buffer, (const StereoBuffer*) &block->dry })
            EXPECT_EQ (b->left.size, 32);
        // Still -1, since `set_sample_rate` was never called on these blocks.
        EXPECT_EQ (block->sample_rate, -1.0);
    }
}

namespace
{
// The chain's parameters are registered before the rig publishes host parameters.
class EffectBlocksInAChain : public test::UserFoldersTest
{
protected:
    // Declared before `rig`, so member order runs `add_blocks` before the rig is constructed.
    struct FilledDefs
    {
        FilledDefs() { defs.add_blocks(); }
        BlockChainDefs defs;
    } filled;
    BlockChainDefs& defs = filled.defs;
    test::EngineRig rig;
};
}

// Through the running chain: placing, removing and placing again.
TEST_F (EffectBlocksInAChain, PlacingAgainBuildsASecondEngine)
{
    auto& strip = rig.make_strip ("fx1");
    auto chain = defs.fx_chain->create_block_chain (strip, nullptr, &rig.model);
    auto clouds = std::dynamic_pointer_cast<FxCloudsBlock> (chain->find_block ("CloudsFx_1"));
    ASSERT_NE (clouds, nullptr);
    // In the pool but not inserted, the clouds block holds no engine.
    EXPECT_TRUE (clouds->holder.is_empty());

    // Inserting by prefix at position 0 places the block, which fills its holder.
    chain->insert_block ("CloudsFx_1", 0);
    ASSERT_FALSE (clouds->holder.is_empty());
    std::weak_ptr<IFx> first = clouds->holder.get()->get_engine();
    chain->remove_block_at (0);
    // Removing the block empties its holder straight away.
    EXPECT_TRUE (clouds->holder.is_empty());

    chain->insert_block ("CloudsFx_1", 0);
    ASSERT_FALSE (clouds->holder.is_empty());
    // If the first engine is already gone, `lock()` gives null and the comparison still holds
    // against the new, non-null engine.
    EXPECT_NE (clouds->holder.get()->get_engine(), first.lock());

    // The chain's other shimmer and the reverbs are untouched by the clouds' placing.
    EXPECT_TRUE (std::dynamic_pointer_cast<FxShimmerBlock> (chain->find_block ("ShimmerFx_1"))->holder.is_empty());
    EXPECT_NE (std::dynamic_pointer_cast<FxReverbBlock> (chain->find_block ("ReverbFx_1"))->holder, nullptr);
}
}
