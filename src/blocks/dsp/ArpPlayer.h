#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vexa
{
// A held key. Keys are ordered by note, then channel; one (channel, note) pair is one key.
struct ArpNote
{
    std::int32_t channel = 0;
    std::int32_t note = 0;
    // Third byte / 127.
    float velocity = 0.0f;

    bool operator< (const ArpNote& other) const noexcept
    {
        return note != other.note ? note < other.note : channel < other.channel;
    }
    bool operator== (const ArpNote& other) const noexcept { return note == other.note && channel == other.channel; }
};

// A juce::Array gives room back on removal once it holds less than half of it, which frees and
// allocates on the audio thread. A minimum far above the reserved room (which JUCE rounds up to
// about 1.5 times the request) keeps it from ever shrinking.
template <typename T, int reserved>
using FixedRoomArray = juce::Array<T, juce::DummyCriticalSection, 4 * reserved>;

// The held keys, sorted and, for the patterns that need it, in order of arrival. (A
// juce::SortedSet cannot be kept from shrinking, so the sorted list is an array kept in order.)
struct ArpNoteSet
{
    // Hard cap of held keys: a key pressed while this many are held is ignored.
    static constexpr int capacity = 200;
    using List = FixedRoomArray<ArpNote, capacity>;

    ArpNoteSet();

    // Adds the key, or updates the velocity of a held one; a repeated key moves to the end of
    // as_played. False when the set is full.
    bool add (const ArpNote& key) noexcept;
    void remove (int channel, int note) noexcept;
    void clear() noexcept;

    List sorted;
    bool keep_order = false;
    List as_played;
};

// The note-offs of played steps, released a gate length after their note-ons.
struct NoteOffQueue
{
    // Hard cap of pending note-offs, reserved once; a step beyond it plays no note.
    static constexpr int capacity = 1504;

    struct Item
    {
        // Sample time of the matching note-on.
        std::int64_t time = 0;
        juce::MidiMessage note_off;
    };

    NoteOffQueue();

    bool push (std::int64_t time, const juce::MidiMessage& note_off) noexcept;
    // Index of the item with the smallest time (the first of equal ones); -1 when empty.
    int earliest() const noexcept;
    // Every note-off released before the end of this sub-block goes out at its own position;
    // the cursor then moves on by num_samples.
    void flush (juce::MidiBuffer& out, int num_samples, int gate_samples) noexcept;
    // Every queued note-off at sample 0, then nothing is queued.
    void flush_all (juce::MidiBuffer& out) noexcept;
    void clear() noexcept { items.clearQuick(); }

    // Sample time of the current sub-block's start; never rewound.
    std::int64_t cursor = 0;
    FixedRoomArray<Item, capacity> items;
};

// What sounds on the arpeggiator's output, so that repeated notes send only their last note-off.
struct NoteTracker
{
    static constexpr int channels = 17;
    static constexpr int notes_per_channel = 128;
    static constexpr int buffer_reserve_bytes = 12296;

    NoteTracker();

    // Rebuilds the buffer: note-ons counted, note-offs only when the last holder goes, note-offs
    // of notes not sounding dropped, the rest copied.
    void filter (juce::MidiBuffer& midi) noexcept;
    // A note-off at sample 0 for everything sounding; then nothing sounds.
    void all_notes_off (juce::MidiBuffer& midi) noexcept;
    void clear() noexcept;

    // [channel x 128 + note]; channel 0 for messages without a channel.
    juce::Array<std::uint8_t> counts;
    std::int32_t total = 0;
    juce::MidiBuffer buffer;
};

// The arpeggiator's tick clock: samples_per_tick from the tempo; a tempo of 0 or below, or no
// sample rate, stops the clock. -1 marks what is not set or prepared yet.
class TicDivider
{
public:
    virtual ~TicDivider() = default;

    virtual void tick (int sample_offset, double tick_position) noexcept = 0;
    virtual void handle_message (const juce::MidiMessage& message, int sample_offset) noexcept = 0;

    void set_tempo (double new_tempo) noexcept;
    void set_sample_rate (double rate) noexcept;
    // The clock loop over one sub-block, every event of sample i handed over before its tick.
    void run_block (juce::MidiBuffer& midi, int num_samples) noexcept;

    // Rate x tempo / 16.
    double tempo = -1.0;
    double sample_rate = -1.0;
    double samples_per_tick = -1.0;
    // 1 / ticks per cycle.
    double tick_fraction = 0.0;
    double tick_position = 0.0;
    // 64-bit so that the running count does not wrap in a long session.
    std::int64_t sample_count = 0;
    double next_tick_sample = 0.0;

protected:
    void _clock_step (int sample_offset) noexcept;
};

// The player behind the arpeggiator: held keys, clock, pending note-offs and the output tracker.
// Threads: made on the message thread (allocates every container); played on the audio thread.
class ArpPlayer : public TicDivider
{
public:
    static constexpr int out_reserve_bytes = 12296;

    ArpPlayer();

    // Runs one sub-block in place: input keys are swallowed, steps and their note-offs come out,
    // other messages pass. The caller's buffer should have out_reserve_bytes reserved, since
    // storage is swapped.
    void process (juce::MidiBuffer& midi, int num_samples, int gate_samples) noexcept;
    void set_tempo (bool is_enabled, double new_tempo, double bar_position) noexcept;
    // The next tick plays step 0 of the pattern.
    void restart() noexcept;
    // Forgets keys, pending note-offs and what sounds; sends nothing.
    void reset() noexcept;
    void set_steps_per_cycle (int n) noexcept;
    void set_ticks_per_cycle (int n) noexcept;
    void play_note (int channel, int note, float velocity) noexcept;

    void tick (int sample_offset, double tick_position) noexcept override;
    void handle_message (const juce::MidiMessage& message, int sample_offset) noexcept override;
    virtual void next_step (int cycle_step, int pattern_step) noexcept = 0;
    virtual void restart_on_note() noexcept {}
    virtual void restart_on_bar() noexcept {}

    ArpNoteSet held;
    juce::MidiBuffer out;
    bool was_active = false;
    bool enabled = false;
    NoteOffQueue queue;
    NoteTracker tracker;
    bool legato = true;
    std::int32_t ticks_per_cycle = 768;
    std::int32_t steps_per_cycle = 16;
    double ticks_per_step = 48.0;
    // Offset in the sub-block of the step being played.
    std::int32_t step_sample = -1;
    std::int32_t cycle_step = 0;
    // -1: the next tick plays a step.
    double next_step_tick = -1.0;
    std::int32_t pattern_length = 16;
    std::int32_t pattern_step = 0;
    double last_bar_position = 0.0;
};

// The arpeggiator's eight step orders over the held keys and their octaves.
class ClassicArp : public ArpPlayer
{
public:
    static constexpr int num_modes = 8;

    ClassicArp() { held.keep_order = true; }

    static juce::String mode_name (int mode);
    // control x 7 to the nearest integer, within 0..7.
    static int mode_from_control (float control) noexcept;

    void next_step (int cycle_step, int pattern_step) noexcept override;
    void restart_on_note() noexcept override;
    void restart_on_bar() noexcept override;

    // Note length as a fraction of a step.
    float gate = 0.95f;
    std::int32_t octaves = 3;
    bool restart_on_note_on = false;
    bool restart_on_bar_on = false;
    // Pattern control, normalised 0..1 over the eight patterns.
    float mode_control = 0.0f;
    std::int32_t mode = 0;
    // The RANDOM pattern's draws: its own generator, seeded from JUCE's process-wide one when
    // made, so that the audio thread shares no generator state with other threads.
    juce::Random random { juce::Random::getSystemRandom().nextInt64() };
};
}
