#include "SynthRig.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
class TheVoiceTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        rig = std::make_unique<test::SynthRig>();
        rig->synth->set_sample (test::harmonic_set (6));
    }
    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    // The voice's block render inside the real-time guard, as the synthesiser's loop runs it.
    void render_voice (TheVoice& voice)
    {
        auto& synth = *rig->synth;
        juce::AudioBuffer<float> buffer (rig->out.channels, 2, 32);
        synth.clear_buses (rig->out, 32);
        test::RealtimeGuard guard;
        voice.renderNextBlock (buffer, 0, 32);
    }

    std::unique_ptr<test::SynthRig> rig;
};
}

TEST_F (TheVoiceTest, TheDryBusGetsAQuarterOfTheFilterSectionsOutput)
{
    // Filter block x2 when it runs; filter gain 2^v; the section is bypassed, gain included,
    // once its switch is off and its ramp has finished.
    struct Case { float fil_on; float fil_gain; bool block; float factor; };
    const Case cases[] = {
        { 0.0f, 1.0f, true, 1.0f },
        { 1.0f, 1.0f, true, 4.0f },
        { 1.0f, 0.0f, false, 1.0f },
        { 1.0f, -1.0f, true, 1.0f },
        { 1.0f, 3.0f, false, 8.0f },
    };
    for (const auto& c : cases)
    {
        rig = std::make_unique<test::SynthRig>();
        rig->synth->set_sample (test::harmonic_set (6));
        if (c.block)
            rig->use_filter_block();
        rig->set ("fil_on", c.fil_on);
        rig->set ("z03_03_fil_gain", c.fil_gain);
        rig->synth->prepare (48000.0);

        rig->note_on (60);
        auto& voice = *rig->voice_with_key (60);
        for (int b = 0; b < 40; ++b)
            render_voice (voice);

        const auto& dry = *rig->synth->dry_bus;
        const auto& osc = *voice.osc->out;
        float peak = 0.0f;
        for (int i = 0; i < 32; ++i)
        {
            EXPECT_FLOAT_EQ (dry.left.data[i], 0.25f * c.factor * osc.left.data[i]) << c.fil_on << " " << c.fil_gain << " " << i;
            EXPECT_FLOAT_EQ (dry.right.data[i], 0.25f * c.factor * osc.right.data[i]);
            peak = std::max (peak, std::abs (osc.left.data[i]));
        }
        EXPECT_GT (peak, 0.001f) << "the oscillator sounds";
    }
}

TEST_F (TheVoiceTest, TheFilterSectionsWetMixHoldsAsItMovesToAndFromFullyWet)
{
    // Filter block x2, section gain 1: once the mix ramp rests the dry bus gets a quarter of
    // (2 m + 1 - m) times the oscillator. A fully wet section keeps no dry samples; each later
    // step must have them again.
    rig->use_filter_block();
    rig->set ("fil_on", 1.0f);
    rig->set ("z03_03_fil_gain", 0.0f);
    rig->synth->prepare (48000.0);
    rig->note_on (60);
    auto& voice = *rig->voice_with_key (60);
    for (const float m : { 1.0f, 0.5f, 1.0f, 0.25f, 0.0f, 1.0f })
    {
        rig->set ("fil_chain_mix", m);
        for (int b = 0; b < 40; ++b)
            render_voice (voice);
        const auto& dry = *rig->synth->dry_bus;
        const auto& osc = *voice.osc->out;
        for (int i = 0; i < 32; ++i)
        {
            EXPECT_FLOAT_EQ (dry.left.data[i], 0.25f * (1.0f + m) * osc.left.data[i]) << m << " " << i;
            EXPECT_FLOAT_EQ (dry.right.data[i], 0.25f * (1.0f + m) * osc.right.data[i]) << m << " " << i;
        }
    }
}

TEST_F (TheVoiceTest, NoteStartWarmsOscillatorAndFilterUpWithoutMovingTheEnvelope)
{
    rig->use_filter_block();
    rig->set ("z00_main_adsr_A", 0.1f);
    rig->synth->prepare (48000.0);

    rig->note_on (69);
    auto& voice = *rig->voice_with_key (69);
    auto& block = test::EngineRig::block (*voice.get_fil_chain(), "GainBlock_1");
    EXPECT_EQ (block.processed, 4 + 1) << "four warm-up steps of 32, then the first heard block";
    EXPECT_FLOAT_EQ (block.note_frequency, 440.0f);

    // The envelope made exactly the 32 steps of the heard block from its start at 0.
    AnalogADSR reference = voice.amp_env;
    reference.stage = AnalogADSR::attack;
    reference.output = 0.0;
    for (int i = 0; i < 32; ++i)
        reference.process_sample();
    EXPECT_EQ (voice.amp_env.stage, AnalogADSR::attack);
    EXPECT_DOUBLE_EQ (voice.amp_env.output, reference.output);
    EXPECT_GT (voice.amp_env.output, 0.0);

    // A voice started while another sounds in mono mode only carries its key: no warm-up.
    rig->set ("mono_mode", 1.0f);
    rig->render();
    rig->note_on (60);
    rig->note_on (64);
    auto& silent = *rig->voice_with_key (64);
    EXPECT_EQ (test::EngineRig::block (*silent.get_fil_chain(), "GainBlock_1").processed, 0);
}

TEST_F (TheVoiceTest, AKilledVoiceIsSilentInItsNextBlockAndThenIdle)
{
    rig->synth->prepare (48000.0);
    rig->note_on (60);
    auto& voice = *rig->voice_with_key (60);
    ASSERT_EQ (voice.kill(), Voice::playing);
    EXPECT_TRUE (voice.is_playing()) << "until its next block";

    render_voice (voice);
    EXPECT_FALSE (voice.is_playing());
    EXPECT_FALSE (voice.isActive());
    EXPECT_EQ (rig->synth->active_voices.load(), 0);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (rig->synth->dry_bus->left.data[i], 0.0f);

    // An idle voice ends at once.
    EXPECT_EQ (voice.kill(), Voice::idle);
    EXPECT_FALSE (voice.kill_requested.load());
}

TEST_F (TheVoiceTest, PitchFollowsKeyBendsAndTheLimitedKeyRange)
{
    rig->synth->pitch_bend_range = 2.0f;
    rig->synth->glide_range = 48.0f;
    rig->synth->prepare (48000.0);

    struct Case { int key; int note_bend; int master_bend; float expected; };
    const Case cases[] = {
        { 69, 8192, 8192, 69.0f },
        { 0, 8192, 8192, 1.0f },
        { 127, 8192, 8192, 120.0f },
        { 60, 8192 + 4096, 8192, 84.0f },    // half of 48 semitones up
        { 60, 8192, 0, 58.0f },              // master bend, 2 semitones
    };
    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.master_bend), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (3, c.note_bend), 0);
        midi.addEvent (juce::MidiMessage::noteOn (3, c.key, (juce::uint8) 100), 0);
        rig->render (midi);
        auto& voice = *rig->voice_with_key (c.key);
        EXPECT_FLOAT_EQ (voice.compute_pitch (false), c.expected) << c.key;
        EXPECT_FLOAT_EQ (voice.osc->get_pitch(), c.expected);
        EXPECT_FLOAT_EQ (voice.frequency_of (69.0f + 12.0f), 880.0f);
        rig->synth->stop_all_voices();
        rig->render();
    }
}
}
