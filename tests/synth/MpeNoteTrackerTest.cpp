#include "synth/MpeNoteTracker.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vexa
{
namespace
{
    // Writes every call it receives as one line: what happened and the whole note.
    struct TraceListener : juce::MPEInstrument::Listener
    {
        // The total bend is worked out when a note starts and when its bend changes, and is
        // compared there; a note on a channel that no active zone covers (JUCE takes notes on
        // the master channel of an inactive zone) has no defined total in JUCE's instrument.
        bool has_total (int channel) const
        {
            if (layout_of == nullptr || layout_of->isLegacyModeEnabled())
                return true;
            const auto layout = layout_of->getZoneLayout();
            for (const auto& zone : { layout.getLowerZone(), layout.getUpperZone() })
                if (zone.isActive() && zone.isUsing (channel))
                    return true;
            return false;
        }

        void add (const char* what, const juce::MPENote& n)
        {
            const bool bend_worked_out = juce::String (what) == "added" || juce::String (what) == "bend";
            const auto total = bend_worked_out && has_total (n.midiChannel) ? juce::String (n.totalPitchbendInSemitones, 4)
                                                                            : juce::String ("-");
            trace.push_back (juce::String (what) + " ch" + juce::String (n.midiChannel) + " key" + juce::String (n.initialNote)
                             + " id" + juce::String (n.noteID) + " state" + juce::String ((int) n.keyState)
                             + " vel" + juce::String (n.noteOnVelocity.as14BitInt()) + "/" + juce::String (n.noteOffVelocity.as14BitInt())
                             + " pb" + juce::String (n.pitchbend.as14BitInt()) + " pr" + juce::String (n.pressure.as14BitInt())
                             + " tb" + juce::String (n.timbre.as14BitInt()) + " total" + total);
        }
        void noteAdded (juce::MPENote n) override { add ("added", n); }
        void notePressureChanged (juce::MPENote n) override { add ("pressure", n); }
        void notePitchbendChanged (juce::MPENote n) override { add ("bend", n); }
        void noteTimbreChanged (juce::MPENote n) override { add ("timbre", n); }
        void noteKeyStateChanged (juce::MPENote n) override { add ("keystate", n); }
        void noteReleased (juce::MPENote n) override { add ("released", n); }
        void zoneLayoutChanged() override { trace.push_back ("layout"); }

        std::vector<juce::String> trace;
        const juce::MPEInstrument* layout_of = nullptr;
    };

    // A long stream over every kind of message the instrument reads, on few keys so that notes
    // meet again: repeated note-ons, pedals, expression of every dimension, resets, and the
    // parameter-number messages that change the zones.
    std::vector<juce::MidiMessage> random_stream (int length, juce::int64 seed)
    {
        using M = juce::MidiMessage;
        juce::Random random (seed);
        std::vector<juce::MidiMessage> stream;
        for (int i = 0; i < length; ++i)
        {
            const int channel = 1 + random.nextInt (16);
            const int key = 58 + random.nextInt (6);
            const int value = random.nextInt (128);
            switch (random.nextInt (20))
            {
                case 0: case 1: case 2: case 3: stream.push_back (M::noteOn (channel, key, (juce::uint8) value)); break;
                case 4: case 5: case 6: stream.push_back (M::noteOff (channel, key, (juce::uint8) value)); break;
                case 7: case 8: stream.push_back (M::pitchWheel (channel, random.nextInt (16384))); break;
                case 9: stream.push_back (M::channelPressureChange (channel, value)); break;
                case 10: stream.push_back (M::controllerEvent (channel, 74, value)); break;
                case 11: stream.push_back (M::controllerEvent (channel, 64, random.nextBool() ? 127 : 0)); break;
                case 12: stream.push_back (M::controllerEvent (channel, 66, random.nextBool() ? 127 : 0)); break;
                case 13: stream.push_back (M::controllerEvent (channel, random.nextBool() ? 102 : 106, value)); break;
                case 14: stream.push_back (M::controllerEvent (channel, 70, value)); break;
                case 15: stream.push_back (M::aftertouchChange (channel, key, value)); break;
                case 16:
                    if (random.nextInt (8) == 0)
                        stream.push_back (random.nextBool() ? M::allNotesOff (channel) : M::controllerEvent (channel, 121, 0));
                    break;
                case 17:
                    if (random.nextInt (12) == 0)
                    {
                        // On a master channel: the zone's member count, or its bend range.
                        const int master = random.nextBool() ? 1 : 16;
                        const bool members = random.nextBool();
                        stream.push_back (M::controllerEvent (master, 101, 0));
                        stream.push_back (M::controllerEvent (master, 100, members ? 6 : 0));
                        stream.push_back (M::controllerEvent (master, 6, members ? random.nextInt (16) : 1 + random.nextInt (96)));
                    }
                    break;
                default: stream.push_back (M::programChange (channel, value)); break;
            }
        }
        return stream;
    }
}

// The tracker says exactly what JUCE's instrument says, call for call, in every configuration
// the product and its hosts can reach.
TEST (MpeNoteTracker, AnnouncesWhatJucesInstrumentAnnounces)
{
    using I = juce::MPEInstrument;
    struct Case
    {
        const char* what;
        std::function<void (I&)> set_up_instrument;
        std::function<void (MpeNoteTracker&)> set_up_tracker;
    };
    juce::MPEZoneLayout display_layout;
    display_layout.setLowerZone (15, 48, 24);
    juce::MPEZoneLayout both_zones;
    both_zones.setLowerZone (7);
    both_zones.setUpperZone (6, 12, 7);
    const Case cases[] = {
        { "the synthesiser's default zone, its tracking modes",
          [] (I& i) { i.setZoneLayout (juce::MPEZone (juce::MPEZone::Type::lower, 15));
                      i.setPressureTrackingMode (I::allNotesOnChannel); i.setTimbreTrackingMode (I::allNotesOnChannel); },
          [] (MpeNoteTracker& t) { t.set_tracking_modes (I::lastNotePlayedOnChannel, I::allNotesOnChannel, I::allNotesOnChannel); } },
        { "the display's zone, bend of all notes on a channel",
          [&] (I& i) { i.enableLegacyMode (24, { 1, 17 }); i.setZoneLayout (display_layout);
                       i.setPitchbendTrackingMode (I::allNotesOnChannel); },
          [&] (MpeNoteTracker& t) { t.enable_legacy_mode (24, { 1, 17 }); t.set_zone_layout (display_layout);
                                    t.set_tracking_modes (I::allNotesOnChannel, I::lastNotePlayedOnChannel, I::lastNotePlayedOnChannel); } },
        { "two zones, lowest and highest notes tracked",
          [&] (I& i) { i.setZoneLayout (both_zones); i.setPitchbendTrackingMode (I::lowestNoteOnChannel);
                       i.setPressureTrackingMode (I::highestNoteOnChannel); },
          [&] (MpeNoteTracker& t) { t.set_zone_layout (both_zones);
                                    t.set_tracking_modes (I::lowestNoteOnChannel, I::highestNoteOnChannel, I::lastNotePlayedOnChannel); } },
        { "legacy channels 3 to 10",
          [] (I& i) { i.enableLegacyMode (12, { 3, 11 }); },
          [] (MpeNoteTracker& t) { t.enable_legacy_mode (12, { 3, 11 }); } },
    };

    for (const auto& c : cases)
    {
        TraceListener expected, actual;
        I instrument (juce::MPEZone (juce::MPEZone::Type::lower, 15));
        c.set_up_instrument (instrument);
        instrument.addListener (&expected);
        MpeNoteTracker tracker (actual);
        c.set_up_tracker (tracker);
        actual.trace.clear();

        expected.layout_of = actual.layout_of = &instrument;
        // Follows the zones the instrument takes from the stream.
        auto zones = instrument.getZoneLayout();
        for (const auto& message : random_stream (20000, 7))
        {
            // The tracker ends notes where JUCE's instrument keeps them for ever: the notes of a
            // channel that leaves every zone, and those of a channel other than a master channel
            // on its All Notes Off. There both first end every note, and go on from the same notes.
            zones.processNextMidiEvent (message);
            bool strands = false;
            for (int i = 0; i < instrument.getNumPlayingNotes() && ! instrument.isLegacyModeEnabled(); ++i)
            {
                const int channel = instrument.getNote (i).midiChannel;
                strands = strands || ! (zones.getLowerZone().isUsing (channel) || zones.getUpperZone().isUsing (channel))
                          || (message.isAllNotesOff() && message.getChannel() == channel && ! instrument.isMasterChannel (channel));
            }
            if (strands)
            {
                instrument.releaseAllNotes();
                tracker.release_all();
            }
            instrument.processNextMidiEvent (message);
            tracker.process (message);
        }
        instrument.releaseAllNotes();
        tracker.release_all();

        ASSERT_GT (expected.trace.size(), 1000u) << c.what;
        ASSERT_EQ (actual.trace.size(), expected.trace.size()) << c.what;
        for (size_t k = 0; k < expected.trace.size(); ++k)
            ASSERT_EQ (actual.trace[k], expected.trace[k]) << c.what << ", call " << k;
        instrument.removeListener (&expected);
    }
}

// Upper zone of seven member channels (9 to 15) set up by MIDI, and a note on member channel 9;
// then what must end it. A note of the lower zone goes on where the upper zone's change does not
// reach it.
TEST (MpeNoteTracker, NoNoteOutlivesItsZoneOrAnAllNotesOff)
{
    using M = juce::MidiMessage;
    const auto data_entry = [] (int value) { return M::controllerEvent (16, 6, value); };
    struct Case
    {
        const char* what;
        std::vector<M> then;
        bool lower_note_ends;
    };
    const Case cases[] = {
        { "the zone shrinks to one member channel", { data_entry (1) }, false },
        { "the zone shrinks, then the note-off", { data_entry (1), M::noteOff (9, 31) }, false },
        { "the upper zone is removed", { data_entry (0) }, false },
        { "All Notes Off on the note's channel", { M::allNotesOff (9) }, false },
        { "All Sound Off on the note's channel", { M::allSoundOff (9) }, false },
        { "All Sound Off on the zone's master channel", { M::allSoundOff (16) }, false },
        { "All Notes Off on the lower zone's master channel, whose zone holds it", { data_entry (1), M::allNotesOff (1) }, true },
    };
    for (const auto& c : cases)
    {
        TraceListener trace;
        MpeNoteTracker tracker (trace);
        tracker.set_zone_layout (juce::MPEZone (juce::MPEZone::Type::lower, 7));
        for (const auto& m : { M::controllerEvent (16, 101, 0), M::controllerEvent (16, 100, 6), data_entry (7) })
            tracker.process (m);
        ASSERT_TRUE (tracker.get_zone_layout().getUpperZone().isUsingChannelAsMemberChannel (9)) << c.what;
        tracker.process (M::noteOn (9, 31, (juce::uint8) 127));
        tracker.process (M::noteOn (2, 60, (juce::uint8) 100));
        ASSERT_EQ (tracker.num_notes(), 2) << c.what;

        trace.trace.clear();
        for (const auto& m : c.then)
            tracker.process (m);

        ASSERT_FALSE (trace.trace.empty()) << c.what;
        EXPECT_TRUE (trace.trace.front().startsWith ("released ch9 key31")) << c.what << ": " << trace.trace.front();
        EXPECT_EQ (tracker.num_notes(), c.lower_note_ends ? 0 : 1) << c.what;
        for (int i = 0; i < tracker.num_notes(); ++i)
            EXPECT_EQ (tracker.note (i).midiChannel, 2) << c.what;
    }
}

TEST (MpeNoteTracker, NotesComeAndGoWithoutAllocating)
{
    juce::MPEInstrument::Listener silent;
    MpeNoteTracker tracker (silent);
    const auto stream = random_stream (20000, 11);
    {
        test::ScopedThreadAllocationCount allocations;
        for (const auto& message : stream)
            tracker.process (message);
        EXPECT_EQ (allocations.allocations(), 0u);
    }

    // Every key of every channel at once: the reserved room holds them all.
    tracker.set_zone_layout (juce::MPEZone (juce::MPEZone::Type::lower, 15));
    test::ScopedThreadAllocationCount allocations;
    for (int channel = 1; channel <= 16; ++channel)
        for (int key = 0; key < 128; ++key)
            tracker.process (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100));
    EXPECT_EQ (tracker.num_notes(), MpeNoteTracker::max_notes);
    tracker.release_all();
    EXPECT_EQ (allocations.allocations(), 0u);
}
}
