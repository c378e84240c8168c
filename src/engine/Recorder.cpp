/*
 * Captures the audio that follows a note-on into a fixed-size take, then saves it or drags it out
 * as a WAV file. track_notes counts held notes; the first one down empties the take and arms it at
 * that note's sample offset. record then copies blocks into the take until it is full. The take's
 * atomic length lets snapshot copy finished samples while recording goes on. A Recording trims
 * trailing silence and renders a 24-bit stereo WAV in memory before writing it.
 */
#include "engine/Recorder.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PluginLog.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vexa
{
namespace
{
// Below this both channels count as silence when the tail is cut.
constexpr float silence_threshold = 0.00001f;
// What is written of a take that is silent throughout.
constexpr int silent_take_samples = 1000;
}

// Capacity in samples is seconds × rate, truncated; 10 s at 48000 Hz gives 480000, and a negative
// product gives 0.
Recording::Recording (double rate, float seconds)
    : buffer (std::make_shared<StereoBuffer> (std::max (0, (int) (seconds * rate)))), sample_rate (rate)
{
}

// An atomic cannot be moved, so the length's value is loaded and stored.
Recording::Recording (Recording&& other) noexcept
    : buffer (std::move (other.buffer)), sample_rate (other.sample_rate), length (other.length.load())
{
}

Recording& Recording::operator= (Recording&& other) noexcept
{
    buffer = std::move (other.buffer);
    sample_rate = other.sample_rate;
    length.store (other.length.load());
    return *this;
}

bool Recording::append (const StereoBuffer& block, int n) noexcept
{
    const int cap = capacity();
    int pos = length.load (std::memory_order_relaxed);
    // Full is true only for the call that reaches capacity from below. With capacity 100, length
    // 90 and n 16, the call copies 10 samples, drops 6 and returns true; later calls return false,
    // so the end is reported once.
    const bool full = pos < cap && pos + n >= cap;
    for (int i = 0; i < n && pos < cap; ++i, ++pos)
    {
        buffer->left.data[pos] = block.left.data[i];
        buffer->right.data[pos] = block.right.data[i];
        length.store (pos + 1, std::memory_order_release);
    }
    return full;
}

bool Recording::write_to_file (const juce::File& file)
{
    const int recorded = length.load (std::memory_order_acquire);
    if (buffer == nullptr || recorded <= 0)
    {
        log_static_error ("Cant write recording to file as there is no recording!");
        return false;
    }

    int n = std::min (recorded, capacity());
    // Trailing samples that are quiet on both channels are cut. A take that is quiet throughout
    // falls back to its first silent_take_samples, or fewer if it is shorter.
    while (n > 0 && std::abs (buffer->left.data[n - 1]) <= silence_threshold
           && std::abs (buffer->right.data[n - 1]) <= silence_threshold)
        --n;
    if (n == 0)
        n = std::min (silent_take_samples, std::min (recorded, capacity()));
    // The length becomes the trimmed count, so later writes of this Recording use it.
    length.store (n);

    juce::AudioBuffer<float> audio (2, n);
    audio.copyFrom (0, 0, buffer->left.data, n);
    audio.copyFrom (1, 0, buffer->right.data, n);

    // Rendered in memory first, so the file on disk is either complete or not there.
    juce::MemoryBlock data;
    {
        // The writer lives only inside this scope: its destruction completes the WAV data in the
        // memory block before that data goes to disk.
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sample_rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        if (writer == nullptr)
        {
            log_static_error ("Cant create a wave writer for", file.getFullPathName());
            return false;
        }
        stream.release();   // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, n))
        {
            log_static_error ("Cant open file to write the recorded audio", file.getFullPathName());
            return false;
        }
    }

    if (! write_file_atomically (file, data))
    {
        log_static_error ("Cant open file to write the recorded audio", file.getFullPathName());
        file.deleteFile();
        return false;
    }
    log_static ("Wrote last rendered sound to", file.getFullPathName());
    return true;
}

Recording::DragPerformer& Recording::drag_performer()
{
    // A static function object returned by reference, so it can be replaced. The default starts an
    // external drag of the files and allows them to be moved.
    static DragPerformer performer = [] (const juce::StringArray& files)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, true, nullptr, nullptr);
    };
    return performer;
}

bool Recording::initiate_wave_drag (const juce::String& patch_name)
{
    log_static ("Try to initiate wave-drag", "patch_name=" + patch_name);

    const auto folder = get_rendered_wavs_dir();
    auto file = safe_child_file (folder, patch_name + "_", ".wav");
    if (file != juce::File() && file.exists())
        file = folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), ".wav", false);

    // The parent check keeps the file inside the rendered-wavs folder. The drag starts only after
    // the file is written and exists.
    if (file == juce::File() || file.getParentDirectory() != folder || ! write_to_file (file) || ! file.existsAsFile())
    {
        log_static_error ("Cant initiate drag as file does not exist", file.getFullPathName());
        return false;
    }
    return drag_performer() != nullptr && drag_performer() (juce::StringArray (file.getFullPathName()));
}

Recorder::Recorder (float seconds) : capacity_seconds (seconds) {}

void Recorder::prepare (double rate)
{
    take.buffer = std::make_shared<StereoBuffer> (std::max (0, (int) (capacity_seconds * rate)));
    take.sample_rate = rate;
    take.length.exchange (0);
    state = idle;
    start_offset = -1;
    held_notes = 0;
    clear_requested = false;
    end_reached = false;
}

void Recorder::track_notes (const juce::MidiBuffer& midi) noexcept
{
    // A clear requested through clear_held_notes takes effect here, so the counter changes only in
    // the note-tracking path while notes arrive.
    if (clear_requested.exchange (false))
        held_notes = 0;

    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        if (meta.numBytes < 3)
            continue;
        // The channel nibble is masked off, and a note-on with velocity 0 counts as a note-off.
        const int status = data[0] & 0xF0;
        if (status == 0x90 && data[2] > 0)
        {
            // Only the first of overlapping notes restarts the take. With A on, B on, A off, B
            // off, one take starts at A's offset and runs on through B.
            if (held_notes++ == 0)
            {
                take.length.exchange (0);
                state = armed;
                start_offset = meta.samplePosition;
            }
        }
        else if (status == 0x80 || status == 0x90)
        {
            held_notes = std::max (0, held_notes - 1);
        }
    }
}

void Recorder::record (const StereoBuffer& block, int n) noexcept
{
    if (take.buffer == nullptr)
        return;
    switch (state.load())
    {
        case armed:
        {
            state = recording;
            // A note-on stamped past the block's end starts the take with the next block.
            const int from = juce::jlimit (0, std::max (0, n), start_offset);
            if (from != n)
            {
                auto part = StereoBuffer::view (block.left.data + from, block.right.data + from, n - from);
                take.append (part, n - from);
            }
            break;
        }
        case recording:
            if (take.append (block, n))
                end_reached = true;
            break;
        default:
            break;
    }
}

bool Recorder::has_recording() const noexcept
{
    return state.load() != idle && take.buffer != nullptr && take.length.load() > 0;
}

Recording Recorder::snapshot()
{
    report_buffer_end();
    Recording copy;
    copy.sample_rate = take.sample_rate;
    // The acquire load pairs with append's per-sample release, so the copy holds only finished
    // samples. The copy goes into a fresh buffer, so recording can continue on the take.
    const int n = std::min (take.length.load (std::memory_order_acquire), take.capacity());
    if (take.buffer != nullptr && n > 0)
    {
        copy.buffer = std::make_shared<StereoBuffer> (n);
        copy.buffer->left.copy_from_raw (take.buffer->left.data, n);
        copy.buffer->right.copy_from_raw (take.buffer->right.data, n);
        copy.length = n;
    }
    return copy;
}

void Recorder::clear_held_notes() noexcept
{
    // Only sets a flag; the next track_notes call resets the counter.
    clear_requested = true;
}

void Recorder::report_buffer_end()
{
    if (end_reached.exchange (false))
        log_static ("reached end of recording buffer");
}
}
