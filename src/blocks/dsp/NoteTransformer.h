#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vexa
{
// Moves a note number into 0..127 by whole octaves, keeping its pitch class: below 0 into 0..11,
// above 127 into 116..127.
int fold_note (int n) noexcept;
// fold_note (n + semitones).
int transpose_note (int n, int semitones) noexcept;

// One output note an incoming note-on produced; -1 everywhere in a reserved, unused entry.
struct NoteMapEntry
{
    std::int32_t channel = -1;
    std::int32_t in_note = -1;
    std::int32_t out_note = -1;
};

// The book-keeping the MIDI chain's note transformers share: which output notes each held key
// produced, and how many keys hold each output note, so that a note-off releases what its note-on
// started whatever the settings are now. Output notes are reference-counted per (channel, note):
// the first key that needs one sends its note-on, the last one released its note-off.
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

    // Rewrites the buffer in place: note-ons become the output notes note_on emits, note-offs the
    // note-offs of what their note-on produced, everything else passes at its position. The result
    // is handed back by swapping storage with `out`, so the caller's buffer should have as much
    // room reserved as `out` has.
    void process (juce::MidiBuffer& midi) noexcept;
    // Forgets every mapping and count; sends nothing (the chain sweeps its notes off first).
    void reset() noexcept;

    // Records in_note -> out_note and sends the note-on unless out_note already sounds on the
    // channel. With the map full, or 255 keys already holding the note, the key is dropped so
    // that no note-on goes out whose note-off could not follow.
    void emit_note (int channel, int in_note, int out_note, float velocity) noexcept;
    // The chord step: the interval (0 while off) is sent unless it is 0 and the last one sent was
    // 0 too; zero_sent then tells whether this one was 0.
    void emit_interval (int interval, int channel, int note, float velocity, bool& zero_sent) noexcept;

    // Written by the owning block before every process.
    bool on = false;

    // Keys currently holding [channel x 128 + out_note].
    juce::Array<std::uint8_t> held_counts;
    std::int32_t held_total = 0;
    juce::Array<NoteMapEntry> note_map;
    // Live entries at the front of note_map.
    std::int32_t note_map_count = 0;
    juce::MidiBuffer out;
    // Output events are stamped with the position of the event being handled.
    std::int32_t sample_pos = 0;

protected:
    // Every note-on with a non-zero velocity; velocity = third byte / 127.
    virtual void note_on (int channel, int note, float velocity) noexcept = 0;

private:
    void _note_off (const juce::uint8* data, int num_bytes, int position) noexcept;
};

// Shifts every key; semitones already include twelve times the octaves.
class MPTransposer : public NoteTransformer
{
public:
    void set (bool is_on, int shift) noexcept
    {
        on = is_on;
        semitones = shift;
    }

    std::int32_t semitones = 0;

protected:
    void note_on (int channel, int note, float velocity) noexcept override;
};

// Snaps every key to the nearest pitch class of the mask, upward on a tie.
class MPScale : public NoteTransformer
{
public:
    void set (bool is_on, int new_mask) noexcept
    {
        on = is_on;
        mask = (std::uint32_t) new_mask;
    }
    // The note itself when it is in the scale, when the mask is empty, or while off.
    int nearest_in_scale (int note) const noexcept;

    // Bit 0 for C up to bit 11 for B: all twelve allowed.
    std::uint32_t mask = 4095;

protected:
    void note_on (int channel, int note, float velocity) noexcept override;
};

// Up to six notes per key.
class MPChord : public NoteTransformer
{
public:
    static constexpr int max_notes = 6;

    void set (bool is_on, int i0, int i1, int i2, int i3, int i4, int i5) noexcept
    {
        on = is_on;
        const int given[max_notes] = { i0, i1, i2, i3, i4, i5 };
        for (int k = 0; k < max_notes; ++k)
            intervals[k] = given[k];
    }

    // Added to the key for each of up to six output notes.
    std::int32_t intervals[max_notes] {};

protected:
    void note_on (int channel, int note, float velocity) noexcept override;
};
}
