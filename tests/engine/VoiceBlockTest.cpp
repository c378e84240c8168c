/*
 * Tests of VoiceBlock behaviour through TestBlock, a block built from a BlockShape, an optional
 * voice and the EngineRig's parameter model. Blocks are made standalone, or inside a strip and
 * chain from the rig, which also owns the voices, undo manager and log. The checks cover lookup by
 * prefixed parameter ids, modulation offsets, fading by the on switch or the chain, clip counting,
 * smoothers, properties stored on the strip node, presets with undo, and version-tagged ids.
 * Processing runs in 32-sample passes inside the real-time guard, and the fade tests call
 * set_sample_rate and set_in_use before processing.
 */
#include "EngineTestKit.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using test::TestBlock;

class VoiceBlockTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // A parameter registered under a later version tag than its block's.
        register_description (ParamDecl ("V9_fil_GainBlock_2_Late", "Late", "Late").with_range (0.0f, 10.0f));
        rig = std::make_unique<test::EngineRig>();
    }
    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    std::unique_ptr<TestBlock> make (const test::BlockShape& shape, Voice* voice = nullptr)
    {
        // Without a voice the block reads parameters globally, with no voice offset.
        return std::make_unique<TestBlock> (shape, voice, &rig->model);
    }

    // Runs passes of 32 samples of constant input through the block; returns the left output.
    static std::vector<float> run (TestBlock& block, int passes, float input, bool chain_on = true)
    {
        std::vector<float> out ((size_t) passes * 32);
        StereoBuffer buffer (32);
        test::RealtimeGuard guard;
        for (int p = 0; p < passes; ++p)
        {
            test::fill (buffer, input);
            // Passing false stands for the chain being off while the block's own switch stays on.
            block.process_with_on_off (buffer, 32, chain_on);
            std::copy (buffer.left.data, buffer.left.data + 32, out.begin() + p * 32);
        }
        return out;
    }

    std::unique_ptr<test::EngineRig> rig;
};
}

TEST_F (VoiceBlockTest, TakesItsParametersFromTheRegistryAndLeavesNeutralHolesForUnknownIds)
{
    // Prefix fil_GainBlock_3, one main parameter (Gain) and two extras.
    auto block = make (test::gain_block_with_extras());
    EXPECT_EQ (block->block_prefix, "fil_GainBlock_3");
    EXPECT_EQ (block->instance_id, "GainBlock_3");
    EXPECT_EQ (block->num_params, 1);
    EXPECT_EQ (block->num_extra, 2);
    EXPECT_EQ (block->param (0), rig->model.get_param ("fil_GainBlock_3_Gain").get());
    EXPECT_EQ (block->get_extra_param_id (1), "fil_GainBlock_3_Unlisted");
    EXPECT_EQ (block->get_extra_param (0), rig->model.get_param ("fil_GainBlock_3_Mode"));
    // Indexes outside 0 to num_extra - 1 give null rather than reading past the list.
    EXPECT_EQ (block->get_extra_param (2), nullptr);
    EXPECT_EQ (block->get_extra_param (-1), nullptr);
    EXPECT_EQ (block->find_param ("fil_GainBlock_3_Mode"), block->get_extra_param (0));
    EXPECT_EQ (block->find_param ("fil_GainBlock_3_IsOn"), nullptr) << "the on switch is not in the list";
    EXPECT_EQ (block->undo_manager, &rig->undo);
    // The counter starts at 100000 samples, far outside the clip hold, so the block does not show
    // clipping.
    EXPECT_EQ (block->samples_since_clip.load(), 100000);
    EXPECT_FALSE (block->is_clipping());
    EXPECT_FALSE (block->in_use);

    rig->set01 ("fil_GainBlock_3_Mode", 0.6f);  // 1.8 in a 0..3 range
    // 1.8 reads as switch on and as choice 1, so the choice is rounded down; extra 1 has no
    // registered parameter and reads as off.
    EXPECT_TRUE (block->get_switch (0));
    EXPECT_EQ (block->get_choice (0), 1);
    EXPECT_FALSE (block->get_switch (1));

    // A block whose ids were never registered: holes that read as neutral, an error per hole.
    rig->mark_log();
    auto ghost_shape = test::gain_block (7);
    ghost_shape.params = { "Gain", "Ghost" };
    ghost_shape.extras = { "Mode" };
    auto ghost = make (ghost_shape);
    // Gain, Ghost and Mode each keep a slot, null for an unknown id, so the indexes of the other
    // parameters stay put.
    EXPECT_EQ (ghost->params.size(), 3);
    EXPECT_EQ (ghost->param (1), nullptr);
    EXPECT_EQ (ghost->is_on_param, nullptr);
    EXPECT_TRUE (ghost->is_switched_on()) << "no on switch counts as on";
    {
        test::RealtimeGuard guard;
        // Every read of a hole gives the neutral value: 0, off, or choice 0.
        ghost->update_all_param_smoothers();
        EXPECT_EQ (ghost->get_param_value (1), 0.0f);
        EXPECT_EQ (ghost->get_param01_modulated (1), 0.0f);
        EXPECT_FALSE (ghost->get_switch (0));
        EXPECT_EQ (ghost->get_choice (0), 0);
    }
    // One error line per hole and none for the missing on switch.
    EXPECT_EQ (rig->static_lines(), juce::StringArray ({
        "ERROR: block parameter is not registered: fil_GainBlock_7_Gain in block fil_GainBlock_7",
        "ERROR: block parameter is not registered: fil_GainBlock_7_Ghost in block fil_GainBlock_7",
        "ERROR: block parameter is not registered: fil_GainBlock_7_Mode in block fil_GainBlock_7" }));
}

TEST_F (VoiceBlockTest, ReadsParametersWithItsVoicesOffsetAndTheGlobalOffsetApart)
{
    auto source = std::make_shared<test::FakeSource>();
    source->global = 0.1f;
    source->per_voice[3] = 0.5f;
    auto param = rig->model.get_param ("fil_GainBlock_1_Gain");
    auto computer = test::modulate (*param, { { source, 1.0f } });
    // Both the global offsets and voice 3's offset are computed before any read.
    param->update_offsets();
    param->update_voice_offset (rig->voices[3].get());

    auto voiced = make (test::gain_block (1), rig->voices[3].get());
    auto global = make (test::gain_block (1));
    test::RealtimeGuard guard;
    // The voiced block reads its voice's offset in place of the global one: 0.75 against 0.35
    // differ by 0.4, the gap between 0.5 and 0.1.
    EXPECT_FLOAT_EQ (voiced->get_param_value (0), 0.75f);
    EXPECT_FLOAT_EQ (global->get_param_value (0), 0.35f);
    // Asking for no voice gives the global reading even on a voiced block.
    EXPECT_FLOAT_EQ (voiced->get_param_value_for (0, nullptr), 0.35f);
    EXPECT_FLOAT_EQ (voiced->get_param01_modulated (0), 0.35f) << "global offset only";
}

TEST_F (VoiceBlockTest, FindsItsInstancesInEveryVoiceByPrefix)
{
    auto a = make (test::gain_block (1), rig->voices[0].get());
    auto b = make (test::gain_block (1), rig->voices[1].get());
    auto other = make (test::gain_block (10), rig->voices[0].get());
    // The osc1 prefix makes this block's prefix differ from a's although its number is 1.
    auto osc = make (test::gain_block (1, "osc1"));
    // a and b share the prefix fil_GainBlock_1 across voices 0 and 1; other (number 10) matches
    // only itself.
    EXPECT_EQ (a->get_instances(), juce::Array<VoiceBlock*> ({ a.get(), b.get() }));
    EXPECT_EQ (other->get_instances(), juce::Array<VoiceBlock*> ({ other.get() }));
    // Destroying b takes it out of the instance list.
    b.reset();
    EXPECT_EQ (a->get_instances(), juce::Array<VoiceBlock*> ({ a.get() }));
    // The registry holds a, other and osc once b is gone.
    EXPECT_EQ (rig->model.block_registry->get_blocks().size(), 3);
}

TEST_F (VoiceBlockTest, FadesInLinearlyOverTheFloatRampTime)
{
    struct Case { double rate; int steps; };
    for (const auto c : { Case { 44100.0, 881 }, Case { 48000.0, 959 } })
    {
        auto block = make (test::gain_block (1));
        block->set_sample_rate (c.rate);
        block->set_in_use (true);
        EXPECT_EQ (block->prepared_rate, c.rate);

        // Enough passes to cover the ramp plus two blocks: 881 / 32 + 2 = 29 passes, 928 samples
        // at 44.1 kHz.
        const auto out = run (*block, c.steps / 32 + 2, 0.25f);
        for (int k = 0; k < (int) out.size(); ++k)
        {
            // Crossfade between the dry input 0.25 and the processed 0.5, g rising by one step per
            // sample: at 44.1 kHz sample 0 gives g = 1/881, about 0.25028.
            const double g = juce::jmin (1.0, (k + 1) / (double) c.steps);
            ASSERT_NEAR (out[(size_t) k], (1.0 - g) * 0.25 + g * 0.5, 1e-5) << c.rate << " sample " << k;
        }
        // The last ramp step lands exactly on 0.5, one sample earlier it is still below.
        EXPECT_EQ (out[(size_t) c.steps - 1], 0.5f) << c.rate;
        EXPECT_LT (out[(size_t) c.steps - 2], 0.5f) << c.rate;
        EXPECT_TRUE (block->is_fully_on());
    }
}

TEST_F (VoiceBlockTest, FadesOutResetsOnceAndThenPassesTheBufferUntouched)
{
    struct Case { const char* how; bool by_switch; };
    for (const auto c : { Case { "switch off", true }, Case { "chain off", false } })
    {
        auto block = make (test::gain_block (1));
        block->set_sample_rate (44100.0);
        block->set_in_use (true);
        // A note start takes the fully-on target at once, so the first sample is already 0.5.
        block->begin_note (440.0f);
        EXPECT_EQ (run (*block, 1, 0.25f)[0], 0.5f) << c.how << ": a note start takes the target at once";
        EXPECT_EQ (block->note_frequency, 440.0f);

        if (c.by_switch)
            rig->set01 ("fil_GainBlock_1_IsOn", 0.0f);
        const int resets_before = block->resets;
        // The chain-off case passes false for the chain; the switch case keeps the chain on.
        const auto out = run (*block, 881 / 32 + 4, 0.25f, ! c.by_switch ? false : true);
        // The gain reaches 0 at the 881st sample.
        for (int k = 0; k < 880; ++k)
            ASSERT_GT (out[(size_t) k], 0.25f) << c.how << " sample " << k;
        for (int k = 880; k < (int) out.size(); ++k)
            ASSERT_EQ (out[(size_t) k], 0.25f) << c.how << " sample " << k;
        // The block is reset exactly once across the fade, not on every pass once it is off.
        EXPECT_EQ (block->resets - resets_before, 1) << c.how;
        EXPECT_TRUE (block->was_reset);
        EXPECT_TRUE (block->is_fully_off());

        // Switched on again it sounds, and the next fade-out resets once more.
        rig->set01 ("fil_GainBlock_1_IsOn", 1.0f);
        run (*block, 1, 0.25f, true);
        // Sounding again clears the reset flag, so the next fade-out resets again.
        EXPECT_FALSE (block->was_reset) << c.how;
    }
}

TEST_F (VoiceBlockTest, ClipCounterCountsProcessedSamplesSinceTheOutputLeftTheUnitRange)
{
    struct Case { const char* name; bool ramping; float input; bool clips; };
    // The gain block doubles: 0.5 gives exactly 1.0 and does not clip, 0.75 gives 1.5. While
    // ramping, 0.99 mixes toward 1.98 and passes 1.0 within the first pass; 0.4 stays below 1.0.
    const Case cases[] = {
        { "on, exactly 1.0", false, 0.5f, false },
        { "on, beyond 1.0", false, 0.75f, true },
        { "on, beyond -1.0", false, -0.75f, true },
        { "ramping, crossfade beyond 1.0", true, 0.99f, true },
        { "ramping, within range", true, 0.4f, false },
    };
    for (const auto& c : cases)
    {
        auto block = make (test::gain_block (1));
        block->set_sample_rate (44100.0);
        block->set_in_use (true);
        // Only the non-ramping cases snap to fully on with a note start.
        if (! c.ramping)
            block->begin_note (0.0f);
        run (*block, 1, c.input);
        // A clip sets the counter to 0 within the pass; otherwise the 32 processed samples add to
        // the 100000 start.
        EXPECT_EQ (block->samples_since_clip.load(), c.clips ? 0 : 100032) << c.name;
        EXPECT_EQ (block->is_clipping(), c.clips) << c.name;
    }

    // Clipping shows for the next 10000 samples, counted also while the block is off.
    auto block = make (test::gain_block (1));
    block->set_sample_rate (44100.0);
    block->set_in_use (true);
    block->begin_note (0.0f);
    run (*block, 1, 0.75f);
    rig->set01 ("fil_GainBlock_1_IsOn", 0.0f);
    // 312 passes are 9984 samples, still inside the hold; one more pass, 10016 samples, ends it.
    run (*block, 312, 0.25f);
    EXPECT_EQ (block->samples_since_clip.load(), 312 * 32);
    EXPECT_TRUE (block->is_clipping());
    run (*block, 1, 0.25f);
    EXPECT_FALSE (block->is_clipping());
}

TEST_F (VoiceBlockTest, SmoothersTakeTheFirstValueAtOnceAndRampLaterOnes)
{
    auto block = make (test::gain_block (1));
    block->set_sample_rate (44100.0);
    // 881 steps at 44.1 kHz.
    EXPECT_EQ (block->smoothers[0].get_steps(), 881);
    {
        test::RealtimeGuard guard;
        block->update_param_smoother (0);
        // The first update takes the parameter's value at once: 0.25, and nothing moves.
        EXPECT_EQ (block->get_smoothed_value (0), 0.25f);
        EXPECT_FALSE (block->any_smoother_moving());
    }

    rig->set01 ("fil_GainBlock_1_Gain", 0.75f);
    {
        test::RealtimeGuard guard;
        block->update_all_param_smoothers();
        EXPECT_TRUE (block->is_smoother_moving (0));
        // A ramp from 0.25 to 0.75 moves one step of 0.5 / 881 per sample.
        EXPECT_NEAR (block->next_smoothed_value (0), 0.25f + 0.5f / 881, 1e-6);
        // One step taken and 879 skipped leave the ramp one step short, so it still moves until
        // the next value reaches 0.75 exactly.
        block->skip_smoother (0, 879);
        EXPECT_TRUE (block->is_smoother_moving (0));
        EXPECT_EQ (block->next_smoothed_value (0), 0.75f);
        EXPECT_FALSE (block->any_smoother_moving());
    }

    // Snapping takes the next value at once again.
    rig->set01 ("fil_GainBlock_1_Gain", 0.5f);
    // Snapping makes the next update take its value at once instead of ramping.
    block->snap_all_smoothers();
    block->update_param_smoother (0);
    EXPECT_EQ (block->get_smoothed_value (0), 0.5f);

    // A new ramp time counts from the block's rate and snaps.
    block->set_smoother_time (0, 0.1f);
    // 0.1 s at the block's 44.1 kHz is 4410 steps; setting the time also snaps, so the following
    // update jumps straight to 1.0.
    EXPECT_EQ (block->smoothers[0].get_steps(), 4410);
    rig->set01 ("fil_GainBlock_1_Gain", 1.0f);
    block->update_param_smoother (0);
    EXPECT_EQ (block->get_smoothed_value (0), 1.0f);
    rig->set01 ("fil_GainBlock_1_Gain", 0.0f);
    block->update_param_smoother (0);
    block->skip_smoother (0, 4409);
    EXPECT_TRUE (block->is_smoother_moving (0));
    // Skipping past the end of the ramp stops on the target, not beyond it.
    block->skip_smoother (0, 5);
    EXPECT_EQ (block->get_smoothed_value (0), 0.0f);
}

TEST_F (VoiceBlockTest, StoredPropertiesLiveOnTheStripNodeUnderTheBlockPrefix)
{
    auto unbound = make (test::reso_block (1));
    rig->mark_log();
    // Unbound to any strip, reading gives void and setting stores nothing, each logging one error.
    EXPECT_TRUE (unbound->get_property ("coeffs_L").isVoid());
    unbound->set_property ("coeffs_L", 1);

    auto& strip = rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", "old" }, { "fil_ResoBlock_1_coeffs_R", 2 } });
    auto& chain = rig->make_chain (strip, { test::reso_block (1) });
    auto& block = test::EngineRig::block (chain, "ResoBlock_1");
    EXPECT_EQ (block.get_property ("coeffs_L"), juce::var ("old"));
    EXPECT_TRUE (block.get_property ("nope").isVoid());
    block.set_property ("nope", 1);
    // Setting an unknown property neither stores it nor creates the key on the strip node.
    EXPECT_FALSE (strip.strip_tree.hasProperty ("fil_ResoBlock_1_nope")) << "never created";

    EXPECT_EQ (rig->static_lines(), juce::StringArray ({
        "ERROR: bss is not set for block fil_ResoBlock_1 when reading property coeffs_L",
        "ERROR: bss is not set for block fil_ResoBlock_1 when setting property coeffs_L",
        "ERROR: the value tree for the blockstrip does not know the property fil_ResoBlock_1_nope",
        "ERROR: the value tree for the blockstrip cant set unknown property fil_ResoBlock_1_nope" }));

    rig->undo.beginNewTransaction();
    // The property write goes through the rig's undo manager, so one undo restores the old value.
    block.set_property ("coeffs_L", "new");
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_1_coeffs_L"], juce::var ("new"));
    rig->undo.undo();
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_1_coeffs_L"], juce::var ("old"));
}

TEST_F (VoiceBlockTest, ResetToDefaultsRestoresParametersSwitchAndProperties)
{
    auto& strip = rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", "x" }, { "fil_ResoBlock_1_coeffs_R", "y" } });
    auto& chain = rig->make_chain (strip, { test::reso_block (1) });
    auto& block = test::EngineRig::block (chain, "ResoBlock_1");
    rig->set01 ("fil_ResoBlock_1_Gain", 0.9f);
    rig->set01 ("fil_ResoBlock_1_IsOn", 0.0f);

    // Parameters go back to their defaults (0.25 normalized for Gain), the switch goes back on,
    // and each stored property becomes void while its key stays on the node.
    block.reset_to_defaults();
    EXPECT_FLOAT_EQ (block.param (0)->get_value01(), 0.25f);
    EXPECT_TRUE (block.is_switched_on());
    EXPECT_TRUE (strip.strip_tree["fil_ResoBlock_1_coeffs_L"].isVoid());
    EXPECT_TRUE (strip.strip_tree["fil_ResoBlock_1_coeffs_R"].isVoid());
    EXPECT_TRUE (strip.strip_tree.hasProperty ("fil_ResoBlock_1_coeffs_R"));
}

namespace
{
// GainBlock_2 that also declares "Late" with its own version tag "V9".
class TaggedBlock : public TestBlock
{
public:
    using TestBlock::TestBlock;
    // The base declarations plus Late with its own V9 tag.
    juce::Array<ParamDecl> get_param_decls() const override
    {
        auto decls = TestBlock::get_param_decls();
        decls.add (ParamDecl ("Late", "Late", "Late").with_version_tag ("V9"));
        return decls;
    }
};
}

TEST_F (VoiceBlockTest, ModulePresetFromOneInstanceSetsAnotherInOneUndoStep)
{
    auto& strip = rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", "a" }, { "fil_ResoBlock_1_coeffs_R", 2 },
                                            { "fil_ResoBlock_10_coeffs_L", "x" }, { "fil_ResoBlock_10_coeffs_R", "y" } });
    auto& chain = rig->make_chain (strip, { test::reso_block (1), test::reso_block (10) });
    auto& source = test::EngineRig::block (chain, "ResoBlock_1");
    auto& target = test::EngineRig::block (chain, "ResoBlock_10");
    rig->set01 ("fil_ResoBlock_1_Gain", 0.75f);
    rig->set01 ("fil_ResoBlock_1_IsOn", 0.0f);

    const auto preset = source.make_block_preset ("Mine");
    EXPECT_EQ (preset.name, "Mine");
    // The preset stores real parameter values under generic ids.
    EXPECT_EQ (preset.named_params, juce::NamedValueSet ({ { "Gain", 0.75 } })) << "generic ids, no on switch";
    EXPECT_EQ (preset.properties, juce::NamedValueSet ({ { "coeffs_L", "a" }, { "coeffs_R", 2 } }));

    juce::StringArray transactions;
    Receiver receiver;
    // Collects the name of each new undo transaction started while the preset is applied.
    rig->undo._on_new_transaction.add_connection (&receiver, [&] (juce::String name) { transactions.add (name); });
    target.set_module_props (preset);
    // Parameters and properties together make one transaction, named after the target's prefix.
    EXPECT_EQ (transactions, juce::StringArray ("Set module-props for Module fil_ResoBlock_10"));
    EXPECT_FLOAT_EQ (target.param (0)->get_value(), 0.75f);
    EXPECT_TRUE (target.is_switched_on()) << "the on switch is not part of a preset";
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_10_coeffs_L"], juce::var ("a"));
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_10_coeffs_R"], juce::var (2));

    // A single undo puts back both of the target's properties.
    rig->undo.undo();
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_10_coeffs_L"], juce::var ("x"));
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_10_coeffs_R"], juce::var ("y"));
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_1_coeffs_L"], juce::var ("a")) << "the source is untouched";
}

TEST_F (VoiceBlockTest, ApplyingClampsToTheRangeSkipsUnknownIdsAndKeepsWhatThePresetLacks)
{
    auto& strip = rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", "old L" }, { "fil_ResoBlock_1_coeffs_R", "old R" } });
    auto& chain = rig->make_chain (strip, { test::gain_block_with_extras(), test::reso_block (1) });
    auto& gain = test::EngineRig::block (chain, "GainBlock_3");
    auto& reso = test::EngineRig::block (chain, "ResoBlock_1");
    rig->set01 ("fil_GainBlock_3_Gain", 0.5f);

    struct Case
    {
        const char* what;
        juce::NamedValueSet params;
        float gain, mode;
    };
    const Case cases[] = {
        { "above the range", { { "Mode", 7.5 } }, 0.5f, 3.0f },
        { "below the range", { { "Gain", -1.0 }, { "Mode", -4 } }, 0.0f, 0.0f },
        { "inside, other parameter kept", { { "Mode", 1.25 } }, 0.0f, 1.25f },
        { "unknown id only", { { "Nope", 1.0 } }, 0.0f, 1.25f },
    };
    for (const auto& c : cases)
    {
        gain.apply_preset_params (c.params);
        EXPECT_FLOAT_EQ (gain.param (0)->get_value(), c.gain) << c.what;
        EXPECT_FLOAT_EQ (gain.get_extra_param (0)->get_value(), c.mode) << c.what;
    }
    EXPECT_TRUE (rig->static_lines().contains ("ignore non existing param generic_param_id=Nope specific_param_id=fil_GainBlock_3_Nope"))
        << rig->static_lines().joinIntoString ("\n").toStdString();

    // Only declared properties are applied; coeffs_R, missing from the preset, keeps its value and
    // undeclared is never created.
    reso.apply_preset_properties ({ { "coeffs_L", "new L" }, { "undeclared", 1 } });
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_1_coeffs_L"], juce::var ("new L"));
    EXPECT_EQ (strip.strip_tree["fil_ResoBlock_1_coeffs_R"], juce::var ("old R"));
    EXPECT_FALSE (strip.strip_tree.hasProperty ("fil_ResoBlock_1_undeclared"));
}

TEST_F (VoiceBlockTest, SpecificIdsFollowTheTagRegistrationGaveEachParameter)
{
    auto& strip = rig->make_strip ("fil");
    auto chain = std::make_shared<BlockChain> (strip, nullptr);
    rig->chains.push_back (chain);
    auto block = std::make_shared<TaggedBlock> (test::gain_block (2), nullptr, &rig->model);
    // Late is appended by hand as an extra parameter, and num_extra is raised to match.
    block->params.add (rig->model.get_param ("V9_fil_GainBlock_2_Late"));
    ++block->num_extra;

    rig->mark_log();
    // Unbound, the generic id comes back unchanged with one error line.
    EXPECT_EQ (block->make_specific_param_id ("Gain"), "Gain") << "unbound";
    EXPECT_EQ (rig->static_lines(), juce::StringArray (
        "ERROR: Cant make specific param id as block is not part of block chain Gain GainBlock_2"));

    chain->add_block (block, "group");
    // The block joins the chain and the chain becomes the strip's reference before specific ids
    // are built.
    strip.set_reference_chain (chain);
    struct Case
    {
        const char* block_tag;
        const char* generic;
        const char* specific;
    };
    const Case cases[] = {
        { "", "Gain", "fil_GainBlock_2_Gain" },
        { "", "Late", "V9_fil_GainBlock_2_Late" },
        { "", "Undeclared", "fil_GainBlock_2_Undeclared" },
        { "W1", "Late", "W1_fil_GainBlock_2_Late" },
        { "V1", "Late", "V9_fil_GainBlock_2_Late" },
    };
    for (const auto& c : cases)
    {
        block->version_tag = c.block_tag;
        EXPECT_EQ (block->make_specific_param_id (c.generic), c.specific) << c.block_tag << " " << c.generic;
    }

    block->version_tag = {};
    rig->set01 ("V9_fil_GainBlock_2_Late", 0.5f);
    const auto preset = block->make_block_preset ("tagged");
    // Late's range is 0 to 10, so 0.5 normalized is stored as 5.0 in the preset.
    EXPECT_EQ ((double) preset.named_params["Late"], 5.0);
    // Applying the preset sets Late's real value through its tagged id.
    block->apply_preset_params ({ { "Late", 2.0 } });
    EXPECT_FLOAT_EQ (rig->model.get_param ("V9_fil_GainBlock_2_Late")->get_value(), 2.0f);
}
}
