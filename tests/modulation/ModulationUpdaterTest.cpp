/*
 * These tests check how modulations added to the rig's modulation list reach parameter offsets.
 * They cover the depth-weighted sum of source values, globally and per voice, and the effect of
 * removing modulations, reloading state and undoing. They also check that an unregistered
 * destination publishes nothing and that the audio thread never allocates while the message thread
 * edits. Each test gets a fresh rig with two ADSR sources, a and b, and the parameter "mt_a". The
 * render helper runs one sub-block, and offsets change only when it runs.
 */
#include "modulation/ModulationUpdater.h"

#include "ModSysRig.h"
#include "params/FloatValue.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{
namespace
{
class ModulationUpdaterTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // The rig is built after the base setup and destroyed before the base teardown, so it
        // exists only inside the user-folder environment.
        rig = std::make_unique<test::ModSysRig>();
        a = rig->add_source ("ADSR");
        b = rig->add_source ("ADSR");
        param = rig->params->get_param ("mt_a");
    }
    void TearDown() override
    {
        // The source and parameter handles are released before the rig, so no handle outlives the
        // rig that made it.
        a.reset();
        b.reset();
        param.reset();
        rig.reset();
        UserFoldersTest::TearDown();
    }

    // One sub-block of the synthesiser with one playing voice, in the order the engine runs it.
    void render (Voice* voice, int n = 32)
    {
        rig->provider.global_pre_render (n);
        rig->params->advance_modulation (n);
        // Per-voice modulation advances only after start_voice and only for the voice passed in,
        // so every other voice keeps the per-voice offset from its last render.
        rig->provider.start_voice (voice, n);
        rig->params->advance_voice_modulation (voice, n);
        rig->provider.process_voice (voice, n);
        rig->provider.global_post_render (n);
    }

    // The check uses the published set of modulated parameters, not the parameter's own flag, so
    // it shows what the updater sees.
    bool listed (const std::shared_ptr<PluginParam>& p) { return rig->params->get_modulated_params()->contains (p); }

    std::unique_ptr<test::ModSysRig> rig;
    std::shared_ptr<test::TestModSrc> a, b;
    std::shared_ptr<PluginParam> param;
};
}

TEST_F (ModulationUpdaterTest, AModulationMovesItsParameterFromTheNextSubBlock)
{
    EXPECT_EQ (rig->hub->modulation_updater, &rig->updater);
    param->set_value01 (0.5f);
    a->global = 0.4f;
    // Depth 0.5 on a source at 0.4 gives an offset of 0.4 × 0.5 = 0.2. The normalised value 0.5 +
    // 0.2 = 0.7 reads as 7 in this parameter's range.
    rig->mods.add_modulation (a->uuid, "mt_a", 0.5f, true);
    EXPECT_TRUE (listed (param));
    EXPECT_TRUE (param->is_modulated());
    EXPECT_EQ (param->modulation.get_offset(), 0.0f) << "nothing computed on the message thread";

    render (rig->voice (0));
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.2f);
    EXPECT_FLOAT_EQ (param->modulation.get_offset2(), 0.2f);
    EXPECT_NEAR (param->get_modulated_value(), 7.0f, 1e-5f);

    // A parameter with a modulation scale of 0.5 moves half as far.
    auto scaled = rig->params->get_param ("mt_c");
    rig->mods.add_modulation (a->uuid, "mt_c", 0.5f, true);
    render (rig->voice (0));
    // The offset of 0.2 is halved to 0.1 by the parameter's scale.
    EXPECT_NEAR (scaled->get_modulated_value(), scaled->get_value01() + 0.1f, 1e-6f);

    // A new depth is heard at the next update.
    rig->mods.get_modulation (a->uuid, "mt_a")->depth->set_value01 (0.0f);   // depth -1
    // A normalised depth of 0 maps to depth −1, so the offset becomes 0.4 × −1 = −0.4. The value
    // becomes 0.5 − 0.4 = 0.1, which reads as 1.
    render (rig->voice (0));
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), -0.4f);
    EXPECT_NEAR (param->get_modulated_value(), 1.0f, 1e-5f);

    // With depth −1 the offset is −1.0, and 0.5 − 1.0 is held at normalised 0.
    a->global = 1.0f;   // beyond the range: clamped to its end
    render (rig->voice (0));
    EXPECT_FLOAT_EQ (param->get_modulated_value(), 0.0f);
}

TEST_F (ModulationUpdaterTest, TheOffsetIsTheDepthWeightedSumGloballyAndPerVoice)
{
    a->global = 0.3f;
    b->global = 0.3f;
    rig->mods.add_modulation (a->uuid, "mt_a", 1.0f, true);
    rig->mods.add_modulation (b->uuid, "mt_a", -1.0f, true);
    render (rig->voice (0));
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.0f) << "equal sources with depths +1 and -1 cancel";

    b->global = 0.1f;
    // Voice v gets 0.01·v from a and 0.5 from b, so each voice's expected offset differs from the
    // others.
    for (int v = 0; v < test::ModSysRig::num_voices; ++v)
    {
        a->per_voice[(size_t) v] = 0.01f * (float) v;
        b->per_voice[(size_t) v] = 0.5f;
    }
    // A normalised 0.75 is depth 0.5. The global offset is then 0.3 × 1 + 0.1 × 0.5 = 0.35, and
    // voice 5 gets 0.05 × 1 + 0.5 × 0.5 = 0.30.
    rig->mods.get_modulation (b->uuid, "mt_a")->depth->set_value01 (0.75f);   // depth 0.5
    for (int v : { 0, 5, 23 })
        render (rig->voice (v));
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.3f + 0.05f);
    for (int v : { 0, 5, 23 })
        EXPECT_FLOAT_EQ (param->modulation.get_voice_offset (v), 0.01f * (float) v + 0.25f) << v;
    // Voices 7 and 24 were never passed to render, so their slots stay at 0.
    EXPECT_EQ (param->modulation.get_voice_offset (7), 0.0f) << "a voice that did not render keeps its slot";
    EXPECT_EQ (param->modulation.get_voice_offset (24), 0.0f);
    const auto range = param->float_value->get_range();
    // The per-voice value adds only voice 5's own offset, 0.3, to the normalised value and clamps
    // the sum, not the global 0.35.
    EXPECT_NEAR (param->get_voice_modulated_value (rig->voice (5)),
                 range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->get_value01() + 0.3f)), 1e-5f);
}

TEST_F (ModulationUpdaterTest, RemovingTheLastModulationZeroesEveryOffsetBeforeItReturns)
{
    a->global = 0.5f;
    b->global = 0.25f;
    for (auto& v : a->per_voice)
        v = 0.5f;
    rig->mods.add_modulation (a->uuid, "mt_a", 1.0f, true);
    rig->mods.add_modulation (b->uuid, "mt_a", 1.0f, true);
    render (rig->voice (0));
    // Updating every voice fills all per-voice slots before the removals, so the later all-voice
    // check proves they were cleared.
    for (auto* voice : rig->synth.voices)
        rig->params->update_voice_modulation (voice);
    // The offset is a's 0.5 plus b's 0.25.
    ASSERT_FLOAT_EQ (param->modulation.get_offset(), 0.75f);

    rig->mods.remove_modulation (a->uuid, "mt_a");
    EXPECT_TRUE (listed (param)) << "one modulation is left";
    render (rig->voice (0));
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.25f) << "the removed one stopped within one period";

    rig->mods.remove_modulation (b->uuid, "mt_a");
    // No render runs between the removal and these checks, so the zeroing happens inside
    // remove_modulation itself.
    EXPECT_EQ (param->modulation.get_offset(), 0.0f);
    EXPECT_EQ (param->modulation.get_offset2(), 0.0f);
    for (int v = 0; v < test::ModSysRig::num_voices; ++v)
        EXPECT_EQ (param->modulation.get_voice_offset (v), 0.0f) << v;
    EXPECT_FALSE (listed (param));
    EXPECT_FALSE (param->is_modulated());

    // Undoing the removal brings back only b's modulation. After one render the offset is b's 0.25
    // again.
    rig->undo.undo();   // the modulation of b is back, and with it the offset
    render (rig->voice (0));
    EXPECT_FLOAT_EQ (param->modulation.get_offset(), 0.25f);
    EXPECT_TRUE (listed (param));
}

TEST_F (ModulationUpdaterTest, AnUnregisteredDestinationPublishesNothing)
{
    // The set is taken before the modulation is added, and it must compare equal after both the
    // add and the remove.
    const auto before = rig->params->get_modulated_params();
    rig->mods.add_modulation (a->uuid, "not_a_param", 1.0f, true);
    EXPECT_TRUE (rig->mods.has_modulation (a->uuid, "not_a_param"));
    EXPECT_EQ (rig->params->get_modulated_params(), before);
    rig->mods.remove_modulation (a->uuid, "not_a_param");
    EXPECT_EQ (rig->params->get_modulated_params(), before);
}

TEST_F (ModulationUpdaterTest, ModulationsComeBackWithALoadedState)
{
    a->global = 0.5f;
    rig->mods.add_modulation (a->uuid, "mt_b", 0.5f, true);
    // Copies of both trees are taken while the modulation exists, so loading them later restores
    // the source and the modulation.
    juce::ValueTree strip = rig->strip.get_tree().createCopy();
    juce::ValueTree mods = rig->mods.get_tree().createCopy();

    rig->mods.remove_all_modulations();
    render (rig->voice (0));
    auto mt_b = rig->params->get_param ("mt_b");
    EXPECT_EQ (mt_b->modulation.get_offset(), 0.0f);

    rig->load (strip, mods);
    auto reloaded = std::dynamic_pointer_cast<test::TestModSrc> (rig->provider.get_mod_src (a->uuid));
    ASSERT_NE (reloaded, nullptr);
    EXPECT_NE (reloaded, a) << "a new source from the stored tree";
    // The reloaded source is a new object, so its test value must be set again. The offset is then
    // 0.5 × 0.5 = 0.25.
    reloaded->global = 0.5f;
    render (rig->voice (0));
    EXPECT_FLOAT_EQ (mt_b->modulation.get_offset(), 0.25f);
}

TEST_F (ModulationUpdaterTest, TheAudioSideNeverAllocatesOrWaitsWhileTheMessageSidePublishes)
{
    a->global = 0.5f;
    rig->mods.add_modulation (a->uuid, "mt_a", 0.5f, true);
    auto* voice = rig->voice (3);
    render (voice);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> audio_allocations { 0 };
    // The audio thread counts its own allocations across the whole loop and must end with a
    // difference of zero.
    std::thread audio ([&]
    {
        float sink = 0.0f;
        const auto start = test::thread_allocation_count();
        while (! stop)
        {
            // Each block starts a note, renders, sends a controller and releases the note, so the
            // event paths run alongside the modulation reads.
            rig->provider.note_started (voice);
            render (voice);
            rig->provider.controller (1, 1, 64);
            rig->provider.note_released (voice);
            // The sink collects both reads, and the assertion at the end requires the sum to be
            // finite.
            sink += param->get_modulated_value() + param->get_voice_modulated_value (voice);
            ++blocks;
        }
        audio_allocations = test::thread_allocation_count() - start;
        EXPECT_TRUE (std::isfinite (sink));
    });

    for (int round = 0; round < 40; ++round)
    {
        // Each round adds a source, alternating between CFO and ADSR, and targets both "mt_a" and
        // "mt_b". Every third round removes a's modulation of "mt_a", and the other rounds re-add
        // it if it is missing. Each round then removes the last source of the new type from the
        // strip tree and clears "mt_b".
        auto src = rig->add_source (round % 2 == 0 ? "CFO" : "ADSR");
        src->global = 0.1f;
        rig->mods.add_modulation (src->uuid, "mt_a", 0.5f, true);
        rig->mods.add_modulation (src->uuid, "mt_b", -0.5f, true);
        if (round % 3 == 0)
            rig->mods.remove_modulation (a->uuid, "mt_a");
        else if (! rig->mods.has_modulation (a->uuid, "mt_a"))
            rig->mods.add_modulation (a->uuid, "mt_a", 0.5f, true);
        rig->strip.get_tree().removeChild (rig->strip.get_tree().indexOf (rig->strip.get_mod_srcs_of_type (src->get_type_name()).getLast()), nullptr);
        rig->mods.remove_modulations_of_dest ("mt_b");
    }
    // The message thread waits for at least 200 blocks, so enough audio work overlaps the
    // publishing even if the rounds finish first.
    while (blocks < 200)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ (audio_allocations.load(), 0u);
    EXPECT_GE (blocks.load(), 200);
}
}
