#pragma once

#include "dsp/FloatBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vexa
{
// One take of the output: a stereo buffer whose length is the capacity, its sample rate and how
// many samples are written. The audio thread stores every sample before it publishes the new
// length, so a reader of `length` sees complete samples only.
// Threads: append on the audio thread; write_to_file and initiate_wave_drag on the message thread,
// on a snapshot (Recorder::snapshot), never on the live take.
class Recording
{
public:
    Recording() = default;
    // A zeroed buffer of (int)(seconds x rate) samples per channel. Allocates: not the audio thread.
    Recording (double rate, float seconds);
    Recording (Recording&& other) noexcept;
    Recording& operator= (Recording&& other) noexcept;

    // Stores samples until the capacity; true when the buffer became full during this call.
    bool append (const StereoBuffer& block, int n) noexcept;
    // A 24-bit stereo WAV of the take, trailing silence cut (a silent take: its first samples, at
    // most 1000). False, with a log line, when there is no take or the file cannot be written.
    bool write_to_file (const juce::File& file);
    // Writes the take into the rendered-wavs folder as patch name + "_" (numbered from 2 when that
    // file exists) + ".wav" and starts an external drag of that file. False when nothing is
    // dragged.
    bool initiate_wave_drag (const juce::String& patch_name);

    int capacity() const noexcept { return buffer != nullptr ? buffer->left.size : 0; }

    // Starts the external drag of the files; replaced by tests, which have no desktop.
    using DragPerformer = std::function<bool (const juce::StringArray& files)>;
    static DragPerformer& drag_performer();

    std::shared_ptr<StereoBuffer> buffer;
    double sample_rate = -1.0;
    std::atomic<int> length { 0 };
};

// Keeps the last phrase: a take starts at the note-on that comes while no key is held and runs
// until the buffer is full. The recorder owns the held-note count, the arming and the buffer.
// Threads: track_notes and record on the audio thread; construction, prepare, has_recording,
// snapshot, clear_held_notes and report_buffer_end on the message thread (prepare while the audio
// thread does not render, as the host guarantees).
class Recorder
{
public:
    enum State
    {
        idle = 0,
        armed = 1,
        recording = 2
    };

    explicit Recorder (float seconds);

    // A new empty buffer of capacity_seconds at the rate; back to idle with no key held.
    void prepare (double rate);
    void track_notes (const juce::MidiBuffer& midi) noexcept;
    void record (const StereoBuffer& block, int n) noexcept;

    bool has_recording() const noexcept;
    // A copy of the written part of the take, so that a new take cannot overwrite it while it is
    // being written to a file.
    Recording snapshot();
    // Panic: forgets the held keys at the start of the next track_notes (the audio thread owns
    // the count).
    void clear_held_notes() noexcept;
    // Writes "reached end of recording buffer" once per take when the audio thread found the
    // buffer full (the audio thread does no logging itself). snapshot calls it too.
    void report_buffer_end();

    std::atomic<int> state { idle };
    int start_offset = -1;
    Recording take;
    float capacity_seconds;
    int held_notes = 0;

private:
    std::atomic<bool> clear_requested { false };
    std::atomic<bool> end_reached { false };
};
}
