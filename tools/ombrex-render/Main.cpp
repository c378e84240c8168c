// ombrex-render [--plugin PATH.vst3] [--state FILE] [--save-state FILE] [--midi FILE.mid] [--rate HZ] [--block N]
//               [--tail SECONDS] --out FILE.wav
//
// Renders a MIDI file through the built VST3 binary and prints the figures of the result.
// --state loads a host chunk, a chunk saved by --save-state or a preset file before rendering;
// --save-state writes the plug-in's own chunk after rendering.
// Scripts and benchmarks call it: its command line and its four output lines stay as they are.

#include "core/FileHelpers.h"
#include "ombrex-render/PluginRenderer.h"

#include <iostream>

namespace
{
const char* const usage =
    "usage: ombrex-render [--plugin PATH.vst3] [--state FILE] [--save-state FILE] [--midi FILE.mid] [--rate HZ] "
    "[--block N] [--tail SECONDS] --out FILE.wav";

// The plugin and midi defaults come from build-time macros. An empty state or save_state means
// that option was not given, and an empty out is rejected after parsing. Paths are resolved
// against the working directory.
struct Options
{
    juce::File plugin { OMBREX_DEFAULT_VST3 };
    juce::File state;
    juce::File save_state;
    juce::File midi { OMBREX_DEFAULT_MIDI };
    juce::File out;
    vexa::render::RenderSettings settings;
};

int fail (const juce::String& message)
{
    std::cerr << "ombrex-render: " << message << std::endl;
    return 1;
}

// Only digits, signs, a point and exponent letters pass, and the result must then be finite: "48k"
// fails the character check and "1e999" fails isfinite.
bool parse_number (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return false;
    value = trimmed.getDoubleValue();
    return std::isfinite (value);
}

// Every option takes exactly one value and arguments are read in pairs, so a name left alone at
// the end fails. A repeated option keeps its last value.
bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& name = args[i];
        if (i + 1 >= args.size())
        {
            error = "missing value after " + name;
            return false;
        }
        const auto value = args[++i];
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        double number = 0.0;

        // A number option outside its range also falls through to the error below, so --rate 4000
        // is reported as an invalid value. --block truncates, so 2.9 becomes 2.
        if (name == "--plugin")      options.plugin = cwd.getChildFile (value);
        else if (name == "--state")  options.state = cwd.getChildFile (value);
        else if (name == "--save-state") options.save_state = cwd.getChildFile (value);
        else if (name == "--midi")   options.midi = cwd.getChildFile (value);
        else if (name == "--out")    options.out = cwd.getChildFile (value);
        else if (name == "--rate" && parse_number (value, number) && number >= 8000.0 && number <= 384000.0)
            options.settings.sample_rate = number;
        else if (name == "--block" && parse_number (value, number) && number >= 1.0 && number <= 65536.0)
            options.settings.block_size = (int) number;
        else if (name == "--tail" && parse_number (value, number) && number >= 0.0 && number <= 600.0)
            options.settings.tail_seconds = number;
        else
        {
            error = "invalid option or value: " + name + " " + value;
            return false;
        }
    }

    if (options.out == juce::File())
    {
        error = "--out is required";
        return false;
    }
    return true;
}

// Non-finite figures, which to_dbfs gives for silence, print as -inf.
juce::String format_db (double db)
{
    return std::isfinite (db) ? juce::String (db, 2) : juce::String ("-inf");
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce_init;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    Options options;
    juce::String error;
    if (! parse (args, options, error))
        return fail (error + "\n" + usage);

    // The MIDI file is always read, from the default file when --midi is absent.
    juce::MidiMessageSequence midi;
    if (! vexa::render::read_midi_file (options.midi, midi, error))
        return fail (error);

    juce::MemoryBlock state;
    if (options.state != juce::File() && ! vexa::render::read_state_file (options.state, state, error))
        return fail (error);

    // Checked before the plug-in loads, so a bad --save-state folder fails before any rendering.
    if (options.save_state != juce::File() && ! options.save_state.getParentDirectory().isDirectory())
        return fail ("state output folder does not exist: " + options.save_state.getParentDirectory().getFullPathName());

    auto plugin = vexa::render::load_vst3 (options.plugin, options.settings, error);
    if (plugin == nullptr)
        return fail (error);

    // Message-thread work the plug-in posted while it started or loaded the state is done
    // before the first block, as in a host.
    vexa::render::run_message_loop (100);
    // The state is applied only after the first message-loop pass and is followed by another, so
    // the render starts from the loaded state.
    if (state.getSize() > 0)
    {
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        vexa::render::run_message_loop (100);
    }

    vexa::render::RenderFigures figures;
    const auto audio = vexa::render::render (*plugin, midi, options.settings, figures);

    // The host chunk is unwrapped to the plug-in's own chunk before saving, which is the
    // bare-chunk form read_state_file accepts back.
    if (options.save_state != juce::File())
    {
        juce::MemoryBlock host_chunk, chunk;
        plugin->getStateInformation (host_chunk);
        if (! vexa::render::extract_plugin_chunk (host_chunk, chunk, error))
            return fail (error);
        if (! vexa::write_file_atomically (options.save_state, chunk))
            return fail ("cannot write state file: " + options.save_state.getFullPathName());
    }
    // The plug-in is released and destroyed before the WAV is written, since the rendered audio is
    // held in a separate buffer.
    plugin->releaseResources();
    plugin.reset();

    if (! vexa::render::write_wav (options.out, audio, options.settings.sample_rate, error))
        return fail (error);

    // The length comes from the rendered sample count, so it is the MIDI end plus tail rounded up
    // to whole samples.
    std::cout << "length: " << juce::String (figures.length_seconds, 3) << " s\n"
              << "peak: " << format_db (figures.peak_dbfs) << " dBFS\n"
              << "rms: " << format_db (figures.rms_dbfs) << " dBFS\n"
              << "realtime factor: " << juce::String (figures.realtime_factor, 1) << std::endl;
    return 0;
}
