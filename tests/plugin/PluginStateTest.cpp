#include "plugin/PluginToolKit.h"
#include "support/TestEnvironment.h"

#include "ombrex-render/PluginRenderer.h"

#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "ids/StateIds.h"

namespace vexa::test
{
namespace
{
    ToolRun run_render (juce::StringArray args)
    {
        args.insert (0, OMBREX_RENDER_TOOL);
        return run_program (args);
    }

    // The factory presets, written into the factory presets folder of the test's own roots.
    juce::File install_factory_presets (const ScopedUserFolders& folders)
    {
        const auto run = run_program ({ OMBREX_FACTORY_TOOL });
        EXPECT_EQ (run.exit_code, 0) << run.output;
        return folders.programdata().getChildFile ("Quillmar/Ombrex/FACTORY");
    }

    std::unique_ptr<juce::AudioPluginInstance> load_plugin()
    {
        juce::String error;
        auto plugin = render::load_vst3 (juce::File (OMBREX_VST3_BUNDLE), {}, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    // One host block, so the plug-in's processor takes the parameter values the host set.
    void process_one_block (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    juce::ValueTree plugin_tree_of (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock host_chunk, chunk;
        plugin.getStateInformation (host_chunk);
        juce::String error;
        if (! render::extract_plugin_chunk (host_chunk, chunk, error))
            return {};
        return read_tree_stream (chunk.getData(), chunk.getSize(), max_state_stream_bytes);
    }

    juce::MemoryBlock host_chunk_of_tree (const juce::ValueTree& tree)
    {
        juce::MemoryBlock bytes;
        {
            juce::MemoryOutputStream out (bytes, false);
            tree.writeToStream (out);
        }
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::MemoryBlock host_chunk;
        juce::AudioProcessor::copyXmlToBinary (state, host_chunk);
        return host_chunk;
    }

    juce::var param_value (const juce::ValueTree& root, const juce::String& id)
    {
        for (const auto& child : root)
            if (child.hasType (StateIds::PARAM) && child.getProperty (StateIds::id).toString() == id)
                return child.getProperty (StateIds::value);
        return {};
    }
}

class PluginState : public UserFoldersTest
{
};

TEST_F (PluginState, RenderingThroughASavedStateGivesTheSameAudio)
{
    const auto root = folders().root();
    const auto preset = install_factory_presets (folders()).getChildFile ("THE OMBREX.ombrex");
    const auto chunk = root.getChildFile ("saved.state");
    const auto from_preset = root.getChildFile ("from_preset.wav");
    const auto from_chunk = root.getChildFile ("from_chunk.wav");

    auto run = run_render ({ "--state", preset.getFullPathName(), "--save-state", chunk.getFullPathName(),
                             "--tail", "0.5", "--out", from_preset.getFullPathName() });
    ASSERT_EQ (run.exit_code, 0) << run.output;
    run = run_render ({ "--state", chunk.getFullPathName(), "--tail", "0.5", "--out", from_chunk.getFullPathName() });
    ASSERT_EQ (run.exit_code, 0) << run.output;

    // The start-up sound is that preset: a host that restores a session and plays at once
    // must hear what an instance that started with the sound plays, from the first event on.
    const auto at_start_up = root.getChildFile ("at_start_up.wav");
    run = run_render ({ "--tail", "0.5", "--out", at_start_up.getFullPathName() });
    ASSERT_EQ (run.exit_code, 0) << run.output;

    const auto a = read_audio (from_preset);
    ASSERT_GT (a.getNumSamples(), 48000 * 8);
    EXPECT_GT (a.getMagnitude (0, a.getNumSamples()), 0.01f) << "the preset plays no sound";
    EXPECT_TRUE (bit_identical (a, read_audio (from_chunk)));
    EXPECT_TRUE (bit_identical (a, read_audio (at_start_up))) << "the restored preset against the start-up sound";

    // The plug-in took the preset: its chunk carries the preset's name, values and sets.
    const auto preset_tree = read_tree_file (preset);
    const auto saved = read_tree_file (chunk);
    ASSERT_TRUE (saved.hasType ("Korv_Plugin"));
    const auto parts = saved.getChildWithName (StateIds::PARTS);
    EXPECT_EQ (parts.getProperty (StateIds::PATCH_NAME).toString(), "THE OMBREX");
    for (const auto* id : { "z00_main_adsr_A", "z00_main_adsr_R", "fil_AnalogFil_1_Cutoff", "fil_AnalogFil_1_Type" })
        EXPECT_EQ (param_value (saved, id), param_value (preset_tree, id)) << id;
    const auto metadata = parts.getChildWithName (KORV_SPECIFIC_STATE);
    const auto preset_metadata = preset_tree.getChildWithName (StateIds::PARTS).getChildWithName (KORV_SPECIFIC_STATE);
    ASSERT_TRUE (metadata.isValid());
    EXPECT_TRUE (metadata.getProperty (NMFSET_1) == preset_metadata.getProperty (NMFSET_1));
    // The setup rides in the chunk, not in the preset.
    EXPECT_TRUE (saved.getChildWithName ("VexaSynthSetup").isValid());
    EXPECT_FALSE (preset_tree.getChildWithName ("VexaSynthSetup").isValid());
}

TEST_F (PluginState, HostChunkRoundTripRestoresEveryHostParameter)
{
    // The wrapper's stand-ins for MIDI controllers hold no sound; the host keeps the bypass
    // switch itself.
    const auto is_sound_parameter = [] (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter* p)
    { return p != plugin.getBypassParameter() && ! p->getName (256).startsWith ("MIDI CC "); };

    auto first = load_plugin();
    ASSERT_NE (first, nullptr);
    const auto& params = first->getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (is_sound_parameter (*first, params[i]))
            params[i]->setValueNotifyingHost ((float) ((i * 37 + 11) % 97) / 96.0f);
    process_one_block (*first);

    juce::Array<float> expected;
    int sound_parameters = 0;
    for (auto* p : params)
    {
        expected.add (p->getValue());
        sound_parameters += is_sound_parameter (*first, p) ? 1 : 0;
    }
    const auto stored = plugin_tree_of (*first);
    juce::MemoryBlock host_chunk;
    first->getStateInformation (host_chunk);
    first.reset();

    auto second = load_plugin();
    ASSERT_NE (second, nullptr);
    const auto untouched = plugin_tree_of (*second);
    second->setStateInformation (host_chunk.getData(), (int) host_chunk.getSize());
    render::run_message_loop (100);

    // What the plug-in holds: every stored parameter value comes back exactly, and the values
    // set are not the ones a new instance starts with.
    const auto restored = plugin_tree_of (*second);
    int entries = 0, changed = 0;
    for (const auto& entry : stored)
    {
        if (! entry.hasType (StateIds::PARAM))
            continue;
        ++entries;
        const auto id = entry.getProperty (StateIds::id).toString();
        const auto value = (double) entry.getProperty (StateIds::value);
        // The load sets each value through its normalised form, which may move it by a float step.
        EXPECT_NEAR ((double) param_value (restored, id), value, 1.0e-6 * std::max (1.0, std::abs (value))) << id;
        if ((double) param_value (untouched, id) != value)
            ++changed;
    }
    EXPECT_EQ (entries, sound_parameters);
    EXPECT_GT (changed, entries * 3 / 4);

    // A second round trip moves nothing: a state saved after a load loads to the same values,
    // which renders through saved states rely on.
    {
        juce::MemoryBlock again;
        second->getStateInformation (again);
        auto third = load_plugin();
        ASSERT_NE (third, nullptr);
        third->setStateInformation (again.getData(), (int) again.getSize());
        render::run_message_loop (100);
        const auto reloaded = plugin_tree_of (*third);
        for (const auto& entry : restored)
        {
            if (! entry.hasType (StateIds::PARAM))
                continue;
            const auto id = entry.getProperty (StateIds::id).toString();
            EXPECT_EQ ((double) param_value (reloaded, id), (double) entry.getProperty (StateIds::value)) << id;
        }
    }

    // What the host sees; ranges with steps snap the values set, so they may differ by one step.
    int differing = 0;
    const auto& seen = second->getParameters();
    ASSERT_EQ (seen.size(), expected.size());
    for (int i = 0; i < seen.size(); ++i)
    {
        if (! is_sound_parameter (*second, seen[i]))
            continue;
        if (std::abs (seen[i]->getValue() - expected[i]) > 1.0e-3f && ++differing <= 10)
            ADD_FAILURE() << seen[i]->getName (256) << ": " << seen[i]->getValue() << " instead of " << expected[i];
    }
    EXPECT_EQ (differing, 0);
}

// The host has no way to the setup but the chunk: a session saved elsewhere carries its own.
TEST_F (PluginState, HostChunkRoundTripRestoresTheSetup)
{
    auto first = load_plugin();
    ASSERT_NE (first, nullptr);
    auto tree = plugin_tree_of (*first);
    auto setup = tree.getChildWithName ("VexaSynthSetup");
    ASSERT_TRUE (setup.isValid()) << "the chunk carries no setup";
    setup.setProperty ("MasterTune", 442.0, nullptr);
    setup.setProperty ("PBRange", 12.0, nullptr);
    first.reset();

    auto second = load_plugin();
    ASSERT_NE (second, nullptr);
    const auto host_chunk = host_chunk_of_tree (tree);
    second->setStateInformation (host_chunk.getData(), (int) host_chunk.getSize());
    render::run_message_loop (100);

    const auto restored = plugin_tree_of (*second).getChildWithName ("VexaSynthSetup");
    EXPECT_EQ ((double) restored.getProperty ("MasterTune"), 442.0);
    EXPECT_EQ ((double) restored.getProperty ("PBRange"), 12.0);
}

// The start-up preset and the init preset sound, as installed by the run command.
TEST_F (PluginState, TheFactoryStartUpSoundIsAudible)
{
    const auto factory = install_factory_presets (folders());
    const auto out = folders().root().getChildFile ("demo.wav");

    for (const auto& state : juce::StringArray { "", factory.getChildFile ("INIT.ombrex").getFullPathName() })
    {
        juce::StringArray args { "--tail", "0.5", "--out", out.getFullPathName() };
        if (state.isNotEmpty())
            args.addArray ({ "--state", state });
        const auto run = run_render (args);
        ASSERT_EQ (run.exit_code, 0) << run.output;
        const auto audio = read_audio (out);
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f) << (state.isEmpty() ? "start-up preset" : state);
    }
}

// A host that bounces at once sends its first chord in the very first block of a fresh instance:
// the start-up sound is in place by then, the chord sounds, and every fresh instance renders it
// alike.
TEST_F (PluginState, AChordInTheFirstBlockOfAFreshInstanceSoundsTheSameEveryTime)
{
    install_factory_presets (folders());
    juce::MidiMessageSequence chord;
    for (const int channel : { 2, 3, 4 })
    {
        chord.addEvent (juce::MidiMessage::noteOn (channel, 52 + 4 * channel, (juce::uint8) 100), 0.0);
        chord.addEvent (juce::MidiMessage::noteOff (channel, 52 + 4 * channel), 0.4);
    }
    render::RenderSettings settings;
    settings.tail_seconds = 0.1;

    std::vector<juce::AudioBuffer<float>> renders;
    for (int run = 0; run < 2; ++run)
    {
        auto plugin = load_plugin();
        ASSERT_NE (plugin, nullptr);
        render::RenderFigures figures;
        renders.push_back (render::render (*plugin, chord, settings, figures));
    }
    ASSERT_GT (renders[0].getNumSamples(), 4800);
    EXPECT_GT (renders[0].getMagnitude (0, 0, 4800), 0.01f) << "the chord of the first block is silent";
    EXPECT_TRUE (bit_identical (renders[0], renders[1]));
}

// The factory layers' partials sit where their reference pitch says: a note plays at its pitch.
TEST_F (PluginState, AFactoryPresetPlaysANoteAtItsPitch)
{
    const auto preset = install_factory_presets (folders()).getChildFile ("INIT.ombrex");
    juce::String error;
    juce::MemoryBlock host_chunk;
    ASSERT_TRUE (render::read_state_file (preset, host_chunk, error)) << error;

    render::RenderSettings settings;
    settings.tail_seconds = 0.0;
    auto plugin = load_plugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setStateInformation (host_chunk.getData(), (int) host_chunk.getSize());
    render::run_message_loop (100);

    juce::MidiMessageSequence midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0.1);
    midi.addEvent (juce::MidiMessage::noteOff (2, 69), 1.1);
    render::RenderFigures figures;
    const auto audio = render::render (*plugin, midi, settings, figures);

    // The amplitude of one frequency over the held part of the note, 0.3 s to 0.9 s.
    const auto level_at = [&audio, &settings] (double hz)
    {
        const auto* left = audio.getReadPointer (0);
        double re = 0.0, im = 0.0;
        const int first = 14400, last = 43200;
        for (int i = first; i < last; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * hz * i / settings.sample_rate;
            re += left[i] * std::cos (phase);
            im += left[i] * std::sin (phase);
        }
        return 2.0 * std::hypot (re, im) / (last - first);
    };
    const auto fundamental = level_at (440.0);
    EXPECT_GT (fundamental, 0.005);
    // Not an octave or a semitone off, and the saw's harmonics fall off above it.
    for (const auto hz : { 220.0, 415.3, 466.16, 880.0 })
        EXPECT_LT (level_at (hz), fundamental * 0.6) << hz << " Hz";
}
}

namespace vexa::test
{
// The start-up sound's lowpass filters: with it switched off the same note carries far more of
// its upper harmonics, while the fundamental keeps most of its level.
TEST_F (PluginState, TheStartUpSoundsLowpassRemovesTheUpperHarmonics)
{
    const auto preset = install_factory_presets (folders()).getChildFile ("THE OMBREX.ombrex");
    auto tree = read_tree_file (preset);
    ASSERT_TRUE (tree.isValid());

    // The note C3 (130.81 Hz) under the tracking ladder, the filter on and off.
    const double f0 = 440.0 * std::pow (2.0, (48 - 69) / 12.0);
    struct Levels { double fundamental; double upper; };
    const auto measure = [&] (bool filter_on)
    {
        for (auto child : tree)
            if (child.hasType (StateIds::PARAM) && child.getProperty (StateIds::id).toString() == "fil_AnalogFil_1_IsOn")
                child.setProperty (StateIds::value, filter_on ? 1.0 : 0.0, nullptr);
        const auto host_chunk = host_chunk_of_tree (tree);

        render::RenderSettings settings;
        settings.tail_seconds = 0.0;
        auto plugin = load_plugin();
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return Levels {};
        plugin->setStateInformation (host_chunk.getData(), (int) host_chunk.getSize());
        render::run_message_loop (100);

        juce::MidiMessageSequence midi;
        midi.addEvent (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 100), 0.1);
        midi.addEvent (juce::MidiMessage::noteOff (2, 48), 1.1);
        render::RenderFigures figures;
        const auto audio = render::render (*plugin, midi, settings, figures);

        // Amplitude of one frequency over the held part of the note, 0.3 s to 0.9 s.
        const auto level_at = [&] (double hz)
        {
            const auto* left = audio.getReadPointer (0);
            double re = 0.0, im = 0.0;
            const int first = (int) (0.3 * settings.sample_rate), last = (int) (0.9 * settings.sample_rate);
            for (int i = first; i < last; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * hz * i / settings.sample_rate;
                re += left[i] * std::cos (phase);
                im += left[i] * std::sin (phase);
            }
            return 2.0 * std::hypot (re, im) / (last - first);
        };
        Levels levels { level_at (f0), 0.0 };
        // Energy of the harmonics between 4 and 10 kHz, well above the tracked cut-off.
        for (int h = (int) std::ceil (4000.0 / f0); h * f0 <= 10000.0; ++h)
            levels.upper += std::pow (level_at (h * f0), 2.0);
        return levels;
    };

    const auto on = measure (true);
    const auto off = measure (false);
    ASSERT_GT (off.upper, 0.0);
    EXPECT_GT (on.fundamental, 0.005);
    // The ladder trades some bass for its resonance, and the block plays at three quarters.
    EXPECT_NEAR (20.0 * std::log10 (on.fundamental / off.fundamental), 0.0, 10.0);
    EXPECT_LT (10.0 * std::log10 (on.upper / off.upper), -20.0) << "upper harmonics on " << on.upper << ", off " << off.upper;
}
}
