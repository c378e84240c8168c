/*
 * Checks the MIDI note transformers (transposer, scale and chord) by filling a MidiBuffer, calling
 * process on it in place and comparing a text rendering of the result. Each transformer records
 * which output notes every held key started, counted by held_total and note_map_count. That record
 * lets a note-off follow the mapping chosen at its note-on, even after set changes. A shared
 * output note ends only with its last key. Further tests cover pitch folding, pass-through of
 * other messages, reset, a full map checked inside a RealtimeGuard, and how init_note_map sizes
 * the map.
 */
#include "blocks/dsp/NoteTransformer.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace vexa
{
namespace
{
// Velocity 100 makes these real presses; the velocity-0 note-on is built separately in the test
// that expects it to send nothing.
juce::MidiMessage on (int note, int channel = 1) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
juce::MidiMessage off (int note, int channel = 1) { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64); }

// The buffer as text: "on 60@3" for a note-on of note 60 at sample 3, "off", or the status in hex.
std::string describe (const juce::MidiBuffer& midi)
{
    std::string s;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (! s.empty())
            s += ' ';
        // Note-ons are tested before note-offs, and anything else falls back to the raw status
        // byte: a controller on channel 1 reads "b0" and a pitch wheel on channel 2 reads "e1".
        if (m.isNoteOn())
            s += "on " + std::to_string (m.getNoteNumber());
        else if (m.isNoteOff())
            s += "off " + std::to_string (m.getNoteNumber());
        else
            s += juce::String::toHexString (m.getRawData()[0]).toStdString();
        s += "@" + std::to_string (meta.samplePosition);
    }
    return s;
}

std::string run (NoteTransformer& t, std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    // The buffer reserves the same output_reserve_bytes as the allocation test, so chords that add
    // notes grow it within that reserve.
    midi.ensureSize (NoteTransformer::output_reserve_bytes);
    for (auto& e : events)
        midi.addEvent (e.first, e.second);
    // process rewrites the buffer in place, so the text describes what the transformer left in it.
    t.process (midi);
    return describe (midi);
}
}

TEST (NoteTransformer, FoldKeepsThePitchClassInsideTheMidiRange)
{
    // The fold keeps the pitch class and moves by octaves into 0..127: 160 has class 4, and the
    // highest note of class 4 not above 127 is 124; -13 has class 11 and rises to 11.
    const int cases[][2] = { { -1, 11 }, { -12, 0 }, { -13, 11 }, { -24, 0 }, { 0, 0 }, { 127, 127 },
                             { 128, 116 }, { 139, 127 }, { 140, 116 }, { 160, 124 } };
    for (auto& c : cases)
        EXPECT_EQ (fold_note (c[0]), c[1]) << c[0];
    // 120 + 12 = 132 is a C, and the highest C within range is 120, so the transposition folds
    // back to the key itself.
    EXPECT_EQ (transpose_note (120, 12), 120);
    EXPECT_EQ (transpose_note (5, -24), 5);
}

// Each row presses one key, then releases it: the note-ons it sends and the note-offs that follow
// (in the order the map gives them back: a released entry is filled by the last live one).
TEST (NoteTransformer, KeysBecomeTheirOutputNotesAndReleaseThem)
{
    // Each row carries a factory, so every row gets a fresh transformer with no held keys left by
    // the previous one.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<NoteTransformer>()> make;
        int key;
        const char* pressed;
        const char* released;
    };
    auto transposer = [] (bool is_on, int semis) { return [=] { auto t = std::make_unique<MPTransposer>(); t->set (is_on, semis); return std::unique_ptr<NoteTransformer> (std::move (t)); }; };
    auto scale = [] (int mask) { return [=] { auto t = std::make_unique<MPScale>(); t->set (true, mask); return std::unique_ptr<NoteTransformer> (std::move (t)); }; };
    auto chord = [] (bool is_on, std::array<int, 6> i) { return [=] { auto t = std::make_unique<MPChord>(); t->set (is_on, i[0], i[1], i[2], i[3], i[4], i[5]); return std::unique_ptr<NoteTransformer> (std::move (t)); }; };
    // Worked cases: +41 on key 100 gives 141, which folds to 117. Mask 17 sets bits 0 and 4, so
    // only C and E are allowed. Mask 256 sets bit 8 (G#), and 127 folds to 116. The chord 12 and
    // -24 on 120 gives 132, folded to 120, and 96.
    const Case cases[] = {
        { "transpose +12 folds into the top octave", transposer (true, 12), 120, "on 120@0", "off 120@5" },
        { "transpose -24 folds into the bottom octave", transposer (true, -24), 5, "on 5@0", "off 5@5" },
        { "trans +5, oct +3", transposer (true, 41), 100, "on 117@0", "off 117@5" },
        { "transposer off passes the key", transposer (false, 7), 60, "on 60@0", "off 60@5" },
        { "C and E: D goes up to E", scale (17), 62, "on 64@0", "off 64@5" },
        { "C and E: C# goes to C", scale (17), 61, "on 60@0", "off 60@5" },
        { "G# only: 127 folds to 116", scale (256), 127, "on 116@0", "off 116@5" },
        { "empty scale passes the key", scale (0), 61, "on 61@0", "off 61@5" },
        { "major triad", chord (true, { 0, 4, 7, 0, 0, 0 }), 60, "on 60@0 on 64@0 on 67@0", "off 60@5 off 67@5 off 64@5" },
        { "a zero after an interval repeats the root once", chord (true, { 0, 7, 0, 12, 0, 0 }), 60,
          "on 60@0 on 67@0 on 72@0", "off 72@5 off 60@5 off 67@5" },
        { "chord intervals fold", chord (true, { 12, -24, 0, 0, 0, 0 }), 120, "on 120@0 on 96@0", "off 120@5 off 96@5" },
        { "chord off passes the key", chord (false, { 0, 4, 7, 0, 0, 0 }), 60, "on 60@0", "off 60@5" },
    };
    for (auto& c : cases)
    {
        auto t = c.make();
        // Press and release go through separate process calls, so the mapping made at sample 0
        // must still be held when the note-off arrives at sample 5.
        EXPECT_EQ (run (*t, { { on (c.key), 0 } }), c.pressed) << c.name;
        EXPECT_EQ (run (*t, { { off (c.key), 5 } }), c.released) << c.name;
        // Both counters must return to zero after the release, or a held entry would linger in the
        // map.
        EXPECT_EQ (t->held_total, 0) << c.name;
        EXPECT_EQ (t->note_map_count, 0) << c.name;
    }
}

TEST (NoteTransformer, SharedOutputNoteSoundsUntilTheLastKeyIsUp)
{
    MPScale t;
    // Mask 1 allows C only, so keys 60 and 61 both map to output note 60.
    t.set (true, 1);   // C only
    // The second key reuses a sounding output note, so no second note-on is sent.
    EXPECT_EQ (run (t, { { on (60), 0 }, { on (61), 2 } }), "on 60@0");
    // Releasing 61 sends nothing because key 60 still holds output 60.
    EXPECT_EQ (run (t, { { off (61), 1 } }), "");
    EXPECT_EQ (run (t, { { off (60), 4 } }), "off 60@4");

    // Channels count apart.
    EXPECT_EQ (run (t, { { on (60, 1), 0 }, { on (60, 2), 0 } }), "on 60@0 on 60@0");
    // The note-on from channel 1 is still held, so releasing the channel 2 key ends only its own
    // note.
    EXPECT_EQ (run (t, { { off (60, 2), 0 } }), "off 60@0");
}

TEST (NoteTransformer, NoteOffFollowsTheMappingOfItsNoteOn)
{
    MPTransposer t;
    t.set (true, 3);
    EXPECT_EQ (run (t, { { on (60), 0 } }), "on 63@0");
    // Changing the offset from +3 to -5 does not affect the held key: its note-off still goes to
    // 63, not 55.
    t.set (true, -5);
    EXPECT_EQ (run (t, { { off (60), 7 } }), "off 63@7");
    // Switched off, a key started while on is still translated.
    EXPECT_EQ (run (t, { { on (50), 0 } }), "on 45@0");
    // Key 50 was pressed at -5 and sounds as 45; switching off must not turn its release into "off
    // 50".
    t.set (false, 0);
    EXPECT_EQ (run (t, { { off (50), 1 } }), "off 45@1");
    // A note-off without its note-on, and a velocity-0 note-on, send nothing.
    EXPECT_EQ (run (t, { { off (70), 0 }, { juce::MidiMessage::noteOn (1, 71, (juce::uint8) 0), 2 } }), "");
}

TEST (NoteTransformer, OtherMessagesPassAtTheirPositions)
{
    MPChord t;
    // A 0 and 7 chord doubles the key, so the expected text shows note 40 and note 47 at sample 4,
    // while the other messages keep samples 1, 3 and 9.
    t.set (true, 0, 7, 0, 0, 0, 0);
    EXPECT_EQ (run (t, { { juce::MidiMessage::controllerEvent (1, 1, 5), 1 },
                         { juce::MidiMessage::pitchWheel (2, 9000), 3 },
                         { on (40), 4 },
                         { juce::MidiMessage::channelPressureChange (1, 20), 9 } }),
               "b0@1 e1@3 on 40@4 on 47@4 d0@9");
}

TEST (NoteTransformer, ResetForgetsWithoutSending)
{
    MPChord t;
    t.set (true, 0, 4, 7, 0, 0, 0);
    run (t, { { on (60), 0 } });
    // reset drops the held state without adding any note-offs to a buffer.
    t.reset();
    EXPECT_EQ (t.held_total, 0);
    // After the reset the note-off finds no mapping, so it is swallowed instead of ending notes
    // that were forgotten.
    EXPECT_EQ (run (t, { { off (60), 0 } }), "");
    EXPECT_EQ (run (t, { { on (60), 0 } }), "on 60@0 on 64@0 on 67@0");
}

// A full map drops further keys instead of sending notes that could never be released.
TEST (NoteTransformer, FullMapDropsKeysAndStaysFreeOfAllocation)
{
    MPChord t;
    // Keys step by 2 and intervals span 0..5, so neighbouring keys share output notes and the map
    // fills with entries whose outputs overlap.
    t.set (true, 0, 1, 2, 3, 4, 5);   // six mappings per key, overlapping between keys
    juce::MidiBuffer midi;
    midi.ensureSize (NoteTransformer::output_reserve_bytes);
    int sent = 0;
    {
        // The guard covers every process call, including the ones that hit the full map, because
        // the test requires these paths not to allocate.
        test::RealtimeGuard guard;
        // Two channels times 64 even keys give 128 presses of up to six mappings each, enough to
        // reach note_map_capacity.
        for (int ch = 1; ch <= 2; ++ch)
        {
            for (int key = 0; key < 128; key += 2)
            {
                midi.clear();
                midi.addEvent (on (key, ch), 0);
                t.process (midi);
                // sent adds every note-on that was let through, and the note-off loop subtracts
                // every note-off. A balance of 0 shows that dropped keys sent no note-on that
                // would later lack a note-off.
                sent += midi.getNumEvents();
            }
        }
        EXPECT_EQ (t.note_map_count, NoteTransformer::note_map_capacity);
        for (int ch = 1; ch <= 2; ++ch)
        {
            midi.clear();
            for (int key = 0; key < 128; key += 2)
                midi.addEvent (off (key, ch), key / 8);
            t.process (midi);
            sent -= midi.getNumEvents();
        }
    }
    EXPECT_EQ (sent, 0);
    EXPECT_EQ (t.held_total, 0);
    EXPECT_EQ (t.note_map_count, 0);
}

// The map always ends up with exactly its capped room: live entries at the front are kept,
// added room is marked unused, surplus room goes.
TEST (NoteTransformer, NoteMapIsSizedToItsCap)
{
    struct Case { int size_before; bool keeps_first; };
    const Case cases[] = { { 0, false }, { 10, true }, { 600, true } };
    for (const auto& c : cases)
    {
        MPTransposer t;
        // Entries hold channel, input note and output note, and a live entry is put at index 0
        // before init_note_map runs.
        t.note_map.resize (c.size_before);
        if (c.size_before > 0)
            t.note_map.set (0, { 2, 60, 64 });
        t.init_note_map();

        ASSERT_EQ (t.note_map.size(), NoteTransformer::note_map_capacity) << c.size_before;
        // With size 0 there was no entry to keep, so index 0 must come out unused (-1) like the
        // rest.
        EXPECT_EQ (t.note_map[0].out_note, c.keeps_first ? 64 : -1) << c.size_before;
        for (int i = 1; i < t.note_map.size(); ++i)
        {
            const auto& e = t.note_map.getReference (i);
            ASSERT_TRUE (e.channel == -1 && e.in_note == -1 && e.out_note == -1) << c.size_before << " entry " << i;
        }
    }
}
}
