/*
 * Hosts a built VST3 plug-in offline. load_vst3 creates and prepares it, read_midi_file and
 * read_state_file gather the input, and render drives processBlock block by block against a
 * fixed-tempo play head while measuring level and CPU time. write_wav saves the result through a
 * temporary file. Host chunks and the plug-in's own chunk are converted in both directions:
 * extract_plugin_chunk decodes the base64 component state and strips the wrapper's trailing data,
 * and read_state_file wraps a bare chunk or preset in the host's form. The caller pumps
 * run_message_loop between loading and rendering.
 */
#include "ombrex-render/PluginRenderer.h"

#include "core/TreeStream.h"
#include "ids/ProductConstants.h"
#include "ids/StateIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ctime>

namespace vexa::render
{
namespace
{
    // Measures the CPU time of the calling thread only, so work the plug-in does on other threads
    // is left out of the realtime factor.
    double thread_cpu_seconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    // A gain of 0.5 gives about -6.02 dBFS; zero gives minus infinity.
    double to_dbfs (double gain)
    {
        return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
    }

    // What JUCE's VST3 host passes to the plug-in in one call at most; it drops the rest.
    constexpr int max_events_per_call = 2048;

    const char* const host_state_tag = "VST3PluginState";
    const char* const component_state_tag = "IComponent";
    // The plug-in wrapper appends this name, after a length, to the chunk it hands the host.
    const char* const wrapper_tail_name = "JUCEPrivateData";

    // Only a tree of the plug-in's type that has a PARTS child counts as a plug-in chunk or
    // preset.
    bool is_plugin_chunk (const void* data, size_t size)
    {
        const auto tree = read_tree_stream (data, size, max_state_stream_bytes);
        return tree.hasType (PLUGIN_TYPE) && tree.getChildWithName (StateIds::PARTS).isValid();
    }

    // A transport that plays from the start at 120 bpm in 4/4, as a host's timeline would.
    class OfflinePlayHead final : public juce::AudioPlayHead
    {
    public:
        explicit OfflinePlayHead (double rate) : sample_rate (rate) {}

        // The play head reports only the position that render stores before each call and never
        // advances on its own.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            const auto seconds = (double) position / sample_rate;
            info.setTimeInSamples (position);
            info.setTimeInSeconds (seconds);
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            // At 120 bpm there are two quarter notes per second, so 5.3 s is at ppq 10.6.
            info.setPpqPosition (seconds * 2.0);
            // Bars are four quarter notes long, so at ppq 10.6 the last bar started at 8.
            info.setPpqPositionOfLastBarStart (std::floor (seconds * 2.0 / 4.0) * 4.0);
            info.setIsPlaying (true);
            return info;
        }

        juce::int64 position = 0;

    private:
        double sample_rate;
    };
}

// Uses the first plug-in type found in the bundle and sets it up with no inputs and two outputs at
// the requested rate and block size.
std::unique_ptr<juce::AudioPluginInstance> load_vst3 (const juce::File& bundle, const RenderSettings& settings,
                                                      juce::String& error)
{
    if (! bundle.exists())
    {
        error = "plug-in not found: " + bundle.getFullPathName();
        return {};
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    // The types are listed by a separate temporary format object; the manager above creates the
    // instance.
    juce::VST3PluginFormat().findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in could be loaded from " + bundle.getFullPathName();
        return {};
    }

    // createPluginInstance fills error with its own reason, which is then prefixed below.
    auto instance = formats.createPluginInstance (*types[0], settings.sample_rate, settings.block_size, error);

    if (instance == nullptr)
    {
        error = "the plug-in could not be instantiated: " + error;
        return {};
    }

    instance->enableAllBuses();
    instance->setPlayConfigDetails (0, 2, settings.sample_rate, settings.block_size);
    instance->prepareToPlay (settings.sample_rate, settings.block_size);
    return instance;
}

// Merges all tracks into one sequence in seconds. Timestamps are converted while the tempo events
// are still present, then meta events are dropped, and the result is sorted and its note-on/off
// pairs matched.
bool read_midi_file (const juce::File& file, juce::MidiMessageSequence& out, juce::String& error)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        error = "cannot open MIDI file: " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midi_file;

    if (! midi_file.readFrom (stream, false) || midi_file.getTimeFormat() == 0)
    {
        error = "not a readable Standard MIDI File: " + file.getFullPathName();
        return false;
    }

    midi_file.convertTimestampTicksToSeconds();
    out.clear();

    for (int t = 0; t < midi_file.getNumTracks(); ++t)
        for (auto* holder : *midi_file.getTrack (t))
            if (! holder->message.isMetaEvent())
                out.addEvent (holder->message);

    out.sort();
    out.updateMatchedPairs();
    return true;
}

// Renders MIDI end plus tail, rounded up to whole samples: 3 s of events and a 2 s tail at 48000
// Hz give 240000 samples. With no events and no tail the length is 0, nothing is processed and
// both levels are -inf.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& midi,
                                 const RenderSettings& settings, RenderFigures& figures)
{
    const auto last_event = midi.getNumEvents() > 0 ? midi.getEndTime() : 0.0;
    const auto length_seconds = last_event + settings.tail_seconds;
    const auto total = (int) std::ceil (length_seconds * settings.sample_rate);
    // The work buffer has at least two channels and is as wide as the plug-in's larger bus count,
    // while the output keeps only channels 0 and 1.
    const auto channels = juce::jmax (2, plugin.getTotalNumOutputChannels(), plugin.getTotalNumInputChannels());

    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> block (channels, settings.block_size);
    juce::MidiBuffer block_midi;
    OfflinePlayHead play_head (settings.sample_rate);
    plugin.setPlayHead (&play_head);

    // Converts an event's time in seconds to the nearest sample index.
    const auto sample_of = [&midi, &settings] (int event)
    {
        return (juce::int64) std::llround (midi.getEventPointer (event)->message.getTimeStamp() * settings.sample_rate);
    };

    int next_event = 0;
    double cpu_seconds = 0.0;

    for (int start = 0; start < total; start += settings.block_size)
    {
        const auto n = juce::jmin (settings.block_size, total - start);
        block.setSize (channels, n, false, false, true);
        block.clear();

        // The last block also takes the events at or after its end, so that every one arrives.
        const bool last_block = start + n >= total;
        // Events are assigned to a block by their rounded sample; the last block takes every
        // remaining event.
        int block_end = next_event;
        while (block_end < midi.getNumEvents() && (last_block || sample_of (block_end) < start + n))
            ++block_end;

        // The plug-in is handed at most max_events_per_call events at once: a denser block is
        // played in pieces that each end before the first event that does not fit. Events of
        // one sample beyond that number move on by a sample.
        for (int offset = 0; offset < n;)
        {
            // Gives an event's offset inside the current piece, clamped into the piece, so earlier
            // events land on its first sample and later ones on its last.
            const auto position = [&] (int event)
            {
                return (int) juce::jlimit<juce::int64> (0, n - offset - 1, sample_of (event) - start - offset);
            };
            int length = n - offset;
            int taken_end = block_end;
            // Example: with 3000 events in a block, the first 2048 are candidates. If the 2049th
            // event sits 100 samples into the piece, the piece is cut to 100 samples, and
            // candidates at or after sample 100 are left for the next piece.
            if (block_end - next_event > max_events_per_call)
            {
                taken_end = next_event + max_events_per_call;
                const int first_left = position (taken_end);
                if (first_left > 0)
                {
                    length = first_left;
                    // Backing off keeps every event passed to this piece strictly before the cut.
                    while (taken_end > next_event && position (taken_end - 1) >= first_left)
                        --taken_end;
                }
                else
                {
                    // More than 2048 events on the piece's first sample: this piece is one sample
                    // long and takes 2048 of them, and the rest start the next piece one sample
                    // later.
                    length = 1;
                }
            }

            block_midi.clear();
            for (; next_event < taken_end; ++next_event)
                block_midi.addEvent (midi.getEventPointer (next_event)->message, position (next_event));

            // The piece is a view into the work buffer at the current offset, so the plug-in
            // writes straight into the block.
            juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), channels, offset, length);
            play_head.position = start + offset;
            // Only the processBlock call is timed, not the splitting or copying.
            const auto before = thread_cpu_seconds();
            plugin.processBlock (piece, block_midi);
            cpu_seconds += thread_cpu_seconds() - before;
            offset += length;
        }

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, juce::jmin (ch, block.getNumChannels() - 1), 0, n);
    }

    plugin.setPlayHead (nullptr);

    // Peak and RMS are taken over both output channels together.
    double peak = 0.0, sum_of_squares = 0.0;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
    {
        const auto* data = output.getReadPointer (ch);
        for (int i = 0; i < total; ++i)
        {
            peak = juce::jmax (peak, (double) std::abs (data[i]));
            sum_of_squares += (double) data[i] * (double) data[i];
        }
    }

    figures.length_seconds = (double) total / settings.sample_rate;
    figures.peak_dbfs = to_dbfs (peak);
    // Dividing by 2 * total averages over both channels; a full-scale sine on both gives about
    // -3.01 dBFS.
    figures.rms_dbfs = total > 0 ? to_dbfs (std::sqrt (sum_of_squares / (2.0 * total))) : to_dbfs (0.0);
    // For example, 10 s rendered in 0.5 s of thread CPU gives 20.0; no measured CPU time gives 0.
    figures.realtime_factor = cpu_seconds > 0.0 ? figures.length_seconds / cpu_seconds : 0.0;
    return output;
}

// Pulls the base64 component state out of a host chunk and cuts off the wrapper's trailing data
// when the tail checks out; otherwise it returns the decoded bytes whole.
bool extract_plugin_chunk (const juce::MemoryBlock& host_chunk, juce::MemoryBlock& plugin_chunk, juce::String& error)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (host_chunk.getData(), (int) host_chunk.getSize());
    const auto* component = xml != nullptr && xml->hasTagName (host_state_tag) ? xml->getChildByName (component_state_tag)
                                                                                 : nullptr;
    plugin_chunk.reset();
    if (component == nullptr || ! plugin_chunk.fromBase64Encoding (component->getAllSubText()))
    {
        error = "the host's chunk holds no plug-in state";
        return false;
    }

    // [chunk][int64 0][private data][int64 size of the private data][name]
    const auto name_length = std::strlen (wrapper_tail_name);
    const auto size = plugin_chunk.getSize();
    const auto* bytes = static_cast<const char*> (plugin_chunk.getData());
    // The tail needs room for the name and two 8-byte sizes before the name is compared.
    if (size >= name_length + 16 && std::memcmp (bytes + size - name_length, wrapper_tail_name, name_length) == 0)
    {
        // The private-data size is the little-endian 64-bit value just before the name.
        const auto private_size = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - name_length - 8);
        // Only a size that fits inside the block is trusted. For example, 1000 decoded bytes with
        // a 15-byte name and 100 bytes of private data keep 1000 - 15 - 16 - 100 = 869 bytes.
        if (private_size <= size - name_length - 16)
            plugin_chunk.setSize ((size_t) (size - name_length - 16 - private_size));
    }
    return true;
}

// Accepts a host chunk, returned unchanged once its inner chunk proves to be the plug-in's, or a
// bare plug-in chunk or preset, which is wrapped in the host's form. Any other bytes give the same
// not_a_state error, replacing any message from extract_plugin_chunk.
bool read_state_file (const juce::File& file, juce::MemoryBlock& host_chunk, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (! read_file_capped (file, bytes, max_state_stream_bytes))
    {
        error = "cannot read state file: " + file.getFullPathName();
        return false;
    }

    const auto not_a_state = "not a state chunk or preset file of the plug-in: " + file.getFullPathName();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    if (xml != nullptr && xml->hasTagName (host_state_tag))
    {
        juce::MemoryBlock inner;
        if (! extract_plugin_chunk (bytes, inner, error) || ! is_plugin_chunk (inner.getData(), inner.getSize()))
        {
            error = not_a_state;
            return false;
        }
        host_chunk = bytes;
        return true;
    }

    if (! is_plugin_chunk (bytes.getData(), bytes.getSize()))
    {
        error = not_a_state;
        return false;
    }

    // The host's form of the plug-in's chunk: the wrapper hands the bytes to the plug-in as they
    // are, and the plug-in reads a preset file as a chunk without a setup.
    juce::XmlElement state (host_state_tag);
    state.createNewChildElement (component_state_tag)->addTextElement (bytes.toBase64Encoding());
    host_chunk.reset();
    // Produces the same binary XML form that getXmlFromBinary reads back at the top of this
    // function.
    juce::AudioProcessor::copyXmlToBinary (state, host_chunk);
    return true;
}

// Runs the calling thread's dispatch loop for the given time, handling whatever messages were
// posted meanwhile.
void run_message_loop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Writes 24-bit WAV with one channel per buffer channel, first to a temporary file next to the
// target, which then replaces the target. The folder must already exist.
bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sample_rate, juce::String& error)
{
    if (! file.getParentDirectory().isDirectory())
    {
        error = "output folder does not exist: " + file.getParentDirectory().getFullPathName();
        return false;
    }

    // If any step fails, the temporary file is deleted when temp goes out of scope and the target
    // is left untouched.
    juce::TemporaryFile temp (file);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
        {
            error = "cannot write output file: " + file.getFullPathName();
            return false;
        }

        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), sample_rate, (unsigned int) audio.getNumChannels(),
                                                    24, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot create a WAV writer for " + file.getFullPathName();
            return false;
        }

        // Ownership passes only after the writer exists; on the earlier failure paths the
        // unique_ptr still closes the stream.
        stream.release(); // the writer owns the stream now
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
        {
            error = "writing failed: " + file.getFullPathName();
            return false;
        }
    }

    // The inner scope has already destroyed the writer and closed the file, so the temporary holds
    // the complete data before it replaces the target.
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot write output file: " + file.getFullPathName();
        return false;
    }
    return true;
}
}
