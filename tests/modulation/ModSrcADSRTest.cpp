/*
 * Tests the envelope modulation sources: ModSrcADSR, whose numbered slots run their own envelopes,
 * and ModSrcMainADSR, whose level is the voice's amp_env. Each test runs on a 24-voice Synth at 1
 * kHz, built over a test ModSysRig. Sources are driven the way voices drive them: note_started,
 * then render passes of voice_pre_render and voice_post_render, then note_released, gate_on or
 * voice_ended. The tests check which parameters each source finds, the values it publishes,
 * sharing in mono mode, restart behaviour and creation through the registry.
 */
#include "modulation/ModSrcADSR.h"

#include "modulation/ModSysRig.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// Envelope parameters under the ids both source types look for, registered once per process.
bool register_envelope_params()
{
    // The prefixes cover the main envelope, slot 1 and slot 2. With attack and decay at 0, the
    // level goes straight to the sustain of 0.5, and times the amount of 0.5 this gives the 0.25
    // the tests expect. Release default01 0.1 over 0..10 is what the main test reads as 1 s.
    juce::StringArray prefixes { "z00_main_adsr_", "z01_ADSR_01_", "z01_ADSR_02_" };
    for (const auto& prefix : prefixes)
    {
        register_description (ParamDecl (prefix + "A", "A", "A").with_range (0, 10).with_default01 (0.0f));
        register_description (ParamDecl (prefix + "D", "D", "D").with_range (0, 10).with_default01 (0.0f));
        register_description (ParamDecl (prefix + "S", "S", "S").with_default01 (0.5f));
        register_description (ParamDecl (prefix + "R", "R", "R").with_range (0, 10).with_default01 (0.1f));
        register_description (ParamDecl (prefix + "ratio_a", "RA", "RA").with_range (0.0001f, 100).with_default01 (0.0f));
        register_description (ParamDecl (prefix + "ratio_dr", "RDR", "RDR").with_range (0.0001f, 100).with_default01 (0.0f));
        // The main envelope's amount is declared without the slots' "adsr_".
        const juce::String amount = prefix == "z00_main_adsr_" ? "amt" : "adsr_amt";
        register_description (ParamDecl (prefix + amount, "AMT", "AMT").with_default01 (0.5f));
    }
    return true;
}

class ModSrcADSRTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // A function-local static, so registration runs in the first SetUp only and later fixtures
        // do not register the same ids again.
        static const bool registered = register_envelope_params();
        (void) registered;
        rig = std::make_unique<test::ModSysRig>();
        // At 1000 Hz one sample is one millisecond, so the sample counts in these tests read as
        // milliseconds.
        synth = std::make_unique<Synth> (24, &rig->provider, rig->params);
        for (int i = 0; i < 24; ++i)
            synth->add_voice (new Voice (synth.get()));
        synth->prepare (1000.0);
    }

    void TearDown() override
    {
        // The synth is destroyed before the rig because it was built with pointers to the rig's
        // provider and parameters.
        synth.reset();
        rig.reset();
        UserFoldersTest::TearDown();
    }

    juce::ValueTree slot_tree (int n)
    {
        juce::ValueTree tree (StateIds::ADSR);
        tree.setProperty (StateIds::MOD_SRC_INDEX, n, nullptr);
        return tree;
    }

    // Start, then one render pass as the voice runs it: parameters, n steps, publication.
    static void pass (IModSrc& src, Voice* v, int n, bool main)
    {
        src.voice_pre_render (v, n);
        // Only the main source's level lives in the voice's amp_env, so for it the caller must
        // step that envelope between the two calls.
        if (main)
            v->amp_env.process (n);
        src.voice_post_render (v, n);
    }

    std::unique_ptr<test::ModSysRig> rig;
    std::unique_ptr<Synth> synth;
};
}

TEST_F (ModSrcADSRTest, SlotSourcesFindTheirNumberedParameters)
{
    ModSrcADSR one (slot_tree (1), "u1", synth.get());
    ModSrcADSR two (slot_tree (2), "u2", synth.get());
    EXPECT_EQ (one.params.attack, rig->params->get_param ("z01_ADSR_01_A"));
    EXPECT_EQ (one.params.amount, rig->params->get_param ("z01_ADSR_01_adsr_amt"));
    EXPECT_EQ (two.params.ratio_dr, rig->params->get_param ("z01_ADSR_02_ratio_dr"));
    EXPECT_NE (two.params.ratio_dr, nullptr);
    ModSrcMainADSR main (juce::ValueTree (StateIds::MAIN_ADSR), "m", synth.get());
    EXPECT_EQ (main.params.sustain, rig->params->get_param ("z00_main_adsr_S"));
    EXPECT_EQ (main.params.amount, rig->params->get_param ("z00_main_adsr_amt"));
    EXPECT_NE (main.params.amount, nullptr);
    EXPECT_EQ (one.get_type_name(), "ADSR");
    EXPECT_EQ (main.get_type_name(), "MAIN_ADSR");
    EXPECT_FALSE (one.is_bipolar());
    EXPECT_FALSE (main.is_bipolar());
    // The source is built after prepare, yet its per-voice envelopes still carry the synth's 1000
    // Hz rate.
    EXPECT_EQ (one.envelopes[3]->sample_rate, 1000.0);
}

TEST_F (ModSrcADSRTest, ValueIsLevelTimesAmountForBothTypes)
{
    ModSrcADSR slot (slot_tree (1), "u1", synth.get());
    ModSrcMainADSR main (juce::ValueTree (StateIds::MAIN_ADSR), "m", synth.get());
    auto* v = synth->voices[3];
    // The voice is marked playing and counted as on, so get_global_value sees one active voice.
    v->state = Voice::playing;
    synth->count_voice_on();
    for (IModSrc* src : { (IModSrc*) &slot, (IModSrc*) &main })
    {
        const bool is_main = src == &main;
        src->note_started (v);
        {
            test::RealtimeGuard guard;
            for (int i = 0; i < 4; ++i)
                pass (*src, v, 32, is_main);
        }
        // 4 passes of 32 samples is 128 samples. With zero attack and decay the level holds at
        // sustain 0.5, times amount 0.5 gives 0.25. A null voice reads the same value as the
        // global one.
        EXPECT_FLOAT_EQ (src->get_value (v), 0.25f) << src->get_type_name();
        EXPECT_FLOAT_EQ (src->get_global_value(), 0.25f) << src->get_type_name();
        EXPECT_FLOAT_EQ (src->get_value (nullptr), 0.25f) << src->get_type_name();
    }
    EXPECT_FLOAT_EQ (v->amp_env.level_param, 0.5f);

    // No active voice: global 0.
    v->state = Voice::idle;
    synth->count_voice_off();
    EXPECT_EQ (slot.get_global_value(), 0.0f);
    EXPECT_EQ (main.get_global_value(), 0.0f);
}

TEST_F (ModSrcADSRTest, InMonoModeEveryVoiceReadsTheOwnersEnvelope)
{
    ModSrcADSR slot (slot_tree (1), "u1", synth.get());
    auto* owner = synth->voices[2];
    auto* other = synth->voices[7];
    synth->book.set_mono (true);
    synth->book.note_on (2, 60);
    synth->book.note_on (7, 64);
    // Only the owner is started and rendered. The other voice never gets a pass, so its 0.25 can
    // only come from the owner's envelope.
    slot.note_started (owner);
    for (int i = 0; i < 4; ++i)
        pass (slot, owner, 32, false);
    EXPECT_FLOAT_EQ (slot.get_value (other), 0.25f);
    EXPECT_FLOAT_EQ (slot.get_global_value(), 0.25f);
}

TEST_F (ModSrcADSRTest, NoteStartDuringReleaseRestartsTheSlotFromZero)
{
    ModSrcADSR slot (slot_tree (1), "u1", synth.get());
    auto* v = synth->voices[0];
    slot.note_started (v);
    for (int i = 0; i < 4; ++i)
        pass (slot, v, 32, false);
    slot.note_released (v);
    // Ten samples into a one-second release, the output is still above zero.
    pass (slot, v, 10, false);
    ASSERT_EQ (slot.envelopes[0]->stage, AnalogADSR::release);
    ASSERT_GT (slot.envelopes[0]->output, 0.0);

    // note_started during release is a hard restart: both the envelope output and the published
    // value drop to 0.
    slot.note_started (v);
    EXPECT_EQ (slot.envelopes[0]->output, 0.0);
    EXPECT_EQ (slot.values[0].load(), 0.0f);

    // A mono re-trigger continues from the level instead.
    pass (slot, v, 32, false);
    // This is the level after one more pass from zero. An unchanged output after gate_on shows
    // that it only moves the stage back to attack.
    const double level = slot.envelopes[0]->output;
    slot.gate_on (v);
    EXPECT_EQ (slot.envelopes[0]->output, level);
    EXPECT_EQ (slot.envelopes[0]->stage, AnalogADSR::attack);

    // voice_ended sends the envelope straight to idle without running a release.
    slot.voice_ended (v);
    EXPECT_EQ (slot.envelopes[0]->stage, AnalogADSR::idle);
}

TEST_F (ModSrcADSRTest, MainSourceDrivesTheVoiceEnvelope)
{
    ModSrcMainADSR main (juce::ValueTree (StateIds::MAIN_ADSR), "m", synth.get());
    auto* v = synth->voices[0];
    main.note_started (v);
    EXPECT_EQ (v->amp_env.stage, AnalogADSR::attack);
    // voice_pre_render copies the source's parameters into the voice's amp_env, which is how the
    // release and sustain checks below can see them.
    main.voice_pre_render (v, 32);
    // Release 1 s at 1 kHz, sustain 0.5: the parameters reached the voice's envelope.
    EXPECT_NEAR (v->amp_env.release_rate, 1000.0, 0.01);
    EXPECT_FLOAT_EQ ((float) v->amp_env.sustain_level, 0.5f);
    main.note_released (v);
    EXPECT_EQ (v->amp_env.stage, AnalogADSR::release);
    main.voice_ended (v);
    EXPECT_EQ (v->amp_env.stage, AnalogADSR::idle);
}

TEST_F (ModSrcADSRTest, RegistryBuildsBothTypes)
{
    // Both types are registered before use. create_mod_src_tree builds a state tree by type name,
    // and the casts check that each tree yields the right concrete class.
    ModSrcRegistry registry (std::make_shared<IModSys>());
    registry.register_main_adsr_type();
    registry.register_adsr_type();
    auto slot = registry.create_mod_src (registry.create_mod_src_tree ("ADSR"), *synth);
    auto main = registry.create_mod_src (registry.create_mod_src_tree ("MAIN_ADSR"), *synth);
    ASSERT_NE (std::dynamic_pointer_cast<ModSrcADSR> (slot), nullptr);
    ASSERT_NE (std::dynamic_pointer_cast<ModSrcMainADSR> (main), nullptr);
}
}
