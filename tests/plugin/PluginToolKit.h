#pragma once

#include "core/TreeStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Running the built tools and reading what they write, for the tests of the plug-in binaries.
namespace vexa::test
{
struct ToolRun
{
    int exit_code = -1;
    juce::String output;  // standard output and error
};

// Runs the program (first element) with its arguments and waits up to two minutes.
inline ToolRun run_program (const juce::StringArray& command)
{
    juce::ChildProcess process;
    ToolRun run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exit_code = (int) process.getExitCode();
    return run;
}

// The samples of an audio file; an empty buffer when it cannot be read.
inline juce::AudioBuffer<float> read_audio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

inline bool bit_identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// The value tree a preset file or a plug-in chunk holds; invalid when it holds none.
inline juce::ValueTree read_tree_file (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! read_file_capped (file, bytes, max_state_stream_bytes))
        return {};
    return read_tree_stream (bytes.getData(), bytes.getSize(), max_state_stream_bytes);
}
}
