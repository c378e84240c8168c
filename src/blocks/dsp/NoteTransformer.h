#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vexa
{
// One output note an incoming note-on produced; -1 everywhere in a reserved, unused entry.
struct NoteMapEntry
{
    std::int32_t channel = -1;
    std::int32_t in_note = -1;
    std::int32_t out_note = -1;
};

// The book-keeping the MIDI chain's note transformers share: which output notes each held key
// produced, and how many keys hold each output note, so that a note-off releases what its note-on
// started whatever the settings are now. The note mapping itself comes with the MIDI processing.
// Threads: made on the message thread; everything else on the audio thread inside the MIDI chain.
class NoteTransformer
{
public:
    // Channel 0 for messages without a channel, then the 16 MIDI channels.
    static constexpr std::int32_t channels = 17;
    static constexpr std::int32_t notes_per_channel = 128;
    // Hard cap of live mappings: the map is sized once, so the audio thread never grows it.
    static constexpr int note_map_capacity = 500;
    static constexpr int output_reserve_bytes = 12296;

    // Allocates every container up front; an allocation failure throws.
    NoteTransformer();
    virtual ~NoteTransformer() = default;

    // Exactly note_map_capacity entries: added ones are all -1, surplus ones are removed.
    void init_note_map();

    // Keys currently holding [channel x 128 + out_note].
    juce::Array<std::uint8_t> held_counts;
    std::int32_t held_total = 0;
    juce::Array<NoteMapEntry> note_map;
    // Live entries at the front of note_map.
    std::int32_t note_map_count = 0;
    juce::MidiBuffer out;
    // Output events are stamped with the position of the event being handled.
    std::int32_t sample_pos = 0;
};

// Semitones already include twelve times the octaves.
class MPTransposer : public NoteTransformer
{
public:
    std::int32_t semitones = 0;
    bool on = false;
};

class MPScale : public NoteTransformer
{
public:
    bool on = false;
    // Bit 0 for C up to bit 11 for B: all twelve allowed.
    std::uint32_t mask = 4095;
};

class MPChord : public NoteTransformer
{
public:
    static constexpr int max_notes = 6;

    bool on = false;
    // Added to the key for each of up to six output notes.
    std::int32_t intervals[max_notes] {};
};
}
