/*
 * Rewrites note-ons into output notes and releases them through a map of what each input note
 * produced. Subclasses' note_on calls emit_note, which records an entry and counts holders per
 * channel and output note. The first holder sends the note-on and the last release sends the
 * note-off.
 */
#include "blocks/dsp/NoteTransformer.h"

namespace vexa
{
int fold_note (int n) noexcept
{
    // Below 0, whole octaves are added up to 0..11, so -1 and -13 both give 11. Above 127 the note
    // lands in 116..127 with its pitch class: 128 and 140 give 116.
    if (n < 0)
        return n + 12 * ((-n - 1) / 12 + 1);
    if (n > 127)
        return 116 + (n - 128) % 12;
    return n;
}

int transpose_note (int n, int semitones) noexcept
{
    return fold_note (n + semitones);
}

NoteTransformer::NoteTransformer()
{
    held_counts.insertMultiple (0, 0, channels * notes_per_channel);
    init_note_map();
    out.ensureSize (output_reserve_bytes);
}

void NoteTransformer::init_note_map()
{
    note_map.resize (note_map_capacity);
}

void NoteTransformer::reset() noexcept
{
    note_map_count = 0;
    for (auto& c : held_counts)
        c = 0;
    held_total = 0;
}

void NoteTransformer::process (juce::MidiBuffer& midi) noexcept
{
    out.clear();
    for (const auto meta : midi)
    {
        sample_pos = meta.samplePosition;
        const auto* data = meta.data;
        // Messages shorter than three bytes get status 0 and pass through unchanged. A note-on
        // with velocity 0 counts as a note-off.
        const int status = meta.numBytes >= 3 ? (data[0] & 0xF0) : 0;
        if (status == 0x90 && data[2] != 0)
            note_on ((data[0] & 0x0F) + 1, data[1] & 0x7F, (float) data[2] / 127.0f);
        else if (status == 0x80 || status == 0x90)
            _note_off (data, meta.numBytes, meta.samplePosition);
        else
            out.addEvent (data, meta.numBytes, meta.samplePosition);
    }
    midi.swapWith (out);
}

void NoteTransformer::_note_off (const juce::uint8* data, int num_bytes, int position) noexcept
{
    const int channel = (data[0] & 0x0F) + 1;
    const int note = data[1] & 0x7F;
    // Every entry for this channel and input note is removed, so all notes a chord produced are
    // released. A note-off with no entry is dropped.
    for (int i = 0; i < note_map_count;)
    {
        auto& entry = note_map.getReference (i);
        if (entry.channel != channel || entry.in_note != note)
        {
            ++i;
            continue;
        }
        auto& count = held_counts.getReference (channel * notes_per_channel + entry.out_note);
        if (count != 0)
        {
            --count;
            --held_total;
            if (count == 0)
            {
                juce::uint8 bytes[3] = { data[0], (juce::uint8) (entry.out_note & 0x7F), data[2] };
                // The note-off keeps the incoming status byte and velocity; only the note is
                // replaced.
                out.addEvent (bytes, juce::jmin (3, num_bytes), position);
            }
        }
        // The last live entry fills the hole, and the same index is examined again.
        entry = note_map.getReference (note_map_count - 1);
        --note_map_count;
    }
}

void NoteTransformer::emit_note (int channel, int in_note, int out_note, float velocity) noexcept
{
    channel = juce::jlimit (1, 16, channel);
    out_note &= 0x7F;
    auto& count = held_counts.getReference (channel * notes_per_channel + out_note);
    // When the map is full or 255 inputs hold this note, the note is dropped and no entry awaits
    // its note-off.
    if (note_map_count >= note_map.size() || count == 255)
        return;

    note_map.getReference (note_map_count++) = { channel, in_note, out_note };
    const auto previous = count;
    ++count;
    ++held_total;
    // Two keys snapped onto one output note send one note-on; the count keeps it sounding until
    // both are released.
    if (previous != 0)
        return;

    const auto v = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
    const juce::uint8 bytes[3] = { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) out_note, v };
    out.addEvent (bytes, 3, sample_pos);
}

void NoteTransformer::emit_interval (int interval, int channel, int note, float velocity, bool& zero_sent) noexcept
{
    const int i = on ? interval : 0;
    // zero_sent only records whether the last interval handled was zero, so a zero is skipped only
    // right after another zero. When off, every interval is 0, leaving the single unshifted note.
    if (i == 0 && zero_sent)
        return;
    emit_note (channel, note, fold_note (note + i), velocity);
    zero_sent = (i == 0);
}

void MPTransposer::note_on (int channel, int note, float velocity) noexcept
{
    emit_note (channel, note, on ? transpose_note (note, semitones) : note, velocity);
}

int MPScale::nearest_in_scale (int note) const noexcept
{
    const auto in_scale = [this] (int n) { return ((mask >> (unsigned) (n % 12)) & 1u) != 0; };
    if (! on || (mask & 4095u) == 0 || in_scale (note))
        return note;
    // Searches up before down at each distance, so ties go up: with only C and E in the mask, D
    // (62) becomes E (64).
    for (int d = 1; d <= 11; ++d)
    {
        if (in_scale (note + d))
            return fold_note (note + d);
        if (note - d >= 0 && in_scale (note - d))
            return note - d;
    }
    return note;
}

void MPScale::note_on (int channel, int note, float velocity) noexcept
{
    emit_note (channel, note, nearest_in_scale (note), velocity);
}

void MPChord::note_on (int channel, int note, float velocity) noexcept
{
    const int first = on ? intervals[0] : 0;
    emit_note (channel, note, fold_note (note + first), velocity);
    bool zero_sent = (first == 0);
    for (int k = 1; k < max_notes; ++k)
        emit_interval (intervals[k], channel, note, velocity, zero_sent);
}
}
