/*
 * Tests the built plug-in artefacts from outside. The VST3 is loaded in process and rendered. The
 * LV2 bundle is read with the lv2info program and its dsp.ttl. The render tool runs as a child
 * process, and its exit code, printed figures and WAV file are checked. Several tests first run
 * the factory tool so the start-up sound is installed before the plug-in loads. Render lengths
 * follow from the last MIDI event plus the tail at 48 kHz: a note-off at 0.5 s plus a 0.5 s tail
 * gives 48000 samples.
 */
#include "ombrex-render/PluginRenderer.h"
#include "plugin/PluginToolKit.h"
#include "support/TestEnvironment.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexa::test
{
namespace
{
    // Puts the render tool's path first, so callers pass only the options.
    ToolRun run_tool (juce::StringArray args)
    {
        args.insert (0, OMBREX_RENDER_TOOL);
        return run_program (args);
    }

    juce::String lv2info (const juce::String& uri)
    {
        juce::ChildProcess process;
        // LV2_PATH is set to the bundle's parent folder, so lv2info finds this bundle. Passing it
        // through env leaves the test process's own environment unchanged.
        const auto bundle_dir = juce::File (OMBREX_LV2_BUNDLE).getParentDirectory().getFullPathName();
        // An empty string if lv2info cannot start. The caller's contains check then fails and
        // prints the empty output.
        if (! process.start (juce::StringArray { "env", "LV2_PATH=" + bundle_dir, "lv2info", uri }))
            return {};
        auto out = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return out;
    }
}

class PluginBinary : public UserFoldersTest
{
};

TEST_F (PluginBinary, BuiltArtefactsExist)
{
    EXPECT_TRUE (juce::File (OMBREX_VST3_BUNDLE).isDirectory());
    // An LV2 bundle is a folder described by manifest.ttl, so that file shows the bundle was
    // written.
    EXPECT_TRUE (juce::File (OMBREX_LV2_BUNDLE).getChildFile ("manifest.ttl").existsAsFile());
    EXPECT_TRUE (juce::File (OMBREX_STANDALONE).existsAsFile());
}

TEST_F (PluginBinary, Vst3LoadsAsAStereoMpeSynthAndRendersOneSecond)
{
    render::RenderSettings settings;
    juce::String error;
    auto plugin = render::load_vst3 (juce::File (OMBREX_VST3_BUNDLE), settings, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "Ombrex");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");

    juce::MidiMessageSequence midi;
    // Note-off at 0.5 s plus the 0.5 s tail gives one second, 48000 samples at the default rate.
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0.1);
    midi.addEvent (juce::MidiMessage::noteOff (2, 60), 0.5);
    settings.tail_seconds = 0.5;

    render::RenderFigures figures;
    const auto audio = render::render (*plugin, midi, settings, figures);
    EXPECT_EQ (audio.getNumChannels(), 2);
    EXPECT_EQ (audio.getNumSamples(), 48000);
    EXPECT_NEAR (figures.length_seconds, 1.0, 1.0e-9);
    EXPECT_FALSE (std::isnan (figures.peak_dbfs));
    EXPECT_GT (figures.realtime_factor, 0.0);
}

TEST_F (PluginBinary, Lv2InfoFindsOneStereoOutputAndAMidiInput)
{
    const auto info = lv2info (OMBREX_LV2_URI);
    ASSERT_TRUE (info.contains (OMBREX_LV2_URI)) << info;

    int audio_outputs = 0, atom_inputs = 0;
    // lv2info prints one block of lines per port, each opened by "Port N:".
    juce::StringArray lines;
    // No quote characters are given, so quotes in lv2info's output stay plain text.
    lines.addTokens (info, "\n", "");
    juce::String current;
    // count_port sorts one collected block of lines by the URIs it contains. A block counts as an
    // audio output only if it names both the AudioPort and OutputPort classes, and as a MIDI input
    // only if it names both AtomPort and InputPort.
    const auto count_port = [&] (const juce::String& block) {
        if (block.contains ("lv2core#AudioPort") && block.contains ("lv2core#OutputPort"))
            ++audio_outputs;
        if (block.contains ("atom#AtomPort") && block.contains ("lv2core#InputPort"))
            ++atom_inputs;
    };
    for (auto& line : lines)
    {
        // A "Port N:" line closes the block before it and opens a new one. The header line itself
        // goes into the new block.
        if (line.trim().startsWith ("Port ") && line.trim().endsWith (":"))
        {
            count_port (current);
            current.clear();
        }
        current << line << "\n";
    }
    // The last port has no header after it, so its block is counted here.
    count_port (current);

    EXPECT_EQ (audio_outputs, 2) << info;
    EXPECT_EQ (atom_inputs, 1) << info;

    // lv2info does not print what an atom port carries: the bundle's description says it.
    const auto dsp = juce::File (OMBREX_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
    // Cuts dsp.ttl from the atom input's type declaration to the next ']', which ends that port's
    // node in the Turtle text. The MIDI event type is then looked for only within it.
    const auto atom_input = dsp.fromFirstOccurrenceOf ("a lv2:InputPort , atom:AtomPort", false, false)
                                .upToFirstOccurrenceOf ("]", false, false);
    EXPECT_TRUE (atom_input.contains ("midi:MidiEvent")) << dsp;
}

TEST_F (PluginBinary, RenderToolWritesAStereoWavAndPrintsItsFigures)
{
    const auto out = folders().root().getChildFile ("demo.wav");
    const auto run = run_tool ({ "--midi", OMBREX_DEMO_MIDI, "--tail", "0.5", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exit_code, 0) << run.output;

    for (auto* figure : { "length: ", "peak: ", "rms: ", "realtime factor: " })
        EXPECT_TRUE (run.output.contains (figure)) << figure << " missing from:\n" << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
    ASSERT_NE (reader, nullptr);
    // Stereo, 48 kHz and 24-bit is what the tool writes when no format options are given.
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // More than 8 seconds shows the whole demo plus its tail was rendered.
    EXPECT_GT (reader->lengthInSamples, 48000 * 8);
}

// A VST3 host passes the plug-in 2048 events at most per call: a block with 5000 note-offs, the
// sounding notes' own last, must still end those notes.
TEST_F (PluginBinary, RenderToolPassesEveryEventOfADenseBlock)
{
    // The start-up sound, which sounds the notes.
    const auto factory = run_program ({ OMBREX_FACTORY_TOOL });
    // The factory run installs the start-up sound, so the held notes make sound.
    ASSERT_EQ (factory.exit_code, 0) << factory.output;
    juce::MidiMessageSequence track;
    // Channel and note pairs for three notes on channels 2, 3 and 4.
    const int sounding[][2] = { { 2, 60 }, { 3, 64 }, { 4, 67 } };
    for (const auto& note : sounding)
        track.addEvent (juce::MidiMessage::noteOn (note[0], note[1], (juce::uint8) 100), 0.0);
    const double off_time = 0.5;
    // 5000 events share the off time. First come 4997 note-offs on channels 5 to 16 and notes 0 to
    // 127, none of them sounding. The three real note-offs come last, well past the 2048 events a
    // single call carries.
    const int others = 5000 - (int) std::size (sounding);
    for (int i = 0; i < others; ++i)
        track.addEvent (juce::MidiMessage::noteOff (5 + i % 12, i % 128), off_time);
    for (const auto& note : sounding)
        track.addEvent (juce::MidiMessage::noteOff (note[0], note[1]), off_time);
    // Links each note-on to its note-off before the track goes into the file.
    track.updateMatchedPairs();
    for (auto* event : track)
        event->message.setTimeStamp (event->message.getTimeStamp() * 960.0 * 2.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    const auto midi = folders().root().getChildFile ("dense.mid");
    {
        juce::FileOutputStream stream (midi);
        ASSERT_TRUE (stream.openedOk() && file.writeTo (stream));
    }

    const auto out = folders().root().getChildFile ("dense.wav");
    const auto run = run_tool ({ "--midi", midi.getFullPathName(), "--tail", "3", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exit_code, 0) << run.output;
    const auto audio = read_audio (out);
    // The note-offs at 0.5 s plus a 3 s tail make 3.5 s, 168000 samples at 48 kHz.
    ASSERT_EQ (audio.getNumSamples(), 48000 * 7 / 2);
    // The first half second, while the notes are held. The second check covers 3.0 s to 3.5 s, two
    // and a half seconds after the note-offs.
    EXPECT_GT (audio.getMagnitude (0, 24000), 0.01f) << "the notes do not sound";
    EXPECT_LT (audio.getMagnitude (48000 * 3, 24000), 1.0e-4f) << "a note still sounds long after its note-off";
}

// Through the host's controller mapping: MIDI sets up an upper zone, plays on its member channel
// 9, then shrinks the zone to one member channel before the note's note-off. The note ends.
TEST_F (PluginBinary, ANoteOfAChannelThatLeavesItsZoneFallsSilent)
{
    const auto factory = run_program ({ OMBREX_FACTORY_TOOL });
    ASSERT_EQ (factory.exit_code, 0) << factory.output;
    render::RenderSettings settings;
    settings.tail_seconds = 2.0;
    juce::String error;
    auto plugin = render::load_vst3 (juce::File (OMBREX_VST3_BUNDLE), settings, error);
    ASSERT_NE (plugin, nullptr) << error;
    // Runs the message loop briefly after loading, before any block is rendered.
    render::run_message_loop (100);

    using M = juce::MidiMessage;
    juce::MidiMessageSequence midi;
    // In blocks of their own: within one block the host's controller mapping need not keep the
    // order of different controllers.
    midi.addEvent (M::controllerEvent (16, 101, 0), 0.0);
    midi.addEvent (M::controllerEvent (16, 100, 6), 0.03);
    midi.addEvent (M::controllerEvent (16, 6, 7), 0.06);
    midi.addEvent (M::noteOn (9, 31, (juce::uint8) 127), 0.1);
    // Data entry 1 shrinks the zone to member channel 15 alone, so channel 9 leaves it while note
    // 31 is held.
    midi.addEvent (M::controllerEvent (16, 6, 1), 0.5);
    midi.addEvent (M::noteOff (9, 31), 0.6);
    render::RenderFigures figures;
    const auto audio = render::render (*plugin, midi, settings, figures);
    // The last event at 0.6 s plus the 2 s tail.
    ASSERT_EQ (audio.getNumSamples(), (int) (2.6 * settings.sample_rate));
    // Samples 4800 to 24000 are 0.1 s to 0.5 s at 48 kHz, after the note-on and before the zone
    // shrinks. The second check covers the last half second, 1.5 s after the note-off.
    EXPECT_GT (audio.getMagnitude (4800, 19200), 0.01f) << "the note does not sound";
    EXPECT_LT (audio.getMagnitude (audio.getNumSamples() - 24000, 24000), 1.0e-4f) << "the note sounds on";
}

TEST_F (PluginBinary, RenderToolFailsCleanlyOnBadInput)
{
    const auto root = folders().root();
    const auto corrupt_midi = root.getChildFile ("corrupt.mid");
    // Starts with the MIDI header tag but has nothing valid after it.
    corrupt_midi.replaceWithText ("MThd this is not a MIDI file");
    const auto plain_file = root.getChildFile ("plain.txt");
    plain_file.replaceWithText ("x");
    const auto good_out = root.getChildFile ("out.wav").getFullPathName();

    // tree_file writes a ValueTree in its binary stream form, optionally cut to half its length,
    // and returns the file's path.
    const auto tree_file = [&root] (const char* name, const juce::ValueTree& tree, bool truncated)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        const auto file = root.getChildFile (name);
        file.replaceWithData (out.getData(), truncated ? out.getDataSize() / 2 : out.getDataSize());
        return file.getFullPathName();
    };
    juce::ValueTree preset ("Korv_Plugin");
    // A preset with a 500-character patch name. It is written whole as the good state and cut in
    // half as the truncated one.
    preset.appendChild (juce::ValueTree ("PARTS").setProperty ("PATCH_NAME", juce::String::repeatedString ("x", 500), nullptr), nullptr);
    juce::ValueTree other_type ("Other");
    other_type.appendChild (juce::ValueTree ("PARTS"), nullptr);
    juce::XmlElement host_state ("VST3PluginState");
    // A host chunk in the VST3 XML wrapper whose component text is not a state. The tool can
    // unwrap it but must then reject its contents.
    host_state.createNewChildElement ("IComponent")->addTextElement ("not base64 of a state");
    juce::MemoryBlock host_chunk;
    juce::AudioProcessor::copyXmlToBinary (host_state, host_chunk);
    const auto bad_host_chunk = root.getChildFile ("bad_host.state");
    bad_host_chunk.replaceWithData (host_chunk.getData(), host_chunk.getSize());
    // A readable preset. The last case needs it so that it fails on the state output folder, not
    // on the state.
    const auto good_state = tree_file ("good.ombrex", preset, false);

    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* message;
    };
    // Every case expects exit code 1 and a message fragment. The unwritable cases place a child
    // under plain.txt, a file, so their folder cannot exist.
    const Case cases[] = {
        { "missing plug-in", { "--plugin", root.getChildFile ("none.vst3").getFullPathName(), "--out", good_out }, "plug-in not found" },
        { "not a plug-in", { "--plugin", plain_file.getFullPathName(), "--out", good_out }, "no VST3 plug-in" },
        { "corrupt MIDI", { "--midi", corrupt_midi.getFullPathName(), "--out", good_out }, "not a readable Standard MIDI File" },
        { "missing MIDI", { "--midi", root.getChildFile ("none.mid").getFullPathName(), "--out", good_out }, "cannot open MIDI file" },
        { "unwritable output", { "--tail", "0.1", "--out", plain_file.getChildFile ("out.wav").getFullPathName() }, "output folder does not exist" },
        { "no output", { "--tail", "0.1" }, "--out is required" },
        { "bad number", { "--rate", "fast", "--out", good_out }, "invalid option" },
        { "missing state", { "--state", root.getChildFile ("none.ombrex").getFullPathName(), "--out", good_out }, "cannot read state file" },
        { "text as state", { "--state", plain_file.getFullPathName(), "--out", good_out }, "not a state chunk or preset file" },
        { "truncated preset", { "--state", tree_file ("cut.ombrex", preset, true), "--out", good_out }, "not a state chunk or preset file" },
        { "state without parts", { "--state", tree_file ("bare.ombrex", juce::ValueTree ("Korv_Plugin"), false), "--out", good_out }, "not a state chunk or preset file" },
        { "state of another type", { "--state", tree_file ("other.ombrex", other_type, false), "--out", good_out }, "not a state chunk or preset file" },
        { "host chunk without a state", { "--state", bad_host_chunk.getFullPathName(), "--out", good_out }, "not a state chunk or preset file" },
        { "state output folder missing", { "--state", good_state, "--save-state", plain_file.getChildFile ("s").getFullPathName(), "--out", good_out }, "state output folder does not exist" },
    };

    for (const auto& c : cases)
    {
        const auto run = run_tool (c.args);
        EXPECT_EQ (run.exit_code, 1) << c.what << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.what << "\n" << run.output;
    }
    // good_out is shared by every case, and none of them may leave a WAV file there.
    EXPECT_FALSE (juce::File (good_out).exists());
}
}
