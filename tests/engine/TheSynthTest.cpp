/*
 * Tests of the synthesiser's voice management, routing and pitch, each run on a SynthRig that owns
 * the synth with its parameter model, output buffer and log. The fixture builds the rig after the
 * user-folder setup and destroys it before that teardown, and cases that need fresh state replace
 * the rig inside their loop. A test typically sets parameters, calls prepare with a rate, then
 * drives the synth with note_on, note_off and render before checking voices, buses and atomic
 * counters. Order matters: several checks hold only after prepare, and some changes show only in
 * the next rendered block.
 */
#include "SynthRig.h"

#include "support/AllocationCounter.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
class TheSynthTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // The rig is built after, and destroyed before, the base class's user-folder setup, so its
        // whole life falls inside that environment.
        rig = std::make_unique<test::SynthRig>();
    }
    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    TheSynth& synth() { return *rig->synth; }

    // Counts voices that play and are not fading out; a voice the polyphony limiter has killed
    // still plays during its quick release, so it is left out here.
    int sounding_count()
    {
        int n = 0;
        for (auto* v : synth().voices)
            n += v->is_playing() && ! v->is_fading_out() ? 1 : 0;
        return n;
    }

    std::unique_ptr<test::SynthRig> rig;
};
}

TEST_F (TheSynthTest, TheLimitFadesTheOldestUnprotectedVoiceInTheFirstBlockAfterTheNoteThatExceedsIt)
{
    // The oldest key lies between the lowest and the highest, which stay protected.
    const int keys[] = { 64, 40, 90, 65, 66, 67, 68, 69, 70 };
    // The choice index maps to a limit: choices 4 and 1 give 8 voices, choice 0 gives 4.
    struct Case { int poly_choice; int limit; };
    const Case cases[] = { { 4, 8 }, { 1, 8 }, { 0, 4 } };
    for (const auto& c : cases)
    {
        // A fresh rig per case, so voices left from the previous case cannot count against the new
        // limit.
        rig = std::make_unique<test::SynthRig>();
        rig->set ("z04_Poly", (float) c.poly_choice);
        synth().prepare (48000.0);
        EXPECT_EQ (synth().polyphony_limit(), c.limit);

        // Key 64 goes on first and so is the oldest, while 40 and 90 are the lowest and highest
        // keys of every prefix used.
        for (int k = 0; k < c.limit; ++k)
            rig->note_on (keys[k]);
        EXPECT_EQ (sounding_count(), c.limit) << c.poly_choice;
        EXPECT_EQ (synth().active_voices.load(), c.limit);

        // The note at index limit is one over the limit: key 65 for a limit of 4, key 70 for 8.
        rig->note_on (keys[c.limit]);
        auto* victim = rig->voice_with_key (64);
        ASSERT_NE (victim, nullptr);
        EXPECT_EQ (victim->amp_env.stage, AnalogADSR::release) << c.poly_choice;
        EXPECT_TRUE (victim->amp_env.fast_release);
        EXPECT_TRUE (victim->is_fading_out());
        EXPECT_EQ (sounding_count(), c.limit);
        EXPECT_FALSE (synth().too_many_voices()) << "a fading voice no longer counts";

        // It ends after its 5 ms release; the others keep sounding.
        for (int b = 0; b < 20; ++b)
            rig->render();
        // Twenty blocks of 32 samples are 640 samples, about 13 ms at 48 kHz, well past the 5 ms
        // release.
        EXPECT_EQ (rig->voice_with_key (64), nullptr);
        // The new note took the victim's place, so the count is back at the limit.
        EXPECT_EQ (synth().active_voices.load(), c.limit);
    }
}

TEST_F (TheSynthTest, TheChooserProtectsLowestAndHighestKeyAndPrefersReleasedOnes)
{
    struct Case
    {
        std::vector<int> keys;       // in order of note-on
        std::vector<int> released;   // key up (tail running)
        int expected;                // key of the chosen voice; -1 for none
    };
    const Case cases[] = {
        { {}, {}, -1 },
        { { 60 }, {}, 60 },
        { { 60, 72 }, {}, 72 },                // both protected: the bass stays
        { { 72, 60 }, {}, 72 },
        { { 64, 60, 72 }, {}, 64 },
        { { 64, 60, 72, 67 }, {}, 64 },        // oldest unprotected
        { { 64, 60, 72, 67 }, { 67 }, 67 },    // a released voice goes first
        { { 60, 64, 72 }, { 60 }, 60 },        // a released low key is not protected
    };
    for (const auto& c : cases)
    {
        rig = std::make_unique<test::SynthRig>();
        // The release setting keeps each released key's voice in its tail, which the released
        // cases rely on.
        rig->set ("z00_main_adsr_R", 5.0f);
        synth().prepare (48000.0);
        for (int key : c.keys)
            rig->note_on (key);
        for (int key : c.released)
            rig->note_off (key);

        Voice* chosen = nullptr;
        {
            test::RealtimeGuard guard;
            // Called with nullptr and inside the real-time guard, as on the audio thread.
            chosen = synth().choose_voice_to_kill (nullptr);
        }
        // The empty case yields no voice, which maps to -1.
        const int key = chosen != nullptr ? chosen->get_note().initialNote : -1;
        EXPECT_EQ (key, c.expected) << c.keys.size() << " keys, " << c.released.size() << " released";
    }
}

TEST_F (TheSynthTest, ANoteFindingAllVoicesBusyIsNotPlayed)
{
    synth().prepare (48000.0);
    juce::MidiBuffer midi;
    // Keys 40 to 63 take the 24 voices; 40 is then the lowest and 63 the highest, so 41 is the
    // oldest unprotected key when key 64 arrives.
    for (int k = 0; k < 25; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (2, 40 + k, (juce::uint8) 100), 0);
    rig->render (midi);

    EXPECT_EQ (rig->voice_with_key (40 + 24), nullptr);
    EXPECT_NE (rig->voice_with_key (40 + 23), nullptr);
    // The limiter's first choice (the oldest unprotected key) had only just started at level 0,
    // so its quick release ended it in the same block.
    EXPECT_EQ (rig->voice_with_key (41), nullptr);
    // 24 started voices minus the killed one on key 41; key 64 was never started.
    EXPECT_EQ (synth().active_voices.load(), 23);
}

TEST_F (TheSynthTest, TheFxMixRampsToTheDryBusAndJumpsInTheFirstBlockAfterPrepare)
{
    rig->set ("fx1_on", 1.0f);
    rig->set ("fx1_mix", 1.0f);
    rig->set ("fx1_wet", 0.5f);
    synth().set_sample (test::harmonic_set());
    synth().prepare (48000.0);

    const auto& dry = *synth().dry_bus;
    const auto& fx = *synth().fx_bus;
    // Exact sample-by-sample equality over both channels of the 32-sample output block.
    auto output_is = [this] (const StereoBuffer& bus)
    {
        for (int i = 0; i < 32; ++i)
            if (rig->out.left.data[i] != bus.left.data[i] || rig->out.right.data[i] != bus.right.data[i])
                return false;
        return true;
    };

    rig->note_on (69);
    // The output right after note_on already equals the fx bus, so the mix took its target at
    // once.
    EXPECT_TRUE (output_is (fx)) << "no ramp in the first block";
    EXPECT_NE (dry.left.data[20], 0.0f);
    // With the wet level at 0.5 the fx bus carries half the dry signal.
    EXPECT_NEAR (fx.left.data[20], 0.5f * dry.left.data[20], 1.0e-6f);

    rig->set ("fx1_on", 0.0f);
    const int ramp_blocks = 960 / 32;   // 0.02 s at 48 kHz
    int first_dry_block = -1;
    {
        // Every block of the ramp back to the dry bus must run without a single allocation.
        test::ScopedAllocationCount allocations;
        // Stops at the first block whose output is wholly dry, or after two blocks beyond the
        // expected ramp.
        for (int b = 1; b <= ramp_blocks + 2 && first_dry_block < 0; ++b)
        {
            rig->render();
            if (output_is (dry))
                first_dry_block = b;
        }
        EXPECT_EQ (allocations.allocations(), 0u);
    }
    EXPECT_EQ (first_dry_block, ramp_blocks + 1) << "the ramp's last step falls on the last sample of a block";

    // A new rate: the next block takes the target at once again.
    rig->set ("fx1_on", 1.0f);
    // Preparing for a new rate makes the mix jump to its target again, here after fx1 was turned
    // back on.
    synth().prepare (44100.0);
    rig->note_on (72);
    EXPECT_TRUE (output_is (fx));
}

TEST_F (TheSynthTest, SwitchingMonoModeEndsEveryVoiceInTheNextBlock)
{
    synth().prepare (48000.0);
    for (int key : { 60, 64, 67 })
        rig->note_on (key);
    ASSERT_EQ (synth().active_voices.load(), 3);

    for (float mono : { 1.0f, 0.0f })
    {
        // Both directions are checked: switching mono on and then off again.
        rig->set ("mono_mode", mono);
        rig->render();
        EXPECT_EQ (synth().active_voices.load(), 0) << mono;
        for (auto* v : synth().voices)
            EXPECT_FALSE (v->is_playing());
        // The note book's mode follows the parameter once a block has run.
        EXPECT_EQ (synth().book.mono, mono > 0.5f);

        // Two held keys: in mono mode only the owner voice sounds, in poly mode every active voice
        // does.
        for (int key : { 60, 64 })
            rig->note_on (key);
        // In mono mode only the first key's voice sounds.
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ (synth().is_voice_sounding (i), mono > 0.5f ? i == synth().book.owner_voice : synth().is_voice_active (i));
    }
}

TEST_F (TheSynthTest, PanicEndsEveryVoiceAndClearsTheBookInTheNextBlock)
{
    // Mono mode makes the note book hold the keys; the first render applies the mode before any
    // note.
    rig->set ("mono_mode", 1.0f);
    synth().prepare (48000.0);
    rig->render();
    for (int key : { 60, 64 })
        rig->note_on (key);
    ASSERT_EQ (synth().book.get_num_held(), 2);

    // The reset is only requested here; the following render carries it out.
    synth().reset_all();
    rig->render();
    EXPECT_EQ (synth().active_voices.load(), 0);
    EXPECT_EQ (synth().book.get_num_held(), 0);
    EXPECT_EQ (synth().book.owner_voice, -1);
    EXPECT_EQ (synth().note_tracker.num_notes(), 0) << "the note book still holds the ended notes";
}

TEST_F (TheSynthTest, SampleLengthOfEachOscillator)
{
    auto set = test::harmonic_set();
    // The set's duration becomes oscillator 1's length; the other oscillators keep the empty set's
    // 0.2.
    set->duration = 1.5;
    synth().set_sample (set);
    EXPECT_DOUBLE_EQ (synth().get_sample_length (1), 1.5);
    EXPECT_DOUBLE_EQ (synth().get_sample_length (2), 0.2) << "oscillator 2 keeps the empty set's sample";
    EXPECT_DOUBLE_EQ (synth().get_sample_length (7), 0.2);

    // Clearing the set falls back to the empty set's 0.2, not to 1.0.
    synth().set_sample (nullptr);
    EXPECT_DOUBLE_EQ (synth().get_sample_length (1), 0.2);

    // Publishing null straight into oscillator 1's slot gives 1.0 and logs one error line.
    synth().osc1_sample.publish (nullptr);
    EXPECT_DOUBLE_EQ (synth().get_sample_length (1), 1.0);
    EXPECT_EQ (rig->log.count_lines_containing ("ERROR: Cant determine length of sample 1 as it does not exist"), 1);
}

TEST_F (TheSynthTest, Key69SoundsAtTheReferencePitchInEveryQuality)
{
    struct Case { float reference; int cpu_mode; };
    const Case cases[] = { { 440.0f, 0 }, { 442.0f, 0 }, { 440.0f, 2 }, { 442.0f, 2 } };
    for (const auto& c : cases)
    {
        rig = std::make_unique<test::SynthRig>();
        // Quality and reference pitch are set before prepare, so the voices start with both.
        synth().set_cpu_mode (c.cpu_mode);
        synth().set_reference_pitch (c.reference);
        synth().set_sample (test::harmonic_set());
        synth().prepare (48000.0);

        rig->note_on (69);
        auto& voice = *rig->voice_with_key (69);
        EXPECT_EQ (voice.osc->get_cpu_mode(), c.cpu_mode);
        EXPECT_FLOAT_EQ (voice.osc->get_frequency(), c.reference) << c.cpu_mode;

        std::vector<float> left;
        // The first 150 blocks (4800 samples, 0.1 s) are skipped; the next 450 blocks, 14400
        // samples, are measured.
        for (int b = 0; b < 600; ++b)
        {
            rig->render();
            if (b >= 150)
                left.insert (left.end(), rig->out.left.data, rig->out.left.data + 32);
        }
        // Cents from the ratio: 1200 times log2 of measured over reference, within one cent either
        // way.
        const double cents = 1200.0 * std::log2 (test::measured_hz (left, 48000.0) / c.reference);
        EXPECT_NEAR (cents, 0.0, 1.0) << c.reference << " Hz, quality " << c.cpu_mode;
    }
}

TEST_F (TheSynthTest, ANewQualityReachesEveryVoiceOnceARateIsKnown)
{
    synth().set_cpu_mode (1);
    // The voice stores the new mode at once, but its oscillator keeps mode 0 until a rate is
    // known.
    EXPECT_EQ (rig->voice_of (3).cpu_mode, 1);
    EXPECT_EQ (rig->voice_of (3).osc->get_cpu_mode(), 0) << "nothing prepared yet";

    synth().prepare (48000.0);
    EXPECT_EQ (rig->voice_of (3).osc->get_cpu_mode(), 1);

    // Once prepared, a new mode reaches every oscillator without another prepare.
    synth().set_cpu_mode (2);
    for (auto* v : synth().voices)
        EXPECT_EQ (static_cast<TheVoice*> (v)->osc->get_cpu_mode(), 2);
}
}

namespace vexa
{
TEST_F (TheSynthTest, TheArpeggiatorRunsOnlyWhenItIsInItsSequenceAndTheMidiChainIsOn)
{
    struct Case { bool placed; float chain_on; bool with_switch; bool expected; };
    const Case cases[] = {
        { true, 1.0f, true, true },
        { true, 0.0f, true, false },
        { false, 1.0f, true, false },
        { true, 1.0f, false, false },   // a MIDI chain without on switch
    };
    for (const auto& c : cases)
    {
        rig = std::make_unique<test::SynthRig>();
        // A MIDI chain holding exactly one MidiArp block, picked from the chain definitions by
        // type id.
        BlockChainDefs defs;
        defs.add_blocks();
        BlockStripState strip (juce::Identifier ("midi"), rig->model.state_lock, rig->model.undo_manager, &rig->model);
        // Without the switch case the chain has no on parameter at all, and the arpeggiator must
        // not run.
        auto chain = std::make_shared<BlockChain> (strip, c.with_switch ? rig->model.get_param ("midi_on") : nullptr);
        for (const auto& creator : defs.midi_chain->creators)
            if (creator.args.type_id == "MidiArp")
                chain->add_block (creator (nullptr, nullptr), "ARP");
        ASSERT_EQ (chain->blocks_of_type ("MidiArp").size(), 1);
        // Only an inserted block is part of the chain's sequence; the added block alone is not.
        if (c.placed)
            chain->insert_block (chain->blocks_of_type ("MidiArp").getFirst()->instance_id, 0);
        rig->set ("midi_on", c.chain_on);

        synth().set_midi_chain (chain);
        EXPECT_FALSE (synth().is_arp_running()) << "found by prepare";
        synth().prepare (48000.0);
        // The arpeggiator object exists after prepare in every case; only whether it runs differs.
        EXPECT_NE (synth().arp, nullptr);
        EXPECT_EQ (synth().is_arp_running(), c.expected) << c.placed << " " << c.chain_on << " " << c.with_switch;
        // The chain must not outlive its strip.
        synth().set_midi_chain (nullptr);
    }
}
}

namespace vexa
{
TEST_F (TheSynthTest, InMonoModeTheSoundingVoiceGlidesToTheNewestHeldKeyAndBack)
{
    rig->set ("mono_mode", 1.0f);
    rig->set ("porta_mode", 1.0f);
    rig->set ("legato_time", 0.1f);
    synth().prepare (48000.0);
    // One render first, so mono and portamento apply before the first note.
    rig->render();

    rig->note_on (60);
    auto& owner = *rig->voice_with_key (60);
    EXPECT_FLOAT_EQ (owner.osc->get_pitch(), 60.0f) << "the first key starts at its own pitch";

    // Renders 200 blocks (6400 samples, about 0.13 s at 48 kHz), checks the pitch never moves away
    // from the target, and that it ends exactly on it.
    auto glide_to = [&] (float target)
    {
        float previous = owner.osc->get_pitch();
        bool monotonic = true;
        for (int b = 0; b < 200; ++b)
        {
            rig->render();
            const float now = owner.osc->get_pitch();
            monotonic = monotonic && (target > previous ? now >= previous : now <= previous);
            previous = now;
        }
        EXPECT_TRUE (monotonic) << target;
        EXPECT_FLOAT_EQ (owner.osc->get_pitch(), target);
    };

    rig->note_on (72);
    // The pitch after the note_on block: above 60 but below 61.
    const float first_step = owner.osc->get_pitch();
    EXPECT_GT (first_step, 60.0f);
    EXPECT_LT (first_step, 61.0f) << "a 0.1 s glide, not a jump";
    glide_to (72.0f);

    // The newest key goes up: back to the one still held; the sounding voice is not released.
    rig->note_off (72);
    glide_to (60.0f);
    // The owner voice stays in the playing state throughout, and stays the only active voice.
    EXPECT_EQ (owner.state.load(), Voice::playing);
    EXPECT_EQ (synth().active_voices.load(), 1);
}
}
