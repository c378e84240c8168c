/*
 * Checks the block catalogue's creators on the CatalogueRig fixture, which binds every chain's
 * host parameters for 24 fake voices. Each test builds chains by calling every creator of a
 * definition in turn, then inspects the blocks that come back. The tests cover identity and
 * parameter bindings copied from the creator's args, agreement with the block type table,
 * bit-exact pass-through for blocks with no audio body, constructor defaults, and the model's
 * count of live blocks. Blocks here are built but never given `_init`, so engines and rates keep
 * their constructed values.
 */
#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/FxBlocks.h"
#include "blocks/catalogue/MidiBlocks.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "params/PluginParam.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using test::first_of;

// Adds nothing to CatalogueRig; it only gives these tests their own suite name.
class CatalogueBlocksTest : public test::CatalogueRig
{
};
}

TEST_F (CatalogueBlocksTest, EveryCreatorBuildsItsBlockWithItsParameters)
{
    // Every chain definition is checked, and each is built with a null voice, including the
    // per-voice chains; none of the checks below read `block->voice`.
    for (auto& def : defs.all_chains)
    {
        const auto blocks = build (*def, nullptr);
        // `build` yields one block per creator in creator order, so index i below pairs block i
        // with creator i's args.
        ASSERT_EQ ((int) blocks.size(), def->creators.size());
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto& args = def->creators.getReference ((int) i).args;
            const auto& block = blocks[i];
            // ASSERT ends the test at the first null block, and the streamed prefix names the
            // creator that failed.
            ASSERT_NE (block, nullptr) << args.block_prefix;
            // Attaches the prefix to every later failure in this iteration, so the EXPECTs below
            // need no message of their own.
            SCOPED_TRACE (args.block_prefix);

            EXPECT_EQ (block->block_prefix, args.block_prefix);
            EXPECT_EQ (block->instance_id, args.instance_id);
            EXPECT_EQ (block->type_id, args.type_id);
            EXPECT_EQ (block->block_name, args.caps_name);
            EXPECT_EQ (block->short_name, args.short_name);
            EXPECT_EQ (block->instance_number, args.instance_number);
            EXPECT_EQ (block->sort_order, args.sort_order);
            EXPECT_EQ (block->help_text, args.help_text);
            EXPECT_EQ (block->version_tag, args.version_tag);
            // Creation alone leaves a block unused.
            EXPECT_FALSE (block->in_use);

            EXPECT_EQ (block->num_params, args.param_ids.size());
            EXPECT_EQ (block->num_extra, args.extra_param_ids.size());
            // `param(p)` is checked over the combined range: main parameters first, then extras.
            for (int p = 0; p < block->num_params + block->num_extra; ++p)
                EXPECT_NE (block->param (p), nullptr) << p;
            EXPECT_NE (block->is_on_param, nullptr);
            for (int e = 0; e < block->num_extra; ++e)
                EXPECT_EQ (block->get_extra_param_id (e), args.extra_param_ids[e]);

            // The declaration side agrees with the type's table.
            const auto* info = [&]
            {
                // Linear search of the type table by type_id. The lambda returns null when nothing
                // matches, and the ASSERT below then ends the test.
                for (auto type : all_block_types())
                    if (block_type_info (type).type_id == args.type_id)
                        return &block_type_info (type);
                return static_cast<const BlockTypeInfo*> (nullptr);
            }();
            ASSERT_NE (info, nullptr);
            EXPECT_EQ (block->get_widget_type(), info->widget_type);
            EXPECT_EQ (block->get_reference_value(), info->reference_value);
            EXPECT_EQ (block->get_param_decls().size(), make_block_param_decls (info->type).size());
            // Only Reso declares property defaults, two of them; every other type must declare
            // none.
            EXPECT_EQ (block->get_property_defaults().size(), info->type == BlockType::Reso ? 2 : 0);
        }
    }
}

// Blocks outside the `sounding` list must pass audio through bit-exact and return a modulation
// value untouched.
TEST_F (CatalogueBlocksTest, BlocksWithoutABodyLeaveTheBufferUnchanged)
{
    StereoBuffer buffer (32);
    auto blocks = build (*defs.fx_chain, nullptr);
    // The oscillator chain is built for voice 0 and appended, so both chains are checked in one
    // loop.
    auto osc = build (*defs.osc_chain, voice_list[0]);
    blocks.insert (blocks.end(), osc.begin(), osc.end());

    // These process their buffer; they are measured in their own tests.
    const juce::StringArray sounding { "AnalogFil", "MultiFil", "CombFil", "EQBlock", "MagicEq",
                                       "AsymDrive", "CrushBlock", "Saturate", "GainBlock",
                                       "WaveGenBlock", "CarrierMod", "AmpMod", "RingMod", "OrbMod", "ResoBlock" };
    for (auto& block : blocks)
    {
        if (sounding.contains (block->type_id))
            continue;
        // The buffer is refilled before each block, so each comparison is against the known sine
        // and cosine, not the previous block's output.
        for (int i = 0; i < 32; ++i)
        {
            buffer.left.data[i] = std::sin ((float) i * 0.3f);
            buffer.right.data[i] = std::cos ((float) i * 0.2f);
        }
        {
            // Only `reset`, `start_note` and `process` run inside the guard, so the filling and
            // checking around them may allocate.
            test::RealtimeGuard guard;
            block->reset();
            block->start_note (220.0f);
            block->process (buffer, 32);
        }
        for (int i = 0; i < 32; ++i)
        {
            // Exact float comparison: the block may not even rescale the signal.
            ASSERT_EQ (buffer.left.data[i], std::sin ((float) i * 0.3f)) << block->block_prefix;
            ASSERT_EQ (buffer.right.data[i], std::cos ((float) i * 0.2f)) << block->block_prefix;
        }
        // With no modulation source, 0.25 must come back as 0.25.
        EXPECT_EQ (block->transform_mod_value (nullptr, 0.25f), 0.25f);
    }
}

TEST_F (CatalogueBlocksTest, ConstructedState)
{
    // Voice 3 rather than voice 0, so the ResoBlock check shows that the creator keeps the voice
    // it was given.
    const auto fil = build (*defs.fil_chain, voice_list[3]);
    const auto fx = build (*defs.fx_chain, nullptr);

    EXPECT_EQ (first_of<AnalogFilterBlock> (fil)->note_frequency, -1.0f);
    EXPECT_EQ (first_of<MmFilterBlock> (fil)->last_filter_type, -1);
    EXPECT_EQ (first_of<ResoBlock> (fil)->voice, voice_list[3]);

    const auto& ott = first_of<MultiBandCompressorBlock> (fx)->compressor;
    EXPECT_FALSE (ott.use_low);
    EXPECT_FALSE (ott.use_high);
    EXPECT_EQ (ott.low_crossover_hz, 400.0f);
    EXPECT_EQ (ott.high_crossover_hz, 4000.0f);
    // All three bands share the same constructed defaults.
    for (auto* band : { &ott.low_band, &ott.mid_band, &ott.high_band })
    {
        EXPECT_EQ (band->rise_ms, 20.0f);
        EXPECT_EQ (band->fall_ms, 60.0f);
        EXPECT_EQ (band->threshold_scale_db, -60.0f);
        EXPECT_EQ (band->knee_db, 10.0f);
        EXPECT_EQ (band->ratio, 2.0f);
        EXPECT_EQ (band->sample_rate, -1.0);
    }

    // Engines are not built by constructors.
    EXPECT_EQ (first_of<FxReverbBlock> (fx)->holder, nullptr);
    EXPECT_EQ (first_of<FxDelayBlock> (fx)->last_shown_bpm, -1.0f);
}

// The model's registry of live blocks after every chain is made: per-voice oscillator and filter
// chains for 24 voices, every other chain once.
TEST_F (CatalogueBlocksTest, LiveBlockCountOfAWholeModel)
{
    // `all` holds the blocks' strong references here; the registry count falling to 0 once it is
    // cleared shows that the registry does not keep blocks alive.
    std::vector<std::shared_ptr<VoiceBlock>> all;
    // Takes each chain's blocks by value and appends them to `all`.
    auto keep = [&] (std::vector<std::shared_ptr<VoiceBlock>> blocks) { all.insert (all.end(), blocks.begin(), blocks.end()); };
    keep (build (*defs.midi_chain, nullptr));
    for (auto* voice : voice_list)
    {
        keep (build (*defs.osc_chain, voice));
        keep (build (*defs.fil_chain, voice));
    }
    keep (build (*defs.fx_chain, nullptr));
    // Expansion chains are numbered 1 to 3.
    for (int n = 1; n <= 3; ++n)
        keep (build (*defs.get_exp_chain (n), nullptr));
    for (auto& lfo : defs.lfo_chains)
        keep (build (*lfo, nullptr));

    // The total for every chain built above, with the oscillator and filter chains built once per
    // voice in `voice_list`.
    EXPECT_EQ (model.block_registry->get_blocks().size(), 1769);
    all.clear();
    EXPECT_EQ (model.block_registry->get_blocks().size(), 0);
}
}
