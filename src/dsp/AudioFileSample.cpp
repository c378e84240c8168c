/*
 * Reads a whole audio file into a float buffer at construction. It tries each basic JUCE format
 * that claims the file until one yields a reader, then can scale the result to a peak of 1.
 */
#include "dsp/AudioFileSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexa
{
AudioFileSample::AudioFileSample (const juce::String& file_path, bool normalise) : path (file_path), name (file_path)
{
    if (! juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);
    exists = file.existsAsFile();
    if (! exists)
        return;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (! stream->openedOk())
            continue;
        // The stream is released to the format, and the true argument has it deleted if opening
        // fails; a format that cannot open the file therefore leaks nothing, and the loop tries
        // the next one.
        reader.reset (format->createReaderFor (stream.release(), true));
    }
    if (reader == nullptr)
        return;

    loaded = true;
    sample_rate = reader->sampleRate;
    stereo = reader->numChannels >= 2;
    num_samples = (int) std::min<juce::int64> (reader->lengthInSamples, max_samples);
    buffer.setSize (stereo ? 2 : 1, num_samples);
    buffer.clear();
    // Always reads the file's left channel; the right channel is read only when stereo.
    reader->read (&buffer, 0, num_samples, 0, true, stereo);

    if (normalise)
    {
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, num_samples));
        if (peak > 0.0f)
            buffer.applyGain (1.0f / peak);
    }
}
}
