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

// The held keys, sorted and, for the patterns that need it, in order of arrival.
struct ArpNoteSet
{
    // Hard cap of held keys: both lists are sized once, so the audio thread never grows them.
    static constexpr int capacity = 200;

    ArpNoteSet();

    juce::SortedSet<ArpNote> sorted;
    bool keep_order = false;
    juce::Array<ArpNote> as_played;
};

// The note-offs of played steps, released a gate length after their note-ons.
struct NoteOffQueue
{
    // Hard cap of pending note-offs, reserved once.
    static constexpr int capacity = 1504;

    struct Item
    {
        // Sample time of the matching note-on.
        std::int64_t time = 0;
        juce::MidiMessage note_off;
    };

    NoteOffQueue();

    // Sample time of the current sub-block's start; never rewound.
    std::int64_t cursor = 0;
    juce::Array<Item> items;
};

// What sounds on the arpeggiator's output, so that repeated notes send only their last note-off.
struct NoteTracker
{
    static constexpr int channels = 17;
    static constexpr int notes_per_channel = 128;
    static constexpr int buffer_reserve_bytes = 12296;

    NoteTracker();

    // [channel x 128 + note]; channel 0 for messages without a channel.
    juce::Array<std::uint8_t> counts;
    std::int32_t total = 0;
    juce::MidiBuffer buffer;
};

// The arpeggiator's tick clock. -1 marks what is not set or prepared yet.
class TicDivider
{
public:
    virtual ~TicDivider() = default;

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
};

// The player behind the arpeggiator: held keys, clock, pending note-offs and the output tracker.
// Playing comes with the arpeggiator's processing.
// Threads: made on the message thread (allocates every container); played on the audio thread.
class ArpPlayer : public TicDivider
{
public:
    static constexpr int out_reserve_bytes = 12296;

    ArpPlayer();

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
    ClassicArp() { held.keep_order = true; }

    // Note length as a fraction of a step.
    float gate = 0.95f;
    std::int32_t octaves = 3;
    bool restart_on_note_on = false;
    bool restart_on_bar_on = false;
    // Pattern control, normalised 0..1 over the eight patterns.
    float mode_control = 0.0f;
    std::int32_t mode = 0;
};
}
