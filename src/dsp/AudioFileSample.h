#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// An audio file read whole for analysis: the first two channels, at most 96,000,000 samples,
// with JUCE's basic formats. An unreadable file leaves it not loaded, without samples and with
// a sample rate of -1.
// Threads: any; it touches only its own objects.
class AudioFileSample
{
public:
    static constexpr int max_samples = 96000000;

    // Loads at once; with `normalise` every sample is divided by the largest magnitude over the
    // channels when that is above 0.
    AudioFileSample (const juce::String& file_path, bool normalise);

    juce::String path;
    juce::String name;
    bool exists = false;
    bool loaded = false;
    bool stereo = false;
    int num_samples = 0;
    double sample_rate = -1.0;
    juce::AudioBuffer<float> buffer;
};
}
