#include "blocks/dsp/ArpPlayer.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa
{
namespace
{
struct Event
{
    std::int64_t time;
    bool on;
    int note;
};

// A ClassicArp at 48 kHz, driven in sub-blocks of 32 samples; keys are pressed at the start of the
// next sub-block. Collects what comes out with absolute sample times.
struct ArpRig
{
    ArpRig (double arp_tempo = 30.0)
    {
        arp.set_sample_rate (48000.0);
        arp.set_tempo (true, arp_tempo, 0.0);
        midi.ensureSize (ArpPlayer::out_reserve_bytes);
        run (1);   // the switch-on sub-block passes its input
    }

    void press (int note, int channel = 1) { midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0); }
    void release (int note, int channel = 1) { midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0); }

    int gate_samples() const { return (int) (arp.gate * arp.ticks_per_step * arp.samples_per_tick); }

    void run (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            arp.process (midi, 32, gate_samples());
            for (const auto meta : midi)
            {
                const auto m = meta.getMessage();
                if (m.isNoteOnOrOff())
                    events.push_back ({ now + meta.samplePosition, m.isNoteOn(), m.getNoteNumber() });
            }
            midi.clear();
            now += 32;
        }
    }

    std::vector<int> notes_on() const
    {
        std::vector<int> v;
        for (auto& e : events)
            if (e.on)
                v.push_back (e.note);
        return v;
    }

    ClassicArp arp;
    juce::MidiBuffer midi;
    std::vector<Event> events;
    std::int64_t now = 0;
};

float control_of (int mode) { return (float) mode / 7.0f; }
}

// Rate 4 at 120 BPM is an arpeggio tempo of 30: quarter notes, 24000 samples apart at 48 kHz.
TEST (ArpPlayer, StepsComeAtRateTimesTempo)
{
    ArpRig rig (4.0 * 120.0 / 16.0);
    rig.press (60);
    rig.run (3000);
    std::vector<std::int64_t> starts;
    for (auto& e : rig.events)
        if (e.on)
            starts.push_back (e.time);
    ASSERT_GE (starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR ((double) (starts[i] - starts[i - 1]), 24000.0, 1.0) << i;
    // Each note ends its gate (0.95 of a step) after its start.
    for (size_t i = 0; i + 1 < rig.events.size(); i += 2)
    {
        ASSERT_FALSE (rig.events[i + 1].on);
        EXPECT_NEAR ((double) (rig.events[i + 1].time - rig.events[i].time), 22800.0, 1.0);
    }
}

// Keys 60, 64, 67 pressed in the order 64, 60, 67; each row names the pattern and its first notes.
TEST (ArpPlayer, PatternsOrderKeysAndOctaves)
{
    struct Case { const char* name; int mode; int octaves; std::vector<int> keys; std::vector<int> expected; };
    const Case cases[] = {
        { "UP", 0, 1, { 64, 60, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "UP OCTS", 1, 1, { 64, 60, 67 }, { 60, 72, 64, 76, 67, 79, 60 } },
        { "DOWN", 2, 0, { 64, 60, 67 }, { 67, 64, 60, 67 } },
        { "DN OCTS", 3, 1, { 64, 60, 67 }, { 67, 79, 64, 76, 60, 72 } },
        { "UP-DN 1", 4, 0, { 64, 60, 67 }, { 60, 64, 67, 64, 60, 64 } },
        { "UP-DN 1, one key", 4, 0, { 60 }, { 60, 60, 60 } },
        { "UP-DN 2", 5, 0, { 67, 60 }, { 60, 67, 67, 60, 60 } },
        { "AS PLAYED", 7, 0, { 64, 60, 67 }, { 64, 60, 67, 64 } },
        { "UP, octave 4, folded above 127", 0, 4, { 100 }, { 100, 112, 124, 124, 124, 100 } },
    };
    for (auto& c : cases)
    {
        ArpRig rig (480.0);   // 1500 samples per step
        rig.arp.mode_control = control_of (c.mode);
        rig.arp.octaves = c.octaves;
        rig.arp.restart_on_note_on = false;
        for (int k : c.keys)
            rig.press (k);
        rig.arp.restart();
        rig.run ((int) (c.expected.size() * 1500 / 32) - 10);
        EXPECT_EQ (rig.notes_on(), c.expected) << c.name;
    }
}

TEST (ArpPlayer, RandomPicksHeldKeys)
{
    ArpRig rig (480.0);
    rig.arp.mode_control = control_of (6);
    rig.arp.octaves = 0;
    rig.press (50);
    rig.press (55);
    rig.run (2000);
    for (int n : rig.notes_on())
        EXPECT_TRUE (n == 50 || n == 55) << n;
}

// Steps 3 (shown "OFF") give a pattern of 8 steps: with 16 keys only the first 8 play.
TEST (ArpPlayer, PatternLengthRestartsThePattern)
{
    ArpRig rig (480.0);
    rig.arp.octaves = 0;
    rig.arp.pattern_length = 8;
    for (int k = 40; k < 56; ++k)
        rig.press (k);
    rig.arp.restart();
    rig.run (16 * 1500 / 32 - 10);
    const std::vector<int> expected { 40, 41, 42, 43, 44, 45, 46, 47, 40, 41, 42, 43, 44, 45, 46, 47 };
    EXPECT_EQ (rig.notes_on(), expected);
}

// Key 60 is pressed first, 64 joins when two steps have played (steps 1500 samples apart, the
// second at sample 1531): which notes follow, and when the first step after the join comes.
TEST (ArpPlayer, RetriggerModes)
{
    struct Case { const char* name; bool restart_on_note_on; bool legato; std::vector<int> expected; std::int64_t third_step; };
    const Case cases[] = {
        { "free: the pattern runs on", false, true, { 60, 60, 64, 60 }, 3031 },
        { "note-on: every key restarts at the next tick", true, false, { 60, 60, 60, 64 }, 2281 },
        { "legato: a key joining a held one does not restart", true, true, { 60, 60, 60, 64 }, 3031 },
    };
    for (auto& c : cases)
    {
        ArpRig rig (480.0);
        rig.arp.octaves = 0;
        rig.arp.restart_on_note_on = c.restart_on_note_on;
        rig.arp.legato = c.legato;
        rig.press (60);
        rig.run (70);
        rig.press (64);
        rig.run (2 * 1500 / 32 - 5);
        EXPECT_EQ (rig.notes_on(), c.expected) << c.name;
        std::vector<std::int64_t> starts;
        for (auto& e : rig.events)
            if (e.on)
                starts.push_back (e.time);
        ASSERT_GE (starts.size(), 3u) << c.name;
        EXPECT_EQ (starts[2], c.third_step) << c.name;
    }
}

// A gate longer than a step overlaps a key with itself: the second note-on goes out, and only the
// last note-off.
TEST (ArpPlayer, OverlappingNotesSendOnlyTheLastNoteOff)
{
    ArpRig rig (480.0);
    rig.arp.octaves = 0;
    rig.arp.gate = 1.5f;
    rig.press (60);
    rig.run (1500 / 32 + 10);
    rig.release (60);
    rig.run (3 * 1500 / 32);
    ASSERT_EQ (rig.events.size(), 3u);
    EXPECT_TRUE (rig.events[0].on && rig.events[1].on);
    EXPECT_EQ (rig.events[0].time, 32);
    EXPECT_EQ (rig.events[1].time, 1531);
    EXPECT_FALSE (rig.events[2].on);
    EXPECT_EQ (rig.events[2].time, 1531 + 2250);
}

// Switched off while notes sound: each sounding output note is released at sample 0 of that
// sub-block; then keys pass through as themselves.
TEST (ArpPlayer, SwitchingOffReleasesEverySoundingNote)
{
    ArpRig rig (480.0);
    rig.arp.octaves = 0;
    rig.arp.gate = 4.0f;
    rig.press (60);
    rig.press (64);
    rig.run (1500 / 32 + 3);
    rig.events.clear();
    rig.arp.set_tempo (false, 480.0, 0.0);
    rig.run (1);
    ASSERT_FALSE (rig.events.empty());
    std::vector<int> released;
    for (auto& e : rig.events)
    {
        EXPECT_FALSE (e.on);
        EXPECT_EQ (e.time % 32, 0);
        released.push_back (e.note);
    }
    for (int n : { 60, 64 })
        EXPECT_NE (std::find (released.begin(), released.end(), n), released.end()) << n;
    EXPECT_EQ (rig.arp.held.sorted.size(), 0);

    rig.events.clear();
    rig.press (50);
    rig.run (1);
    ASSERT_EQ (rig.events.size(), 1u);
    EXPECT_TRUE (rig.events[0].on);
    EXPECT_EQ (rig.events[0].note, 50);
}

// A tempo of 0 (a host that reports none, with sync on) plays no steps and computes nothing
// undefined; the clock runs again at the next tempo without a burst of steps.
TEST (ArpPlayer, TempoZeroPlaysNoSteps)
{
    ArpRig rig (0.0);
    rig.press (60);
    rig.run (500);
    EXPECT_TRUE (rig.events.empty());
    EXPECT_LT (rig.arp.samples_per_tick, 0.0);
    rig.arp.set_tempo (true, 480.0, 0.0);
    rig.run (1500 / 32 - 2);
    EXPECT_EQ (rig.notes_on().size(), 1u);
}

TEST (ArpPlayer, ModeControlAndNames)
{
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.07f, 0 }, { 0.08f, 1 }, { 1.0f, 7 }, { 3.0f, 7 }, { -1.0f, 0 } };
    for (auto& c : cases)
        EXPECT_EQ (ClassicArp::mode_from_control (c.first), c.second) << c.first;
    EXPECT_EQ (ClassicArp::mode_name (5), "UP-DN 2");
    EXPECT_EQ (ClassicArp::mode_name (7), "AS PLAYED");
}

// The caps hold: 200 held keys and a full note-off queue, all without allocating.
TEST (ArpPlayer, FullKeySetAndQueueStayFreeOfAllocation)
{
    ArpRig rig (48000.0);   // 15 samples per step
    rig.arp.octaves = 0;
    rig.arp.gate = 4.0f;
    rig.events.reserve (100000);
    {
        test::RealtimeGuard guard;
        for (int ch = 1; ch <= 2; ++ch)
            for (int k = 0; k < 128; ++k)
                rig.press (k, ch);
        rig.run (1);
        rig.run (200);
        for (int ch = 1; ch <= 2; ++ch)
            for (int k = 0; k < 128; ++k)
                rig.release (k, ch);
        rig.run (1);
        rig.arp.set_tempo (false, 48000.0, 0.0);
        rig.run (2);
    }
    EXPECT_EQ (rig.arp.held.sorted.size(), 0);
    EXPECT_EQ (rig.arp.tracker.total, 0);

    // A full note-off queue refuses more, and empties in time order.
    NoteOffQueue queue;
    juce::MidiBuffer out;
    out.ensureSize (NoteOffQueue::capacity * 16);
    {
        test::RealtimeGuard guard;
        for (int i = 0; i < NoteOffQueue::capacity; ++i)
            ASSERT_TRUE (queue.push (NoteOffQueue::capacity - i, juce::MidiMessage::noteOff (1, i % 128)));
        EXPECT_FALSE (queue.push (0, juce::MidiMessage::noteOff (1, 1)));
        queue.flush (out, 2000, 0);
    }
    EXPECT_EQ (queue.items.size(), 0);
    EXPECT_EQ (out.getNumEvents(), NoteOffQueue::capacity);
    EXPECT_EQ (out.getFirstEventTime(), 1);
}
}
