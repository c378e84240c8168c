/*
 * Turns held MIDI notes into a stepped arpeggio. ArpPlayer::process walks each block sample by
 * sample: incoming notes update the held set, other messages pass through, and the tempo clock
 * from TicDivider fires ticks that advance steps. At each step ClassicArp::next_step picks a held
 * note, and play_note emits it with a note-off queued to fall gate_samples later. A NoteTracker
 * then balances stacked note-ons and note-offs on each key. Turning the arp on or off sends
 * note-offs for whatever is still sounding.
 */
#include "blocks/dsp/ArpPlayer.h"

#include "blocks/dsp/NoteTransformer.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    // A note-on with velocity 0 counts as a note-off, and a message shorter than three bytes
    // counts as neither.
    bool is_note_on (const juce::uint8* d, int size) noexcept { return size >= 3 && (d[0] & 0xF0) == 0x90 && d[2] != 0; }
    bool is_note_off (const juce::uint8* d, int size) noexcept
    {
        return size >= 3 && ((d[0] & 0xF0) == 0x80 || ((d[0] & 0xF0) == 0x90 && d[2] == 0));
    }
}

// ---- ArpNoteSet ----

ArpNoteSet::ArpNoteSet()
{
    sorted.ensureStorageAllocated (capacity);
    as_played.ensureStorageAllocated (capacity);
}

bool ArpNoteSet::add (const ArpNote& key) noexcept
{
    // sorted is kept in order by binary insertion, so a key already held is found instead of being
    // added twice.
    auto* pos = std::lower_bound (sorted.begin(), sorted.end(), key);
    if (pos != sorted.end() && *pos == key)
    {
        // A repeated key only refreshes its velocity and keeps its place.
        pos->velocity = key.velocity;
    }
    else
    {
        // When the set is full, the new key is dropped and the caller gets false.
        if (sorted.size() >= capacity)
            return false;
        sorted.insert ((int) (pos - sorted.begin()), key);
    }
    // The key moves to the end of as_played, so a re-struck note counts as the latest.
    if (keep_order)
    {
        as_played.removeFirstMatchingValue (key);
        as_played.add (key);
    }
    return true;
}

void ArpNoteSet::remove (int channel, int note) noexcept
{
    const ArpNote key { channel, note, 0.0f };
    auto* pos = std::lower_bound (sorted.begin(), sorted.end(), key);
    // Removing a key that is not held does nothing.
    if (pos != sorted.end() && *pos == key)
        sorted.remove ((int) (pos - sorted.begin()));
    if (keep_order)
        as_played.removeFirstMatchingValue (key);
}

void ArpNoteSet::clear() noexcept
{
    sorted.clearQuick();
    as_played.clearQuick();
}

// ---- NoteOffQueue ----

NoteOffQueue::NoteOffQueue()
{
    items.ensureStorageAllocated (capacity);
}

bool NoteOffQueue::push (std::int64_t time, const juce::MidiMessage& note_off) noexcept
{
    if (items.size() >= capacity)
        return false;
    items.add ({ time, note_off });
    return true;
}

int NoteOffQueue::earliest() const noexcept
{
    // A linear scan in which the lower index wins among equal times, so pushes keep their order.
    int best = -1;
    for (int i = 0; i < items.size(); ++i)
        if (best < 0 || items.getReference (i).time < items.getReference (best).time)
            best = i;
    return best;
}

void NoteOffQueue::flush (juce::MidiBuffer& out, int num_samples, int gate_samples) noexcept
{
    const auto block_start = cursor;
    const auto block_end = cursor + num_samples;
    for (int i = earliest(); i >= 0; i = earliest())
    {
        // Release times are absolute: with cursor 1000 and 256 samples, a note at 1100 with gate
        // 120 releases at 1220 and goes out at offset 220.
        const auto release = items.getReference (i).time + gate_samples;
        if (release >= block_end)
            break;
        // A release that is already past goes out at offset 0 of this block.
        out.addEvent (items.getReference (i).note_off, (int) std::max<std::int64_t> (0, release - block_start));
        items.remove (i);
    }
    // cursor counts absolute samples, and play_note stamps its note-offs against it.
    cursor = block_end;
}

void NoteOffQueue::flush_all (juce::MidiBuffer& out) noexcept
{
    for (const auto& item : items)
        out.addEvent (item.note_off, 0);
    items.clearQuick();
}

// ---- NoteTracker ----

NoteTracker::NoteTracker()
{
    // One count per channel and note, indexed channel × notes_per_channel + note with channel 1 to
    // 16.
    counts.insertMultiple (0, 0, channels * notes_per_channel);
    buffer.ensureSize (buffer_reserve_bytes);
}

void NoteTracker::filter (juce::MidiBuffer& midi) noexcept
{
    buffer.clear();
    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        const bool on = is_note_on (d, meta.numBytes);
        if (on || is_note_off (d, meta.numBytes))
        {
            auto& count = counts.getReference (((d[0] & 0x0F) + 1) * notes_per_channel + (d[1] & 0x7F));
            if (on)
            {
                // A 256th stacked note-on is dropped so that the count cannot wrap.
                if (count == 255)
                    continue;
                ++count;
                ++total;
            }
            else
            {
                // A note-off with no matching note-on is dropped.
                if (count == 0)
                    continue;
                --count;
                --total;
                // Only the note-off that releases the last stacked note passes: two C4 note-ons
                // both pass, the first note-off is dropped and the second goes out.
                if (count != 0)
                    continue;
            }
        }
        buffer.addEvent (d, meta.numBytes, meta.samplePosition);
    }
    // Swapping hands the filtered events to the caller and keeps the old storage for the next
    // block.
    midi.swapWith (buffer);
}

void NoteTracker::all_notes_off (juce::MidiBuffer& midi) noexcept
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int note = 0; note < notes_per_channel; ++note)
        {
            if (counts.getReference (channel * notes_per_channel + note) != 0)
            {
                // Sends note-offs with release velocity 127 at offset 0, with the channel turned
                // back to 0-based.
                const juce::uint8 bytes[3] = { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 127 };
                midi.addEvent (bytes, 3, 0);
            }
        }
    }
    clear();
}

void NoteTracker::clear() noexcept
{
    for (auto& c : counts)
        c = 0;
    total = 0;
}

// ---- TicDivider ----

void TicDivider::set_tempo (double new_tempo) noexcept
{
    // 240 / tempo seconds is four beats, so at 48 kHz, tempo 120 and tick_fraction 1/96 a tick
    // lasts 1000 samples.
    tempo = new_tempo;
    // A stopped clock instead of a division by zero: tempo 0 plays no steps.
    samples_per_tick = (new_tempo > 0.0 && sample_rate > 0.0) ? sample_rate * 240.0 * tick_fraction / new_tempo : -1.0;
}

void TicDivider::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    // Only a positive tempo is re-timed.
    if (tempo > 0.0)
        set_tempo (tempo);
}

void TicDivider::_clock_step (int sample_offset) noexcept
{
    // At most one tick fires per sample.
    ++sample_count;
    if (samples_per_tick <= 0.0)
    {
        // While stopped the clock waits at the present, so a restart does not catch up in a burst.
        next_tick_sample = (double) sample_count;
        return;
    }
    if ((double) sample_count >= next_tick_sample)
    {
        tick_position += 1.0;
        // The next tick is scheduled from the previous one rather than from now, so fractional
        // tick lengths do not drift.
        next_tick_sample += samples_per_tick;
        tick (sample_offset, tick_position);
    }
}

void TicDivider::run_block (juce::MidiBuffer& midi, int num_samples) noexcept
{
    auto it = midi.cbegin();
    const auto end = midi.cend();
    for (int i = 0; i < num_samples; ++i)
    {
        // Messages at offset i are handled before the clock step of sample i, so a note arriving
        // on a tick is already held; messages at or past the block end follow the loop.
        for (; it != end && (*it).samplePosition <= i; ++it)
            handle_message ((*it).getMessage(), (*it).samplePosition);
        _clock_step (i);
    }
    for (; it != end; ++it)
        handle_message ((*it).getMessage(), (*it).samplePosition);
}

// ---- ArpPlayer ----

ArpPlayer::ArpPlayer()
{
    out.ensureSize (out_reserve_bytes);
    // For example, 96 ticks per cycle and 16 steps make 6 ticks per step.
    tick_fraction = 1.0 / ticks_per_cycle;
    ticks_per_step = (double) ticks_per_cycle / steps_per_cycle;
}

void ArpPlayer::set_tempo (bool is_enabled, double new_tempo, double bar_position) noexcept
{
    enabled = is_enabled;
    TicDivider::set_tempo (new_tempo);
    // Any change in the passed position counts as a new bar.
    if (bar_position != last_bar_position)
    {
        restart_on_bar();
        last_bar_position = bar_position;
    }
}

void ArpPlayer::restart() noexcept
{
    // All three are set to -1, so the next tick plays step 0 of both the cycle and the pattern at
    // once.
    cycle_step = -1;
    next_step_tick = -1.0;
    pattern_step = -1;
}

void ArpPlayer::reset() noexcept
{
    held.clear();
    queue.clear();
    tracker.clear();
    restart();
}

void ArpPlayer::set_steps_per_cycle (int n) noexcept
{
    if (n < 1)
        return;
    steps_per_cycle = n;
    // ticks_per_step is worked out from the current ticks_per_cycle.
    ticks_per_step = (double) ticks_per_cycle / n;
}

void ArpPlayer::set_ticks_per_cycle (int n) noexcept
{
    if (n < 1)
        return;
    ticks_per_cycle = n;
    // tick_fraction reaches samples_per_tick only through the next set_tempo.
    tick_fraction = 1.0 / n;
}

void ArpPlayer::tick (int sample_offset, double tick_pos) noexcept
{
    // After a restart, the first tick plays a step at once.
    if (next_step_tick == -1.0)
        next_step_tick = tick_pos;
    if (tick_pos < next_step_tick)
        return;
    // Steps fall every ticks_per_step ticks, for example on ticks 1, 7 and 13 at 6 per step, and
    // fractional amounts accumulate.
    next_step_tick += ticks_per_step;
    cycle_step = (cycle_step + 1) % steps_per_cycle;
    step_sample = sample_offset;
    // jmax keeps a pattern length of 0 from causing a modulo by zero.
    pattern_step = (pattern_step + 1) % juce::jmax (1, pattern_length);
    next_step (cycle_step, pattern_step);
}

void ArpPlayer::handle_message (const juce::MidiMessage& message, int sample_offset) noexcept
{
    const auto* d = message.getRawData();
    const int size = message.getRawDataSize();
    if (is_note_on (d, size))
    {
        // The channel is stored 1-based and the velocity as 0 to 1.
        held.add ({ (d[0] & 0x0F) + 1, d[1] & 0x7F, (float) d[2] / 127.0f });
        // With legato on, only the first note of a chord restarts the pattern.
        if (! legato || held.sorted.size() == 1)
            restart_on_note();
    }
    else if (is_note_off (d, size))
    {
        held.remove ((d[0] & 0x0F) + 1, d[1] & 0x7F);
    }
    else
    {
        out.addEvent (message, sample_offset);
    }
}

void ArpPlayer::play_note (int channel, int note, float velocity) noexcept
{
    // For example, velocity 0.5 gives 64.
    const auto v = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
    const auto c = (juce::uint8) juce::jlimit (0, 15, channel - 1);
    const auto n = (juce::uint8) (note & 0x7F);
    // A note whose note-off has no room in the queue is not played at all.
    if (! queue.push (queue.cursor + step_sample, juce::MidiMessage (0x80 | c, n, v)))
        return;
    // The note-off was stamped with the step's absolute time, and flush adds gate_samples to it.
    const juce::uint8 bytes[3] = { (juce::uint8) (0x90 | c), n, v };
    out.addEvent (bytes, 3, step_sample);
}

void ArpPlayer::process (juce::MidiBuffer& midi, int num_samples, int gate_samples) noexcept
{
    if (num_samples <= 0)
        return;

    // Four states: running, just enabled, disabled and idle, and just disabled.
    if (enabled && was_active)
    {
        out.clear();
        auto it = midi.cbegin();
        const auto end = midi.cend();
        auto hand_over = [this] (const juce::MidiMessageMetadata& meta)
        {
            // Only notes are taken apart; anything else (a long system message too) is copied
            // as it is, so nothing is built on the heap.
            if (is_note_on (meta.data, meta.numBytes) || is_note_off (meta.data, meta.numBytes))
                handle_message (juce::MidiMessage (meta.data[0], meta.data[1], meta.data[2]), meta.samplePosition);
            else
                out.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        };
        // Messages and clock steps are interleaved per sample, the same way as in run_block.
        for (int i = 0; i < num_samples; ++i)
        {
            for (; it != end && (*it).samplePosition <= i; ++it)
                hand_over (*it);
            _clock_step (i);
        }
        for (; it != end; ++it)
            hand_over (*it);
        // Due note-offs join the output, and the tracker balances stacked notes before the output
        // replaces midi.
        queue.flush (out, num_samples, gate_samples);
        tracker.filter (out);
        midi.swapWith (out);
    }
    else if (enabled)
    {
        // In the first block after enabling, pending note-offs are dropped and every note still
        // counted gets a note-off; arpeggiation starts with the next block.
        queue.clear();
        tracker.all_notes_off (midi);
        was_active = true;
    }
    else if (! was_active)
    {
        // While disabled, notes pass through but are counted, so a later enable can silence them.
        tracker.filter (midi);
    }
    else
    {
        // Just after disabling, queued note-offs go out at offset 0, followed by note-offs for
        // anything else still counted.
        held.clear();
        queue.flush_all (midi);
        tracker.all_notes_off (midi);
        was_active = false;
    }
}

// ---- ClassicArp ----

juce::String ClassicArp::mode_name (int mode)
{
    static const char* const names[num_modes] = { "UP", "UP OCTS", "DOWN", "DN OCTS", "UP-DN 1", "UP-DN 2", "RANDOM", "AS PLAYED" };
    return juce::isPositiveAndBelow (mode, num_modes) ? names[mode] : "";
}

int ClassicArp::mode_from_control (float control) noexcept
{
    if (! std::isfinite (control))
        return 0;
    // For example, 0.5 × 7 = 3.5 rounds to mode 4, UP-DN 1; a non-finite control gives mode 0.
    return juce::jlimit (0, num_modes - 1, (int) std::round (control * 7.0f));
}

void ClassicArp::restart_on_note() noexcept
{
    if (restart_on_note_on)
        restart();
}

void ClassicArp::restart_on_bar() noexcept
{
    if (restart_on_bar_on)
        restart();
}

void ClassicArp::next_step (int, int s) noexcept
{
    const int n = held.sorted.size();
    if (n == 0 || s < 0)
        return;
    mode = mode_from_control (mode_control);
    // O is the number of octave passes, so octaves 0 plays only the held octave.
    const int O = octaves + 1;
    const auto octave = [O] (int pass) { return O <= 0 ? 0 : pass % O; };

    int k = 0, o = 0;
    const ArpNote* key = nullptr;
    switch (mode)
    {
        // Modes 0 and 2 sweep all the notes before moving up an octave, while modes 1 and 3 play
        // each note in every octave before moving to the next note.
        case 0: k = s % n; o = octave (s / n); break;
        case 1: o = octave (s); k = (O <= 0 ? s : s / O) % n; break;
        case 2: k = n - 1 - (s % n); o = octave (s / n); break;
        case 3: o = octave (s); k = n - 1 - ((O <= 0 ? s : s / O) % n); break;
        case 4:
        {
            // With 3 notes, L = 4 and k runs 0, 1, 2, 1, so the top and bottom notes play once per
            // cycle.
            const int L = n == 1 ? 1 : 2 * n - 2;
            const int r = s % L;
            k = r <= n - 1 ? r : 2 * n - 2 - r;
            o = octave (s / L);
            break;
        }
        case 5:
        {
            // With 3 notes, k runs 0, 1, 2, 2, 1, 0, so the top and bottom notes repeat.
            const int L = 2 * n;
            const int r = s % L;
            k = r <= n - 1 ? r : 2 * n - 1 - r;
            o = octave (s / L);
            break;
        }
        // Random mode picks any held note, while the octave still follows the step count.
        case 6: k = random.nextInt (n); o = octave (s / n); break;
        default:
        {
            // as_played is filled only while keep_order is on; when it is empty, no note plays.
            const int m = held.as_played.size();
            if (m == 0)
                return;
            k = s % m;
            o = octave (s / m);
            key = &held.as_played.getReference (k);
            break;
        }
    }
    if (key == nullptr)
        key = &held.sorted.getReference (k);
    // The octave shift adds 12 semitones per pass before fold_note.
    play_note (key->channel, fold_note (key->note + 12 * o), key->velocity);
}
}
