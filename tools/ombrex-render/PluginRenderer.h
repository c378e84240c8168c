#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Offline hosting of a built plug-in binary, as a host sees it. Message thread only.
namespace vexa::render
{
struct RenderSettings
{
    double sample_rate = 48000.0;
    int block_size = 512;
    double tail_seconds = 2.0;
};

struct RenderFigures
{
    double length_seconds = 0.0;
    double peak_dbfs = -std::numeric_limits<double>::infinity();
    double rms_dbfs = -std::numeric_limits<double>::infinity();
    double realtime_factor = 0.0; // audio seconds rendered per CPU second spent in the plug-in
};

// Loads the first plug-in of a VST3 bundle, prepared for the given rate and block size.
// Returns null and fills `error` when the bundle is missing or cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> load_vst3 (const juce::File& bundle, const RenderSettings& settings,
                                                      juce::String& error);

// Reads every track of a Standard MIDI File into one sequence with time stamps in seconds.
bool read_midi_file (const juce::File& file, juce::MidiMessageSequence& out, juce::String& error);

// Plays the sequence through the plug-in in host blocks until `tail_seconds` after its last event.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& midi,
                                 const RenderSettings& settings, RenderFigures& figures);

// Writes a 24-bit WAV file through a temporary file, so a failed write leaves no partial file.
bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sample_rate, juce::String& error);
}
