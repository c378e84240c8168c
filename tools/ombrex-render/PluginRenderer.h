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
// Every event arrives: a block holding more events than a VST3 host may pass at once is played
// in shorter pieces, and events at or after the end arrive in the last sample.
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& midi,
                                 const RenderSettings& settings, RenderFigures& figures);

// The bytes that a state file hands to the hosted plug-in's setStateInformation. The file holds
// either the host's chunk of the plug-in (what getStateInformation gives the host) or the
// plug-in's own chunk, which has the form of a preset file: one binary value tree of the
// plug-in's root type with its parts. A preset file is handed to the plug-in as its own chunk.
// False, with the reason in `error`, for anything else.
bool read_state_file (const juce::File& file, juce::MemoryBlock& host_chunk, juce::String& error);

// The plug-in's own chunk inside the host's chunk, without the tail the plug-in wrapper adds.
bool extract_plugin_chunk (const juce::MemoryBlock& host_chunk, juce::MemoryBlock& plugin_chunk, juce::String& error);

// Runs the message loop for a while, as a host's would between loading and playing, so that work
// the plug-in posted to the message thread is done.
void run_message_loop (int milliseconds);

// Writes a 24-bit WAV file through a temporary file, so a failed write leaves no partial file.
bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sample_rate, juce::String& error);
}
