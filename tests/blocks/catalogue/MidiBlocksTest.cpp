/*
 * Drives the MIDI blocks of the catalogue's midi chain: chord, scale, transpose and arpeggiator.
 * The fixture builds that chain once, with no voice. press sends one note-on through a single
 * block in one 32-sample call and returns the note-on numbers left in the buffer. It then resets
 * the block's MIDI state, so no held notes carry into the next press. The transformer cases reset
 * every block to defaults before applying their own setup. The arpeggiator test instead reads the
 * clock and pattern fields that one process call derives from the parameters.
 */
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/MidiBlocks.h"
#include "core/Playhead.h"
#include "params/PluginParam.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vexa
{
namespace
{
using test::first_of;

class MidiBlocksTest : public test::CatalogueRig
{
protected:
    // Built without a voice, so these blocks are shared across notes.
    MidiBlocksTest() { blocks = build (*defs.midi_chain, nullptr); }

    // The note-ons one key press gives, the block processed once with the chain's switch.
    static std::vector<int> press (VoiceBlock& block, int key, bool chain_on)
    {
        juce::MidiBuffer midi;
        // Space is reserved before the guarded call, so the notes the block adds fit into memory
        // that is already allocated.
        midi.ensureSize (NoteTransformer::output_reserve_bytes);
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), 0);
        {
            test::RealtimeGuard guard;
            block.process_midi (midi, 32, chain_on);
        }
        std::vector<int> notes;
        for (const auto meta : midi)
            if (meta.getMessage().isNoteOn())
                notes.push_back (meta.getMessage().getNoteNumber());
        // Clears what the block kept from this press, so later presses start clean.
        block.reset_midi();
        return notes;
    }

    std::vector<std::shared_ptr<VoiceBlock>> blocks;
};
}

// Each row sets the block's parameters, then presses a key.
TEST_F (MidiBlocksTest, TransformersTakeTheirSettingsFromTheParameters)
{
    auto* chord = first_of<MidiChordBlock> (blocks);
    auto* scale = first_of<MidiScaleBlock> (blocks);
    auto* transpose = first_of<MidiTransposeBlock> (blocks);
    ASSERT_TRUE (chord != nullptr && scale != nullptr && transpose != nullptr);

    // Parameters 0 to 11 are the scale's notes counted in semitones from C. Only 0 (C) and 4 (E)
    // stay on.
    auto only_c_and_e = [scale]
    {
        for (int k = 0; k < 12; ++k)
            scale->param (k)->set_value01 (k == 0 || k == 4 ? 1.0f : 0.0f);
    };
    struct Case
    {
        const char* name;
        VoiceBlock* block;
        std::function<void()> setup;
        bool chain_on;
        int key;
        std::vector<int> expected;
    };
    // Worked values: chord interval -4.5 rounds to -5, giving 60 and 55. Transpose 100 + 5 + 36 =
    // 141 is above 127 and folds down two octaves to 117. D (62) snaps to E (64). A scale with
    // every note off passes 61 unchanged.
    const Case cases[] = {
        { "chord 0, 7: root and fifth", chord, [chord] { chord->param (1)->set_value (7.0f); }, true, 60, { 60, 67 } },
        { "chord intervals round half away from zero", chord, [chord] { chord->param (1)->set_value (-4.5f); }, true, 60, { 60, 55 } },
        { "chord with the chain off", chord, [chord] { chord->param (1)->set_value (7.0f); }, false, 60, { 60 } },
        { "chord switched off", chord, [chord] { chord->param (1)->set_value (7.0f); chord->is_on_param->set_value01 (0.0f); }, true, 60, { 60 } },
        { "scale of C and E: D goes to E", scale, only_c_and_e, true, 62, { 64 } },
        { "scale with every note off passes", scale, [scale] { for (int k = 0; k < 12; ++k) scale->param (k)->set_value01 (0.0f); }, true, 61, { 61 } },
        { "transpose +5 and +3 octaves on 100 folds to 117", transpose, [transpose] { transpose->param (0)->set_value (5.0f); transpose->param (1)->set_value (3.0f); }, true, 100, { 117 } },
        { "transpose -24", transpose, [transpose] { transpose->param (0)->set_value (-24.0f); }, true, 40, { 16 } },
    };
    for (auto& c : cases)
    {
        // Resets every block, not just the one under test, so a switch turned off in one case
        // cannot leak into the next.
        for (auto& b : blocks)
            b->reset_to_defaults();
        c.setup();
        EXPECT_EQ (press (*c.block, c.key, c.chain_on), c.expected) << c.name;
    }
}

TEST_F (MidiBlocksTest, ArpeggiatorReadsTempoStepsAndOctaves)
{
    auto* block = first_of<MidiArpBlock> (blocks);
    ASSERT_NE (block, nullptr);
    // The block needs initialising and a sample rate before the arpeggiator can compute samples
    // per tick.
    block->_init();
    block->set_sample_rate (48000.0);
    auto playhead = model.get_playhead();
    ASSERT_NE (playhead, nullptr);
    // Extra parameter 0 is the tempo source: 0 uses the block's own BPM and 1 uses the host
    // playhead.
    auto sync = block->get_extra_param (0);

    struct Case { const char* name; float sync; double host_bpm; float bpm; float rate; double samples_per_tick; };
    // At 48000 Hz and 120 BPM a beat lasts 24000 samples, and 500 is that divided by 48. The
    // host's 60 BPM doubles this to 1000, while in the first row the host's 90 BPM is ignored. A
    // host tempo of 0 leaves -1.
    const Case cases[] = {
        { "own tempo: 4 steps per whole note at 120", 0.0f, 90.0, 120.0f, 4.0f, 500.0 },
        { "host tempo", 1.0f, 60.0, 120.0f, 4.0f, 1000.0 },
        { "host tempo 0 stops the clock", 1.0f, 0.0, 120.0f, 4.0f, -1.0 },
    };
    for (auto& c : cases)
    {
        sync->set_value01 (c.sync);
        playhead->bpm = c.host_bpm;
        block->param (1)->set_value (c.bpm);
        block->param (0)->set_value (c.rate);
        juce::MidiBuffer midi;
        midi.ensureSize (ArpPlayer::out_reserve_bytes);
        block->process_midi (midi, 32, true);
        EXPECT_NEAR (block->arp.samples_per_tick, c.samples_per_tick, 1e-3) << c.name;
    }

    // "Restart" below 4 gives 8 steps; the octave range is rounded.
    const std::pair<float, int> steps[] = { { 3.0f, 8 }, { 3.4f, 8 }, { 3.6f, 4 }, { 16.0f, 16 }, { 32.0f, 32 } };
    for (auto& s : steps)
    {
        // 3.4 still gives 8 steps and 3.6 gives 4, so the value is rounded before the below-4 rule
        // applies.
        block->param (5)->set_value (s.first);
        block->param (3)->set_value (2.5f);
        juce::MidiBuffer midi;
        block->process_midi (midi, 32, true);
        EXPECT_EQ (block->arp.pattern_length, s.second) << s.first;
        // An octave range of 2.5 rounds half away from zero, to 3.
        EXPECT_EQ (block->arp.octaves, 3);
    }
}
}
