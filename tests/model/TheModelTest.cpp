/*
 * Tests a whole plugin processor and its model end to end: construction and start-up loading, host
 * state chunks, preset files, setup values, MIDI while loading, recording, panic, limiter latency,
 * clip indication, the preset library, modulation sources, cockpit and LFO helpers, and MIDI
 * blocks. The fixture builds a fresh TheProcessor for each test in the test's own folders and
 * reaches the model by casting processor->model. Most helpers render 32-sample sub-blocks straight
 * through the model, while some tests go through prepareToPlay and processBlock the way a host
 * would. Many checks read the log, either this instance's lines or the whole log file. Audio
 * checks measure pitch, RMS or single-frequency magnitudes, and they count heap allocations per
 * block to keep the audio path free of them.
 */
#include "processor/ProcessorTestKit.h"

#include "blocks/catalogue/MidiBlocks.h"
#include "core/Paths.h"
#include "core/ThePluginState.h"
#include "core/TheSetup.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/SynthRig.h"
#include "engine/TheOut.h"
#include "engine/TheSynth.h"
#include "engine/TheVoice.h"
#include "ids/PresetInfoIds.h"
#include "ids/SettingsKeys.h"
#include "ids/StateIds.h"
#include "model/TheModel.h"
#include "modulation/ModSrcExp.h"
#include "modulation/ModSrcKeytrack.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcValues.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetCollection.h"
#include "sources/NMFSet.h"
#include "support/AllocationCounter.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace vexa
{
namespace
{
    // A whole processor with its real model, in the test's fresh folders.
    class TheModelTest : public test::ProcessorTest
    {
    protected:
        // Builds a fresh processor for every test, after the base SetUp has made the test's
        // folders, because construction already reads files from them such as the start-up preset
        // and the most recent setup.
        void SetUp() override
        {
            // The base class must run first so the folders and log exist before the processor is
            // constructed.
            ProcessorTest::SetUp();
            processor = std::make_unique<TheProcessor>();
        }

        // Tears down only after pending settle timers have fired, so that heap blocks they own are
        // released before the processor goes and the base class checks the environment.
        void TearDown() override
        {
            // A state switch leaves settle timers that own heap blocks until they fire.
            auto count = [this] (const juce::String& text)
            {
                // Counts this instance's log lines that begin with the given text; each finished
                // state switch writes one "ended" line and each fired settle timer one "dirty
                // flag" line.
                int n = 0;
                for (const auto& line : lines())
                    n += line.startsWith (text) ? 1 : 0;
                return n;
            };
            // The wait only happens when at least one state switch has ended; a test that never
            // switched tears down at once.
            if (processor != nullptr && count ("TheState::set_plugin_state ended.") > 0)
            {
                // Pumps until every switch has its matching timer line or 10000 has passed, then
                // pumps 600 more so any work queued by those timers also runs.
                test::pump_until ([&] { return count ("dirty flag counter after delay reached")
                                               >= count ("TheState::set_plugin_state ended."); }, 10000);
                test::pump_message_loop (600);
            }
            // The processor is destroyed before the base TearDown, so everything it logs on the
            // way out still reaches the log.
            processor.reset();
            ProcessorTest::TearDown();
        }

        // The processor holds its model through a base type; the tests need TheModel's own members
        // and helpers.
        TheModel& model() { return static_cast<TheModel&> (*processor->model); }
        // Only the lines logged under this processor's instance id, so lines from other instances
        // and static lines are left out; callers match whole lines with contains or by prefix.
        juce::StringArray lines() { return log_texts (processor->get_instance_id()); }

        // Unlike lines(), this reads the whole plugin log file and matches substrings, so it also
        // counts static lines and lines of other instances; tests either expect an exact count in
        // a fresh log or compare a count before and after a call.
        int count_lines (const juce::String& text)
        {
            juce::StringArray all;
            all.addLines (plugin_log().get_log_file().loadFileAsString());
            int n = 0;
            for (const auto& line : all)
                n += line.contains (text) ? 1 : 0;
            return n;
        }

        // Sets a parameter by id on the normalised 0..1 scale; the value then goes through the
        // parameter's own handling, as a host edit would.
        void set01 (const juce::String& id, float value01) { model().get_param (id)->set_value01 (value01); }
        // Reads the normalised 0..1 value back, which is what the tests compare after loads,
        // resets and undo.
        float get01 (const juce::String& id) { return model().get_param (id)->get_value01(); }

        // Renders sub-blocks of 32 samples; the MIDI buffer is filled by the caller for the first.
        // Oscillator 1 holds a one-partial 220 Hz set, the model runs at 48 kHz and has rendered
        // its first blocks; the returned buffer has room for the test's events.
        juce::MidiBuffer start_playing_a_set()
        {
            // Slot 1 is oscillator 1; the set must be stored before prepare so the first rendered
            // blocks already play it.
            model().store_nmf_set (test::harmonic_set()->to_var(), 1);
            model().prepare (48000.0);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            // 16 sub-blocks of 32 samples, 512 samples of warm-up before the test adds its events.
            render_blocks (midi, 16);
            return midi;
        }

        // render empties the MIDI buffer it is given, as the loading test shows, so events added
        // once are played in the next sub-block only and later blocks run on an empty buffer.
        void render_blocks (juce::MidiBuffer& midi, int blocks, int n = 32)
        {
            for (int b = 0; b < blocks; ++b)
                model().render (midi, n);
        }

        // The active voice playing on the MIDI channel, or null.
        Voice* voice_on_channel (int channel)
        {
            // Returns the first match in voice order, so with two active voices on one channel
            // only the lower-indexed one is found.
            for (auto* v : model().synth->voices)
                if (v->is_active() && v->channel == channel)
                    return v;
            return nullptr;
        }

        // RMS in dB of the next blocks, which must not allocate.
        float render_rms_db (juce::MidiBuffer& midi, int blocks)
        {
            // Sum of squares of the left channel over every rendered sample; the right channel is
            // not measured.
            double sum = 0.0;
            for (int b = 0; b < blocks; ++b)
            {
                // The counter is scoped to a single render call, so only allocations of the audio
                // path itself are checked, not those of the test's own buffers.
                test::ScopedThreadAllocationCount allocations;
                model().render (midi, 32);
                EXPECT_EQ (allocations.allocations(), 0u);
                for (int i = 0; i < 32; ++i)
                    sum += (double) model().output_left.data[i] * model().output_left.data[i];
            }
            // RMS is sqrt(sum / (blocks * 32)); the -200 dB floor turns pure silence into -200
            // rather than minus infinity, so comparisons like "above -90" still work.
            return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / (blocks * 32)), -200.0f);
        }

        std::unique_ptr<TheProcessor> processor;
    };

    // Builds a buffer whose events sit at sample positions 0, 1, 2 and so on, in the order given,
    // so their order survives the buffer's sorting by position.
    juce::MidiBuffer make_midi (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        // Reserving up front means later addEvent calls from the tests do not reallocate.
        midi.ensureSize (4096);
        int position = 0;
        for (const auto& m : messages)
            midi.addEvent (m, position++);
        return midi;
    }
}

TEST_F (TheModelTest, BuildsItsPartsInOrderAndStartsWithoutHistory)
{
    auto& m = model();
    // The parts tree is read directly from the state; its child order is the order the model built
    // its parts in.
    const auto& parts = m.state->get_parts_tree();
    juce::StringArray types;
    for (const auto& child : parts)
        types.add (child.getType().toString());
    const juce::StringArray expected { "midi", "osc1", "fil", "fx1", "exp1", "exp2", "exp3", "cfo1", "cfo2", "cfo3",
                                       "mod_strip", "KORV_SPECIFIC_STATE" };
    // One more child than the expected list is required, so that the last child can be checked
    // separately.
    ASSERT_GE (types.size(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (types[i], expected[i]) << i;
    // Exactly one child follows the expected list, and the message names it as the modulation
    // registry.
    EXPECT_EQ (types.size(), expected.size() + 1) << "the modulation registry comes last";

    EXPECT_EQ (m.value_tree_state->state.getType().toString(), "Korv_Plugin");
    EXPECT_FALSE (m.undo_manager->canUndo());

    // Without a start-up preset the default sound stands, and it renders.
    ASSERT_EQ (m.synth->voices.size(), 24);
    // 24 voices, each with its own oscillator and filter chain, all built on the model's shared
    // strips, so an edit to a strip reaches every voice.
    for (int i = 0; i < 24; ++i)
    {
        auto* voice = m.synth->get_voice (i);
        EXPECT_EQ (voice->id, i);
        ASSERT_NE (voice->get_osc_chain(), nullptr);
        ASSERT_NE (voice->get_fil_chain(), nullptr);
        EXPECT_EQ (&voice->get_osc_chain()->strip, m.osc_strip.get());
        EXPECT_EQ (&voice->get_fil_chain()->strip, m.fil_strip.get());
        // Voice 0 is left out of the inequality check; voices 1 to 23 must hold chains distinct
        // from the model's.
        if (i > 0)
        {
            EXPECT_NE (voice->get_osc_chain(), m.get_osc_chain());
            EXPECT_NE (voice->get_fil_chain(), m.get_fil_chain());
        }
    }
    // Preparing and rendering the default sound: 20 sub-blocks after a note-on must leave finite
    // samples in both channels of the last block.
    m.prepare (48000.0);
    auto midi = make_midi ({ juce::MidiMessage::noteOn (1, 60, 0.8f) });
    render_blocks (midi, 20);
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE (std::isfinite (m.output_left.data[i]) && std::isfinite (m.output_right.data[i]));

    // The setup defaults of a first start, applied without a line.
    EXPECT_EQ (m.the_setup->master_tune.value, 440.0);
    EXPECT_EQ (m.the_setup->pb_range.value, 2.0);
    EXPECT_EQ (m.the_setup->glide_range.value, 2.0);
    EXPECT_EQ (m.the_setup->cpu_mode.value, 0.0);
    EXPECT_EQ (m.synth->reference_pitch, 440.0f);
    // Setup defaults of a first start are applied without any "Changed" line and without errors in
    // this instance's log.
    for (const auto& line : lines())
    {
        EXPECT_FALSE (line.startsWith ("Changed ")) << line;
        EXPECT_FALSE (line.startsWith ("ERROR")) << line;
    }
    // The author name line must hold exactly the name kept in the author settings.
    EXPECT_TRUE (lines().contains ("User/Author name: " + get_author_name_setting (*m.author_properties)));
}

TEST_F (TheModelTest, StartupPresetIsLoadedWithoutHistory)
{
    // The edited value is saved as the start-up preset, and the next processor must load it during
    // construction.
    set01 ("osc1_p5", 0.8f);
    ASSERT_TRUE (model().state->save_to_file (get_startup_preset_file(), false));

    // Replacing the processor destroys the old one; the new one finds the start-up preset in the
    // test's folders.
    processor = std::make_unique<TheProcessor>();
    EXPECT_NEAR (get01 ("osc1_p5"), 0.8f, 1e-6f);
    // The patch name loaded from the start-up preset file is expected to be this name.
    EXPECT_EQ (model().state->get_patch_name(), "THE OMBREX");
    // The start-up load leaves no undo history and has finished loading by the time construction
    // returns.
    EXPECT_FALSE (model().undo_manager->canUndo());
    EXPECT_FALSE (model().is_loading());
}

// SAVE shows unsaved changes: an instance that nobody has touched has none, whatever it loaded on
// its way up and however long it has run; the first edit makes some.
TEST_F (TheModelTest, OnlyAUsersEditLeavesUnsavedChanges)
{
    // The chunk is taken from the fixture's first processor with osc1_p5 at 0.8, before any case
    // runs, so the third case restores that value.
    juce::MemoryBlock chunk;
    set01 ("osc1_p5", 0.8f);
    processor->getStateInformation (chunk);

    struct Case { const char* what; std::function<void()> make; };
    const Case cases[] = {
        { "fresh, without a start-up preset", [] {} },
        { "after the start-up load", [&]
          {
              set01 ("osc1_p5", 0.8f);
              ASSERT_TRUE (model().state->save_to_file (get_startup_preset_file(), false));
              processor = std::make_unique<TheProcessor>();
              ASSERT_NEAR (get01 ("osc1_p5"), 0.8f, 1e-6f);
          } },
        { "after a host's state restore", [&]
          {
              processor = std::make_unique<TheProcessor>();
              test::pump_message_loop (1500);
              processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
              ASSERT_NEAR (get01 ("osc1_p5"), 0.8f, 1e-6f);
          } },
    };
    // Each case starts from a newly built processor; the second case builds yet another one after
    // it has written the start-up preset.
    for (const auto& c : cases)
    {
        processor = std::make_unique<TheProcessor>();
        c.make();
        // Past every settle delay and start-up timer.
        test::pump_message_loop (2500);
        // After 2500 of pumping, every start-up timer and settle delay has run, so a dirty flag
        // here could only come from the load itself.
        EXPECT_FALSE (model().state->is_dirty()) << c.what;

        set01 ("osc1_p5", 0.3f);
        // The edit must turn the flag on within 2000; a flag raised late is still found, since
        // pump_until polls.
        EXPECT_TRUE (test::pump_until ([&] { return model().state->is_dirty(); }, 2000)) << c.what << ": an edit";
        // Removes the start-up preset so the next case starts without one.
        get_startup_preset_file().deleteFile();
    }
}

// Hosts build instances on threads of their own and may send notes in the very first block: the
// start-up sound is in place when construction returns, without help from the message loop, and
// a chord in block 0 sounds the same in an instance built here and one built on another thread.
TEST_F (TheModelTest, StartupSoundIsInPlaceForTheFirstBlockWhateverThreadBuiltTheInstance)
{
    // The set and the edit are saved as the start-up preset, so both instances below load the same
    // sound during construction.
    model().store_nmf_set (test::harmonic_set()->to_var(), 1);
    set01 ("osc1_p5", 0.8f);
    ASSERT_TRUE (model().state->save_to_file (get_startup_preset_file(), false));

    // Prepares at 48 kHz with 512-sample blocks and renders 8 host blocks; block 0 starts notes
    // 61, 65 and 69 on channels 2, 3 and 4 (53 + 4 × channel) at sample 0.
    auto first_blocks = [] (TheProcessor& p)
    {
        p.prepareToPlay (48000.0, 512);
        std::vector<float> left;
        for (int b = 0; b < 8; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            if (b == 0)
                for (const int channel : { 2, 3, 4 })
                    midi.addEvent (juce::MidiMessage::noteOn (channel, 53 + 4 * channel, 0.9f), 0);
            p.processBlock (buffer, midi);
            // Only the left channel is gathered, 8 × 512 = 4096 samples per instance.
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        return left;
    };

    // The host's message thread waits here until the instance exists, as hosts that build
    // instances on a worker do: the build must not wait for it.
    auto built = std::make_shared<std::promise<std::unique_ptr<TheProcessor>>>();
    // The promise sits behind a shared_ptr so that a thread detached after a timeout still writes
    // into a live object.
    auto result = built->get_future();
    std::thread host ([built] { built->set_value (std::make_unique<TheProcessor>()); });
    // A build that takes more than 30 seconds counts as hung; detaching keeps the thread object
    // from terminating the test when the function returns through FAIL.
    if (result.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        host.detach();
        FAIL() << "building an instance off the message thread hangs";
    }
    host.join();
    auto built_elsewhere = result.get();
    auto& elsewhere = static_cast<TheModel&> (*built_elsewhere->model);
    // The instance built on the other thread must already hold the start-up values without any
    // message-loop pumping.
    EXPECT_NEAR (elsewhere.get_param ("osc1_p5")->get_value01(), 0.8f, 1e-6f);
    EXPECT_EQ (elsewhere.state->get_patch_name(), "THE OMBREX");
    const auto from_elsewhere = first_blocks (*built_elsewhere);

    processor = std::make_unique<TheProcessor>();
    const auto from_here = first_blocks (*processor);

    // The peak is taken over block 0 only, so the chord must sound in the very first host block.
    float peak = 0.0f;
    for (size_t i = 0; i < 512; ++i)
        peak = std::max (peak, std::abs (from_here[i]));
    EXPECT_GT (peak, 0.01f) << "the chord of the first block is silent";
    // Exact sample equality over all 4096 samples: both instances must start from the same state
    // and render identically.
    EXPECT_TRUE (from_here == from_elsewhere);

    // Pumps the message loop before destroying the other instance, as TearDown does for the
    // fixture's own processor.
    test::pump_message_loop (600);
    built_elsewhere.reset();
}

TEST_F (TheModelTest, SetupChangesReachTheSynthAndTheLog)
{
    auto& m = model();
    struct Case
    {
        std::function<void()> change;
        juce::String line;
    };
    // Each setup change must write its own log line, with the value formatted as shown (442
    // without decimals, 7.5 with them).
    const Case cases[] = {
        { [&] { m.the_setup->master_tune.set (442.0); }, "Changed master_pitch of A to 442 hz." },
        { [&] { m.the_setup->pb_range.set (12.0); }, "Changed pitchbend range to 12 semitones." },
        { [&] { m.the_setup->glide_range.set (7.5); }, "Changed glide range to 7.5 semitones." },
    };
    for (const auto& c : cases)
    {
        c.change();
        EXPECT_TRUE (lines().contains (c.line)) << c.line;
    }
    // Only the master tune change is checked to reach the synthesiser, as its reference pitch.
    EXPECT_EQ (m.synth->reference_pitch, 442.0f);
}

TEST_F (TheModelTest, MostRecentSetupFileIsLoadedAtStart)
{
    // The fixture's processor is destroyed first, so the setup file is written with no instance
    // alive and the next one reads it during construction.
    processor.reset();
    // A bare setup store with a view on it; setting values through the view changes the store that
    // is saved.
    auto stored = std::make_shared<vexa::Setup> ("VexaSynthSetup");
    TheSetup view (stored);
    view.master_tune.set (445.0);
    view.cpu_mode.set (1.7);
    // save returns a non-empty string on success in this check; an empty one fails the test.
    ASSERT_TRUE (stored->save (get_most_recent_setup_file(), true).isNotEmpty());

    processor = std::make_unique<TheProcessor>();
    EXPECT_EQ (model().synth->reference_pitch, 445.0f);
    // The cpu mode saved as 1.7 arrives as 1 in the synthesiser and in each of the 24 voices.
    EXPECT_EQ (model().synth->cpu_mode, 1);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ (model().synth->get_voice (i)->cpu_mode, 1);
    // The load is logged with the file's full path.
    EXPECT_TRUE (lines().contains ("Loaded setup from " + get_most_recent_setup_file().getFullPathName()));
}

TEST_F (TheModelTest, HostChunkCarriesParametersAndBothSetups)
{
    // One value each from the shared setup, the instance values and the host parameters, so the
    // chunk is shown to carry all three kinds.
    model().the_setup->master_tune.set (443.0);
    model().instance_vals->poly_cap.set (2);
    set01 ("osc1_p3", 0.9f);
    juce::MemoryBlock chunk;
    model().get_state_information (chunk);

    processor = std::make_unique<TheProcessor>();
    // The chunk goes into a freshly built processor, so any value that matches afterwards came
    // from the chunk.
    model().set_state_information (chunk.getData(), (int) chunk.getSize());
    // Pumps briefly so work queued by the restore can run before the values are read.
    test::pump_message_loop (50);
    EXPECT_NEAR (get01 ("osc1_p3"), 0.9f, 1e-6f);
    EXPECT_EQ (model().the_setup->master_tune.value, 443.0);
    EXPECT_EQ (model().instance_vals->poly_cap.value, 2);
}

TEST_F (TheModelTest, WhileLoadingTheOutputIsSilentAndNotesAreDropped)
{
    auto& m = model();
    m.prepare (44100.0);
    // 1323000 is 30 × 44100 samples of recording capacity, reserved at prepare.
    EXPECT_EQ (m.recorder.take.capacity(), 1323000);

    // The loading flag is set directly, with no real load behind it.
    m.loading = true;
    // Note-on, velocity-0 note-on, note-off, a bend above the centre 8192, pressure on channel 3
    // and a controller: note events must be dropped, while bend and pressure still pass.
    auto midi = make_midi ({ juce::MidiMessage::noteOn (2, 60, 0.8f), juce::MidiMessage::noteOn (2, 61, (juce::uint8) 0),
                             juce::MidiMessage::noteOff (2, 62), juce::MidiMessage::pitchWheel (2, 12000),
                             juce::MidiMessage::channelPressureChange (3, 90),
                             juce::MidiMessage::controllerEvent (2, 74, 33) });
    {
        test::ScopedThreadAllocationCount allocations;
        m.render (midi, 32);
        EXPECT_EQ (allocations.allocations(), 0u);
    }
    // render empties the buffer whether events were used or dropped.
    EXPECT_EQ (midi.getNumEvents(), 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (m.output_left.data[i] + std::abs (m.output_right.data[i]), 0.0f);
    // No note was counted while loading, and the recorder stays idle.
    EXPECT_EQ (m.recorder.held_notes, 0);
    EXPECT_EQ (m.recorder.state.load(), Recorder::idle);
    for (auto* voice : m.synth->voices)
        EXPECT_FALSE (voice->is_active());
    // Bend and pressure passed.
    EXPECT_GT (m.synth->get_channel_bend (2), 0.0f);
    EXPECT_EQ (m.synth->expression.pressure[3], 90);

    // Back to normal: notes count, and note-offs never take the count below 0.
    m.loading = false;
    // The note-off at position 0 has no note to end and must not push the count below 0; the
    // note-ons at positions 1 and 2 give a count of 2.
    midi = make_midi ({ juce::MidiMessage::noteOff (1, 50), juce::MidiMessage::noteOn (1, 60, 0.8f),
                        juce::MidiMessage::noteOn (1, 64, 0.8f) });
    {
        test::ScopedThreadAllocationCount allocations;
        m.render (midi, 32);
        EXPECT_EQ (allocations.allocations(), 0u);
    }
    EXPECT_EQ (m.recorder.held_notes, 2);
    // The take starts at the first note-on, which make_midi placed at sample 1.
    EXPECT_EQ (m.recorder.start_offset, 1);

    // n = 0 still empties the MIDI buffer.
    midi = make_midi ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64),
                        juce::MidiMessage::noteOff (1, 64) });
    // Zero samples are rendered, but the events are still handled and the buffer is emptied.
    m.render (midi, 0);
    EXPECT_EQ (midi.getNumEvents(), 0);
    EXPECT_EQ (m.recorder.held_notes, 0);
}

TEST_F (TheModelTest, ANoteOfTheStoredSetSoundsAtItsPitchAndIsRecorded)
{
    auto& m = model();
    auto midi = start_playing_a_set();

    // A3 at the reference pitch 440 is the set's own 220 Hz.
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 5);
    std::vector<float> left;
    // Each of the 300 blocks, 9600 samples or 0.2 s, must render without allocating.
    for (int b = 0; b < 300; ++b)
    {
        test::ScopedThreadAllocationCount allocations;
        m.render (midi, 32);
        EXPECT_EQ (allocations.allocations(), 0u);
        left.insert (left.end(), m.output_left.data, m.output_left.data + 32);
    }
    float peak = 0.0f;
    for (auto x : left)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.01f);
    // The first 4800 samples (0.1 s) are skipped so the attack does not disturb the pitch
    // measurement.
    const std::vector<float> tail (left.begin() + 4800, left.end());
    EXPECT_NEAR (test::measured_hz (tail, 48000.0), 220.0, 1.0);
    EXPECT_EQ (m.recorder.state.load(), Recorder::recording);
    EXPECT_EQ (m.recorder.take.length.load(), 300 * 32 - 5);
}

TEST_F (TheModelTest, PanicStopsTheVoicesAndComesBeforeEveryStateSwitch)
{
    auto& m = model();
    auto midi = start_playing_a_set();
    // The note starts a single voice and a single held note in the recorder.
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
    render_blocks (midi, 10);
    auto active = [&]
    {
        int n = 0;
        for (auto* v : m.synth->voices)
            n += v->is_active() ? 1 : 0;
        return n;
    };
    ASSERT_EQ (active(), 1);
    ASSERT_EQ (m.recorder.held_notes, 1);

    // panic loads the MIDI chain's note-off sweep with its full length; the voices stop on the
    // next render.
    m.panic();
    EXPECT_EQ (m.midi_chain->note_off_sweep.load(), BlockChain::sweep_length);
    render_blocks (midi, 1);
    EXPECT_EQ (active(), 0);
    EXPECT_EQ (m.recorder.held_notes, 0);

    // After 16 more sub-blocks the sweep has run down to 0; a note-on sent while it still ran
    // could be swept away, hence the ASSERT before the new note.
    render_blocks (midi, 16);
    ASSERT_EQ (m.midi_chain->note_off_sweep.load(), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
    render_blocks (midi, 1);
    ASSERT_EQ (active(), 1);
    juce::MemoryBlock chunk;
    m.get_state_information (chunk);
    // Restoring the instance's own chunk is a full state switch; the note started just before must
    // be gone one sub-block later, which shows the switch runs a panic.
    m.set_state_information (chunk.getData(), (int) chunk.getSize());
    render_blocks (midi, 1);
    EXPECT_EQ (active(), 0) << "the switch's panic stopped the note";
    EXPECT_EQ (m.recorder.held_notes, 0);
}

// Notes come and go on the audio thread: once the first notes have been played, neither the
// display instrument nor the synthesiser's own note book may grow or shrink storage for them.
TEST_F (TheModelTest, HostBlocksWithNoteEventsDoNotAllocateAfterWarmUp)
{
    // The host path at 48 kHz with 256-sample blocks: processBlock is what feeds both the display
    // instrument and the synthesiser.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    // Even blocks start a three-note chord on member channels, odd blocks end it; bend and
    // pressure ride along.
    auto block_of = [] (int k)
    {
        using M = juce::MidiMessage;
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        // Blocks 2c and 2c + 1 share chord c: the first starts it, the second ends the same keys.
        const int chord = k / 2;
        for (int i = 0; i < 3; ++i)
        {
            // Channels run 2 to 16 (15 values); for example, k = 0 gives channels 2, 3 and 4 with
            // notes 48, 52 and 56, while k = 28 (chord 14) gives 16, 2 and 3 with notes 62, 66 and
            // 70.
            const int channel = 2 + (chord + i) % 15;
            const int note = 48 + chord % 12 + 4 * i;
            // Note events sit at samples 0, 10 and 20, bends at 70 to 72 and pressure at 100 to
            // 102, all inside the 256-sample block.
            midi.addEvent (k % 2 == 0 ? M::noteOn (channel, note, 0.8f) : M::noteOff (channel, note), 10 * i);
            midi.addEvent (M::pitchWheel (channel, 8192 + 100 * i), 70 + i);
            midi.addEvent (M::channelPressureChange (channel, 20 * i), 100 + i);
        }
        return midi;
    };

    // Warm-up: 32 chords touch every channel and all 12 roots, so storage for every note and
    // channel has been made before the counted blocks.
    for (int k = 0; k < 64; ++k)
    {
        auto midi = block_of (k);
        processor->processBlock (buffer, midi);
    }
    for (int k = 64; k < 128; ++k)
    {
        auto midi = block_of (k);
        test::ScopedThreadAllocationCount allocations;
        processor->processBlock (buffer, midi);
        // The block index is printed so a failure names the first block that allocated.
        EXPECT_EQ (allocations.allocations(), 0u) << k;
    }
}

TEST_F (TheModelTest, FullRecordingBufferIsReportedOnce)
{
    auto& m = model();
    m.prepare (48000.0);
    auto midi = make_midi ({ juce::MidiMessage::noteOn (1, 60, 0.8f) });
    // 1440000 / 32 = 45000 sub-blocks plus 10 gives 1440320 samples, more than 30 × 48000, with
    // the note held throughout.
    const int blocks = 1440000 / 32 + 10;
    render_blocks (midi, blocks);
    // The full-buffer line is written from the timer callback; calling it again after further
    // rendering must not repeat the line.
    m.timerCallback();
    render_blocks (midi, 10);
    m.timerCallback();
    EXPECT_EQ (count_lines ("reached end of recording buffer"), 1);
}

TEST_F (TheModelTest, LimiterRequestsItsLatency)
{
    auto& m = model();
    // The switch goes through the host parameter; pumping lets the message-thread side act on it
    // and update the requested latency.
    auto switch_limiter = [&] (float value01)
    {
        set01 ("limiter_on", value01);
        test::pump_message_loop (20);
    };

    switch_limiter (1.0f);
    // Before any prepare the sample rate is unknown, so switching the limiter on requests no
    // latency.
    EXPECT_EQ (processor->requested_latency.load(), 0) << "before the first prepare";
    // The latency requested in samples at each rate: 220 at 44.1 kHz, 239 at 48 kHz and 479 at 96
    // kHz.
    const std::pair<double, int> cases[] = { { 44100.0, 220 }, { 48000.0, 239 }, { 96000.0, 479 } };
    for (const auto& [rate, samples] : cases)
    {
        m.prepare (rate);
        // Off then on at each rate: off must request 0, and on must request the amount for the
        // rate just prepared.
        switch_limiter (0.0f);
        EXPECT_EQ (processor->requested_latency.load(), 0);
        switch_limiter (1.0f);
        EXPECT_EQ (processor->requested_latency.load(), samples) << rate;
    }
}

TEST_F (TheModelTest, ClipIndicatorHoldsFor10000Samples)
{
    auto& m = model();
    // The function returns 2 when the last clip is under 10000 samples ago, otherwise 1 when the
    // last limiting is under 10000 samples ago, otherwise 0.
    const auto did_clip = m.get_did_clip_fun();
    struct Case
    {
        std::int64_t since_clip, since_limit;
        int expected;
    };
    // The cases trace that order: 9999 since clip gives 2; 10000 with limiting long ago gives 0;
    // 10000 with limiting at 9999 gives 1; both at 0 give 2, as a clip outranks limiting.
    const Case cases[] = { { 9999, 100000, 2 }, { 10000, 100000, 0 }, { 10000, 9999, 1 }, { 0, 0, 2 } };
    for (const auto& c : cases)
    {
        m.out->samples_since_clip = c.since_clip;
        m.out->samples_since_limit = c.since_limit;
        EXPECT_EQ (did_clip(), c.expected) << c.since_clip << " " << c.since_limit;
    }
}

TEST_F (TheModelTest, UserPresetSubfolders)
{
    const auto user = get_user_presets_dir();
    // Only a file one folder deep in the user presets reports that folder; a file at the root
    // reports an empty string, and deeper or outside paths report "<>".
    const std::pair<juce::File, juce::String> cases[] = {
        { user.getChildFile ("Bass/x.ombrex"), "Bass" },
        { user.getChildFile ("x.ombrex"), "" },
        { user.getChildFile ("Bass/Deep/x.ombrex"), "<>" },
        { user.getParentDirectory().getChildFile ("x.ombrex"), "<>" },
        { juce::File ("/elsewhere/Bass/x.ombrex"), "<>" },
    };
    for (const auto& [file, sub] : cases)
        EXPECT_EQ (get_user_preset_subdir (file), sub) << file.getFullPathName();
}

TEST_F (TheModelTest, SavedPresetCarriesMetadataAndLoadsBack)
{
    auto& m = model();
    const auto file = get_user_presets_dir().getChildFile ("Bass/Warm Pad.ombrex");
    juce::File announced;
    Receiver receiver;
    // The saved signal passes the written file; the receiver object scopes the connection to this
    // test.
    m._on_preset_saved.add_connection (&receiver, [&] (juce::File f) { announced = f; });

    // The time before saving bounds the stamp written to last_saved.prop from below.
    const auto before = juce::Time::currentTimeMillis();
    // Saves the patch and remembers its subfolder "Bass" in the settings, logging the choice.
    ASSERT_TRUE (m.store_last_user_preset_subdir (file, true));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (announced, file);
    EXPECT_EQ (m.get_settings().getValue (SettingsKeys::LAST_USER_PRESET_SUBDIR), "Bass");
    EXPECT_TRUE (lines().contains ("Store last rescently used user-preset-subdir: Bass"));

    juce::FileInputStream in (file);
    const auto root = juce::ValueTree::readFromStream (in);
    // Metadata is written even when empty: tags as an empty array, notes as an empty string, and
    // this author text.
    ASSERT_TRUE (root.hasProperty (Q_TAGS));
    EXPECT_TRUE (root.getProperty (Q_TAGS).isArray());
    EXPECT_EQ (root.getProperty (Q_TAGS).size(), 0);
    EXPECT_EQ (root.getProperty (Q_NOTES).toString(), "");
    EXPECT_EQ (root.getProperty (Q_AUTHOR).toString(), "UNKNOWN HEROINE");

    juce::PropertiesFile last_saved (get_user_product_dir().getChildFile ("last_saved.prop"), {});
    const auto stamp = last_saved.getValue ("last_time").getLargeIntValue();
    EXPECT_GE (stamp, before);
    EXPECT_LE (stamp, juce::Time::currentTimeMillis());

    // Loaded back: the patch is named after the file, without an undo step for the name.
    m.state->set_patch_name ("other", false);
    int begins = 0, ends = 0;
    // Begin and end must each fire once per load, and the end fires only after the loading flag
    // has cleared.
    m._on_state_switch_begin.add_connection (&receiver, [&] { ++begins; });
    m._on_state_switch_end.add_connection (&receiver, [&] { ++ends; EXPECT_FALSE (m.is_loading()); });
    bool called = false;
    // The callback runs before the call returns; the name is taken from the file name without its
    // extension.
    EXPECT_TRUE (m.set_plugin_state_from_file (file, false, {}, [&] { called = true; }));
    EXPECT_TRUE (called);
    EXPECT_EQ (m.state->get_patch_name(), "Warm Pad");
    EXPECT_EQ (m.undo_manager->getUndoDescription(), "switch sound");
    EXPECT_FALSE (m.is_loading());
    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
}

TEST_F (TheModelTest, APresetSaveThatCannotWriteReportsIt)
{
    auto& m = model();
    // A plain file stands where a folder is needed, so the preset inside it cannot be written.
    const auto blocker = get_user_presets_dir().getChildFile ("not_a_folder");
    blocker.getParentDirectory().createDirectory();
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    m.state->set_patch_name ("KEPT", false);
    m.get_settings().setValue (SettingsKeys::LAST_USER_PRESET_SUBDIR, "Bass");
    // The failed save returns false and leaves the patch name, the blocking file and the
    // remembered subfolder as they were.
    EXPECT_FALSE (m.store_last_user_preset_subdir (blocker.getChildFile ("NEW.ombrex"), true));
    EXPECT_EQ (m.state->get_patch_name(), "KEPT");
    EXPECT_EQ (blocker.loadFileAsString(), "x");
    EXPECT_EQ (m.get_settings().getValue (SettingsKeys::LAST_USER_PRESET_SUBDIR), "Bass") << "the folder of a failed save is not remembered";
}

TEST_F (TheModelTest, FailedLoadsChangeNothingAndEndTheLoad)
{
    auto& m = model();
    const auto corrupt = get_user_presets_dir().getChildFile ("corrupt.ombrex");
    // Text that is not a stored tree, followed by a path that does not exist: both loads must
    // fail.
    corrupt.replaceWithText ("not a preset at all");
    set01 ("osc1_p2", 0.7f);
    m.state->set_patch_name ("kept", false);

    Receiver receiver;
    int ends = 0;
    m._on_state_switch_end.add_connection (&receiver, [&] { ++ends; });
    for (const auto& file : { corrupt, get_user_presets_dir().getChildFile ("missing.ombrex") })
    {
        bool called = false;
        // A failed load does not run the callback, clears the loading flag and keeps the name and
        // parameter values.
        EXPECT_FALSE (m.set_plugin_state_from_file (file, false, {}, [&] { called = true; }));
        EXPECT_FALSE (called);
        EXPECT_FALSE (m.is_loading());
        EXPECT_EQ (m.state->get_patch_name(), "kept");
        EXPECT_NEAR (get01 ("osc1_p2"), 0.7f, 1e-6f);
    }
    // The end signal still fires once for each failed load, so listeners waiting for the end are
    // released.
    EXPECT_EQ (ends, 2);
}

TEST_F (TheModelTest, TutorialsAreRememberedEvenWhenTheirLoadFails)
{
    auto& m = model();
    // The tutorial file is never created in the test folders, so the load fails.
    const auto tutorial = get_tutorials_dir().getChildFile ("Basics/01 First.ombrex");
    EXPECT_FALSE (m.set_plugin_state_from_file (tutorial, false, {}, [] {}));
    // The resume entry is written as a static line, once, with the full path, even though the load
    // failed.
    EXPECT_EQ (count_lines ("[ STATIC ] (-) store last tutorial for resume: " + tutorial.getFullPathName()), 1);
    EXPECT_EQ (m.get_settings().getValue (SettingsKeys::LAST_TUTORIAL), tutorial.getFullPathName());
}

TEST_F (TheModelTest, InitPatchFallsBackToTheFactoryOne)
{
    auto& m = model();
    const juce::String fallback = "There is no init patch specified by user - use the one from factory instead";
    const juce::String missing = "ERROR - The init file does not exist - cant init.";
    // The user's init patch points at a file that does not exist, so the factory one is used.
    m.get_settings().setValue (SettingsKeys::INIT_PATCH, get_user_presets_dir().getChildFile ("gone.ombrex").getFullPathName());

    // With the factory file also missing, the fallback line is followed directly by the error
    // line.
    m.load_init_patch ({});
    auto texts = lines();
    const int at = texts.indexOf (fallback);
    ASSERT_GE (at, 0);
    EXPECT_TRUE (texts[at + 1].startsWith (missing)) << texts[at + 1];

    // With the factory file present it is loaded, under the user's author name.
    const auto factory = get_factory_init_preset_file();
    set01 ("osc1_p4", 0.6f);
    ASSERT_TRUE (m.state->save_to_file (factory, false));
    set01 ("osc1_p4", 0.1f);
    m.plugin_state->set_author_name ("somebody", false);
    // Loading brings 0.6 back, names the patch INIT and replaces the author set just before with
    // the name from the author settings.
    m.load_init_patch ({});
    EXPECT_NEAR (get01 ("osc1_p4"), 0.6f, 1e-6f);
    EXPECT_EQ (m.state->get_patch_name(), "INIT");
    EXPECT_EQ (m.plugin_state->get_author_name(), get_author_name_setting (*m.author_properties));
}

TEST_F (TheModelTest, PresetLibraryStartsWithCollectionsAndFilterSlots)
{
    auto& m = model();
    // has_collection gives an index, so any value of at least 0 means the collection exists.
    for (const char* name : { "FAVED", "SET 1", "SET 2", "SET 3", "SET 4" })
        EXPECT_GE (m.collection_group->has_collection (name), 0) << name;

    juce::StringArray names;
    for (const auto& f : m.preset_browser->filters)
        names.add (f->name);
    // The filters keep this order; the first four slots show a different selection of them.
    EXPECT_EQ (names, juce::StringArray ({ "PACK", "SUBDIR", "TYPE", "CHARACTER", "TIMBRE", "TONE", "MOOD", "MOTION",
                                           "SHAPE", "AUTHOR" }));
    juce::StringArray slots;
    for (int slot = 0; slot < 4; ++slot)
        slots.add (m.preset_browser->get_filter_in_slot (slot)->name);
    EXPECT_EQ (slots, juce::StringArray ({ "PACK", "SUBDIR", "TYPE", "TONE" }));
    // The first filter starts with both preset origins selected.
    EXPECT_EQ (m.preset_browser->filters[0]->selected, juce::StringArray ({ "USER", "FACTORY" }));
}

TEST_F (TheModelTest, ExistingCollectionFilesStayUntouched)
{
    // The processor is destroyed so the collection file exists before the next one is constructed.
    processor.reset();
    const auto file = get_collections_dir().getChildFile ("SET 1.txt");
    // Windows line endings and no trailing newline: the file must come back byte for byte, so
    // construction neither rewrites nor normalises it.
    file.replaceWithText ("a.ombrex\r\nb.ombrex");
    processor = std::make_unique<TheProcessor>();
    EXPECT_EQ (file.loadFileAsString(), "a.ombrex\r\nb.ombrex");
    // The two lines are read as two keys of the collection.
    EXPECT_EQ (model().collection_group->get_collection ("SET 1")->keys.size(), 2);
}

TEST_F (TheModelTest, ExpressionAndMacroSourcesAreCounted)
{
    auto& m = model();
    // Any branch below the root reports its children; the plugin state's keeps the test apart
    // from the sources the mod strip would build.
    auto branch = m.plugin_state->get_tree();
    // An index below 0 leaves the index property out, so that case tests a tree without one.
    auto add = [&] (const juce::Identifier& type, int index)
    {
        juce::ValueTree tree (type);
        if (index >= 0)
            tree.setProperty (StateIds::MOD_SRC_INDEX, index, nullptr);
        branch.appendChild (tree, nullptr);
        return tree;
    };
    // The strip's own three expression trees are counted; with them gone the count starts over.
    ASSERT_EQ (m.get_exp_count(), 3);
    auto strip = m.mod_strip_state->get_tree();
    // Removing the strip's expression trees brings the count to 0; the model tracks additions and
    // removals of trees anywhere below the root.
    for (const auto& exp : m.mod_strip_state->get_mod_srcs_of_type ("EXP"))
        strip.removeChild (exp, nullptr);
    ASSERT_EQ (m.get_exp_count(), 0);

    // Four trees with no index, index 0, index 3 and index 2 end in a count of 3 with two error
    // lines, one for index 0 and one for exceeding 3.
    add (StateIds::EXP, -1);
    add (StateIds::EXP, 0);
    add (StateIds::EXP, 3);
    add (StateIds::EXP, 2);
    EXPECT_EQ (m.get_exp_count(), 3);
    const auto texts = lines();
    EXPECT_EQ (count_lines ("ERROR - EXP tree added with invalid Mod_Src_Idx=0"), 1);
    EXPECT_EQ (count_lines ("ERROR - Mod src EXP gets added ... but there are already 3"), 1);

    // A macro with index 5 is reported as invalid but still raises the count to 1.
    add (StateIds::MAC, 5);
    EXPECT_EQ (m.get_mac_count(), 1);
    EXPECT_EQ (count_lines ("ERROR - MAC tree added with invalid Mod_Src_Idx=5"), 1);

    // Removing every added tree brings both counts to 0; a removal with no expression left is
    // logged once, and no macro removal line is written.
    branch.removeAllChildren (nullptr);
    EXPECT_EQ (m.get_exp_count(), 0);
    EXPECT_EQ (m.get_mac_count(), 0);
    EXPECT_EQ (count_lines ("ModSrc Exp gets removed, but there is no more Exp!?"), 1);
    EXPECT_EQ (count_lines ("ModSrc Mac gets removed"), 0);
}

TEST_F (TheModelTest, CockpitResetIsOneUndoStep)
{
    auto& m = model();
    juce::StringArray ids;
    // Each template holds "$" where the cockpit number goes; replacing it with "1" gives the 17
    // parameter ids of cockpit 1.
    for (const auto& t : m.cockpit_param_templates)
        ids.add (t.replace ("$", "1"));
    ASSERT_EQ (ids.size(), 17);

    // Host parameters reach the undoable tree when the value-tree state flushes them.
    auto flush = [&] { juce::ignoreUnused (m.value_tree_state->copyState()); };
    // All 17 edits form one transaction, so they form one undo step apart from the reset.
    m.undo_manager->begin_transaction ("edit");
    for (const auto& id : ids)
        set01 (id, 0.123f);
    flush();
    m.undo_manager->end_transaction();

    // The reset is one named undo step; each parameter returns to its default clamped to 0..1.
    m.reset_cockpit (1);
    flush();
    EXPECT_EQ (m.undo_manager->getUndoDescription(), "Reset cockpit for OSC 1");
    for (const auto& id : ids)
        EXPECT_NEAR (get01 (id), juce::jlimit (0.0f, 1.0f, ParamDescription::find (id).default01), 1e-6f) << id;

    // A single undo brings all 17 values back to 0.123.
    m.undo_manager->undo();
    for (const auto& id : ids)
        EXPECT_NEAR (get01 (id), 0.123f, 1e-6f) << id;
}

TEST_F (TheModelTest, CockpitModulationsGoOnlyForTheirOscillator)
{
    auto& m = model();
    const auto sources = m.mod_strip_state->get_tree();
    ASSERT_GT (sources.getNumChildren(), 0);
    // The first child of the mod strip serves as the source, identified by its object id.
    const auto source_id = sources.getChild (0).getProperty (StateIds::object_id).toString();
    for (const char* dest : { "osc1_smooth", "osc1_p0", "osc2_p0" })
        m.modulation_registry->add_modulation (source_id, dest, 0.5f, false);

    auto destinations = [&]
    {
        juce::StringArray result;
        for (const char* dest : { "osc1_smooth", "osc1_p0", "osc2_p0" })
            if (m.modulation_registry->has_modulation (source_id, dest))
                result.add (dest);
        return result;
    };
    ASSERT_EQ (destinations().size(), 3);
    // The removal is a single named undo step and leaves the oscillator 2 modulation in place.
    m.remove_cockpit_modulations (1);
    EXPECT_EQ (destinations(), juce::StringArray ({ "osc2_p0" }));
    EXPECT_EQ (m.undo_manager->getUndoDescription(), "Remove Cockpit-modulations for Cockpit 1");
}

TEST_F (TheModelTest, ReferencePitchChangeStoresAndReloadsTheSet)
{
    auto& m = model();
    Receiver receiver;
    int reloads = 0;
    m._on_nmf_set_changed.add_connection (&receiver, [&] { ++reloads; });
    // The current set pointer; a reload must put a new object in its place.
    const auto before = m.get_nmf_set();

    // The pitch is written into the stored set of oscillator 1, the set is reloaded, and the
    // signal fires once.
    m.change_reference_pitch (1, 220.0, "220 Hz");
    EXPECT_EQ (m.undo_manager->getUndoDescription(), "Change reference pitch for osc 1 to 220 Hz");
    EXPECT_EQ (NMFSet::from_var (m.plugin_state->get_nmf_set_var (1))->pitch, 220.0);
    EXPECT_EQ (reloads, 1);
    EXPECT_NE (m.get_nmf_set(), before);
    EXPECT_EQ (m.get_nmf_set()->pitch, 220.0);

    // A second oscillator without a set gets the empty set at that pitch.
    m.change_reference_pitch (2, 330.0, "330 Hz");
    auto second = NMFSet::from_var (m.plugin_state->get_tree().getProperty (NMFSET_2));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->pitch, 330.0);
    EXPECT_EQ (second->name, "empty");
    EXPECT_EQ (reloads, 1);
}

TEST_F (TheModelTest, LfoRateForLength)
{
    auto& m = model();
    // The fixture's host tempo is 120 BPM when no host has set one.
    ASSERT_EQ (m.get_bpm(), 120.0);
    struct Case
    {
        double seconds, rate, bpm;
        float sync;
    };
    const Case cases[] = {
        { 2.0, 1.0, 120.0, 1.0f },   // fits the host tempo
        { 200.0, 0.02, 60.0, 0.0f }, // rate below its range: the tempo halves
        { 0.025, 40.0, 240.0, 0.0f }, // rate 80 above its range: the tempo doubles
    };
    for (const auto& c : cases)
    {
        // rate = 240 / seconds / bpm; 200 s gives 0.01 at 120 BPM, below range, so the tempo
        // halves to 60 and the rate becomes 0.02; 0.025 s gives 80, above range, so the tempo
        // doubles to 240 and the rate becomes 40.
        const auto [rate, bpm] = m._compute_lfo_rate_for_length (c.seconds);
        EXPECT_DOUBLE_EQ (rate, c.rate) << c.seconds;
        EXPECT_DOUBLE_EQ (bpm, c.bpm) << c.seconds;
        // The same computation written to LFO 2: sync stays on only when the host tempo fits,
        // otherwise the computed tempo is stored in cfo2_BPM.
        m.set_lfo_rate_for_length (2, c.seconds);
        EXPECT_EQ (get01 ("cfo2_SYNC"), c.sync) << c.seconds;
        EXPECT_NEAR (m.get_param ("cfo2_BPM")->get_value(), c.bpm, 1e-3) << c.seconds;
        EXPECT_NEAR (m.get_param ("cfo2_RATE")->get_value(), c.rate, 1e-4) << c.seconds;
    }

    const int guards = count_lines ("inf loop protect!! ");
    // A length of 1e-9 s keeps the rate out of range however often the tempo doubles; the loop is
    // cut off and logs its guard line once.
    m._compute_lfo_rate_for_length (1e-9);
    EXPECT_EQ (count_lines ("inf loop protect!! "), guards + 1);
}

TEST_F (TheModelTest, LfoToSample)
{
    auto& m = model();
    // An invalid tree and a tree of the wrong type are each rejected with their own error line,
    // before anything changes.
    m.set_lfo_to_sample (1, juce::ValueTree());
    EXPECT_EQ (count_lines ("ERROR: Cant set lfo, as value tree is invalid"), 1);
    m.set_lfo_to_sample (1, juce::ValueTree ("ADSR"));
    EXPECT_EQ (count_lines ("ERROR: Cant set LFO as passed ValueTree has invalid type"), 1);

    juce::ValueTree lfo (StateIds::CFO);
    // The LFO is chosen by index 3, so the cfo3 parameters change, and by the object id of the
    // strip's first source.
    lfo.setProperty (StateIds::MOD_SRC_INDEX, 3, nullptr);
    lfo.setProperty (StateIds::object_id, m.mod_strip_state->get_tree().getChild (0).getProperty (StateIds::object_id), nullptr);
    // The values are set opposite to the expected results, so the call must change both.
    set01 ("cfo3_BIPOLAR", 1.0f);
    set01 ("cfo3_POLY", 0.0f);
    m.set_lfo_to_sample (1, lfo);
    EXPECT_EQ (get01 ("cfo3_BIPOLAR"), 0.0f);
    EXPECT_EQ (get01 ("cfo3_POLY"), 1.0f);
    // The LFO is routed to the wavetable position of oscillator 1.
    EXPECT_TRUE (m.modulation_registry->has_modulation (lfo.getProperty (StateIds::object_id).toString(), "osc1_pos"));
    // The empty set the oscillator plays without a sample lasts 0.2 s: 240 / 0.2 / 120 = 10.
    EXPECT_NEAR (m.get_param ("cfo3_RATE")->get_value(), 10.0f, 1e-4f);
}
}

namespace vexa
{
namespace
{
    // Magnitude of one frequency in a signal (single-bin DFT).
    double magnitude_at (const std::vector<float>& y, double hz, double sample_rate)
    {
        // Correlates the signal with a cosine and a sine at hz; a sine of amplitude A at exactly
        // that frequency gives about A / 2 after dividing by the length.
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < y.size(); ++i)
        {
            const double w = juce::MathConstants<double>::twoPi * hz * (double) i / sample_rate;
            re += y[i] * std::cos (w);
            im += y[i] * std::sin (w);
        }
        return std::sqrt (re * re + im * im) / (double) y.size();
    }

    // Places the MIDI chain's first block of the type into the strip; block and chain switched on.
    std::shared_ptr<VoiceBlock> place_midi_block (TheModel& m, const juce::String& type_id)
    {
        m.midi_chain->chain_on->set_value01 (1.0f);
        // Only the first block of the type in the chain's pool is placed; if that entry is null,
        // nothing is placed.
        auto block = m.midi_chain->blocks_of_type (type_id)[0];
        if (block == nullptr)
            return nullptr;
        // Adding the block to the strip places it in the MIDI chain's running sequence.
        m.midi_strip->add_block (*block);
        // Blocks without an on-switch are left as they are.
        if (block->is_on_param != nullptr)
            block->is_on_param->set_value01 (1.0f);
        return block;
    }

    // The arpeggiator at rate 4 and 120 BPM: one step every 24000 samples at 48 kHz.
    bool place_arpeggiator (TheModel& m)
    {
        auto arp = place_midi_block (m, "MidiArp");
        if (arp == nullptr)
            return false;
        // Parameter 0 is the rate and parameter 1 the tempo, set by real value rather than 0..1.
        arp->param (0)->set_value (4.0f);
        arp->param (1)->set_value (120.0f);
        return true;
    }

    // The keys that go down on some voice in the next sub-blocks, each with its sub-block.
    std::vector<std::pair<int, int>> note_starts (TheModel& m, juce::MidiBuffer& midi, int blocks)
    {
        std::vector<std::pair<int, int>> starts;
        // One flag per voice, used to detect the sub-block in which a key goes down.
        std::vector<bool> was_down ((size_t) m.synth->voices.size(), false);
        for (int b = 0; b < blocks; ++b)
        {
            m.render (midi, 32);
            for (int v = 0; v < m.synth->voices.size(); ++v)
            {
                const auto note = m.synth->voices[v]->getCurrentlyPlayingNote();
                // A start is a change from not down to down; a key that goes up and down again
                // within one sub-block is not seen.
                const bool down = note.isValid() && note.keyState == juce::MPENote::keyDown;
                if (down && ! was_down[(size_t) v])
                    starts.emplace_back (b, note.initialNote);
                was_down[(size_t) v] = down;
            }
        }
        return starts;
    }
}

// Key 57 (the set's 220 Hz) through a chord of 0, 4 and 7 semitones sounds at 220, 277.2 and
// 329.6 Hz, and nothing sounds at the notes between.
TEST_F (TheModelTest, AChordBlockTurnsOneKeyIntoTheChordsNotes)
{
    auto& m = model();
    auto midi = start_playing_a_set();
    auto chord = place_midi_block (m, "MidiChords");
    ASSERT_NE (chord, nullptr);
    // The chord block's parameters 1 and 2 add notes 4 and 7 semitones above the played key.
    chord->param (1)->set_value (4.0f);
    chord->param (2)->set_value (7.0f);
    // The block is placed and the chain runs 20 sub-blocks before the key, so the chord applies
    // from the first note.
    render_blocks (midi, 20);
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
    std::vector<float> left;
    // 600 sub-blocks are 19200 samples; the tail from 9600 onwards, 0.2 s, skips the attack.
    for (int b = 0; b < 600; ++b)
    {
        test::ScopedThreadAllocationCount allocations;
        m.render (midi, 32);
        EXPECT_EQ (allocations.allocations(), 0u);
        left.insert (left.end(), m.output_left.data, m.output_left.data + 32);
    }
    const std::vector<float> tail (left.begin() + 9600, left.end());
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    // The weakest of the three chord tones: 220, 220 × 2^(4/12) ≈ 277.2 and 220 × 2^(7/12) ≈ 329.6
    // Hz.
    const double sounding = std::min ({ magnitude_at (tail, 220.0, 48000.0), magnitude_at (tail, 220.0 * std::pow (semitone, 4), 48000.0),
                                        magnitude_at (tail, 220.0 * std::pow (semitone, 7), 48000.0) });
    // The probes at 2 and 5 semitones, about 246.9 and 293.7 Hz, lie between the chord tones.
    const double silent = std::max ({ magnitude_at (tail, 220.0 * semitone * semitone, 48000.0),
                                      magnitude_at (tail, 220.0 * std::pow (semitone, 5), 48000.0) });
    EXPECT_GT (sounding, 1.0e-3);
    // Each chord tone must be at least 8 times stronger than any probe, and the chord takes 3
    // voices.
    EXPECT_GT (sounding, 8.0 * silent);
    EXPECT_EQ (m.synth->active_voices.load(), 3);
}

// Rate 4 at 120 BPM: one step every 24000 samples at 48 kHz; each step starts a new note, over
// the default two octaves.
TEST_F (TheModelTest, TheArpeggiatorPlaysItsStepsAtTheTempo)
{
    auto& m = model();
    auto midi = start_playing_a_set();
    ASSERT_TRUE (place_arpeggiator (m));
    render_blocks (midi, 20);

    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
    // A step is a key going down on some voice (the gate lifts it 0.95 steps later).
    const auto starts = note_starts (m, midi, 2300);
    ASSERT_EQ (starts.size(), 4u);
    std::vector<int> notes;
    for (const auto& start : starts)
        notes.push_back (start.second);
    EXPECT_EQ (notes, std::vector<int> ({ 57, 69, 57, 69 }));
    // Starts are detected per sub-block, so each gap of 750 sub-blocks may be off by one, which is
    // 32 samples.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR ((starts[i].first - starts[i - 1].first) * 32.0, 24000.0, 32.0) << i;
}

// A switch of the whole sound, by the host or from a preset file, leaves the instance as a fresh
// one with that sound: the key the arpeggiator held before is gone, and a key pressed in the very
// first sub-block after the switch is played, not swept away.
TEST_F (TheModelTest, ASwitchedSoundPlaysItsFirstEventsAndNothingHeldBeforeIt)
{
    auto& m = model();
    auto midi = start_playing_a_set();
    ASSERT_TRUE (place_arpeggiator (m));
    const auto file = get_user_presets_dir().getChildFile ("Arp.ombrex");
    // The file and the chunk both hold the arpeggiator placed just before, so each load brings it
    // back.
    ASSERT_TRUE (m.state->save_to_file (file, false));
    juce::MemoryBlock chunk;
    m.get_state_information (chunk);

    struct Road { const char* name; std::function<void()> load; };
    const Road roads[] = {
        { "host chunk", [&] { m.set_state_information (chunk.getData(), (int) chunk.getSize()); } },
        { "preset file", [&] { EXPECT_TRUE (m.set_plugin_state_from_file (file, false, {}, [] {})); } },
    };
    for (const auto& road : roads)
    {
        // Lets the previous road's notes settle, then holds key 57, which must start a step within
        // 100 sub-blocks.
        render_blocks (midi, 20);
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
        ASSERT_FALSE (note_starts (m, midi, 100).empty()) << road.name << ": the arpeggiator plays the held key";

        road.load();
        // The new key is added straight after the switch, so it lands in the first sub-block
        // rendered afterwards.
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.9f), 0);
        // One step every 24000 samples over two octaves, on the arpeggiator's running clock:
        // 60, then 72, and nothing of the key held before.
        const auto starts = note_starts (m, midi, 800);
        ASSERT_EQ (starts.size(), 2u) << road.name;
        EXPECT_EQ (starts[0].second, 60) << road.name;
        EXPECT_EQ (starts[1].second, 72) << road.name;
    }
}
}

namespace vexa
{
TEST_F (TheModelTest, ExpressionSourcesLiveInEveryStripAndDriveTheirChains)
{
    auto& m = model();
    auto check = [&] (const char* when)
    {
        for (int n = 1; n <= 3; ++n)
        {
            // Each expression source is looked up by its fixed id; the provider returns null when
            // the source does not exist.
            const auto src = std::dynamic_pointer_cast<ModSrcExp> (m.mod_src_provider->get_mod_src ("EXP_" + juce::String (n)));
            ASSERT_NE (src, nullptr) << when << " " << n;
            EXPECT_EQ (src->number, n) << when;
            // The source and its chain point at each other: the source's values hold the chain,
            // and the chain's mod_values points back at them.
            EXPECT_EQ (src->values.get_chain(), m.exp_chains[n - 1]) << when;
            EXPECT_EQ (m.exp_chains[n - 1]->mod_values, &src->values) << when;
        }
        EXPECT_EQ (m.mod_strip_state->get_mod_srcs_of_type ("EXP").size(), 3) << when;
    };
    check ("at start");

    // A stored sound without expression trees gets them back when it is loaded.
    auto strip = m.mod_strip_state->get_tree();
    // With the expression trees gone from the strip, their sources leave the provider, as the
    // ASSERT on EXP_1 shows.
    for (const auto& exp : m.mod_strip_state->get_mod_srcs_of_type ("EXP"))
        strip.removeChild (exp, nullptr);
    ASSERT_EQ (m.mod_src_provider->get_mod_src ("EXP_1"), nullptr);
    juce::MemoryBlock chunk;
    m.get_state_information (chunk);
    // Restoring a chunk taken without them must rebuild all three sources and their links.
    m.set_state_information (chunk.getData(), (int) chunk.getSize());
    check ("after loading a sound without them");

    // A kind change in the setup reaches the source and its chain's blocks at once.
    m.the_setup->e2_mode.set (ModSrcMidiBase::glide);
    bool any_block = false;
    for (const auto& block : m.exp_chains[1]->pool)
    {
        if (auto* amount = dynamic_cast<ModSysAmtBlock*> (block.get()))
        {
            EXPECT_TRUE (amount->bipolar);
            any_block = true;
        }
    }
    EXPECT_TRUE (any_block);
    EXPECT_TRUE (m.mod_src_provider->get_mod_src ("EXP_2")->is_bipolar());

    // A placed block of the chain runs with the source's sub-block passes, on the audio path.
    const auto placed = m.exp_chains[0]->blocks_of_type ("ModSysAmt");
    ASSERT_FALSE (placed.isEmpty());
    // Placing the block in strip 1 gives the latest sequence of chain 1 exactly one block.
    m.exp_strips[0]->add_block (*placed[0]);
    ASSERT_EQ (m.exp_chains[0]->get_latest_sequence()->blocks.size(), 1);
    m.prepare (48000.0);
    const auto src = m.mod_src_provider->get_mod_src ("EXP_1");
    auto* v = m.synth->voices[0];
    // The guard covers the whole sequence of render calls, so work not allowed on the audio thread
    // fails the test.
    test::RealtimeGuard guard;
    for (int block = 0; block < 4; ++block)
    {
        // The order of the passes: global pre, voice pre, read values, voice post, global post,
        // repeated over 4 sub-blocks of 32.
        src->global_pre_render (32);
        src->voice_pre_render (v, 32);
        EXPECT_TRUE (std::isfinite (src->get_value (v) + src->get_global_value()));
        src->voice_post_render (v, 32);
        src->global_post_render (32);
    }
}

TEST_F (TheModelTest, PressureOnTheOscillatorGainMovesAHeldNoteAndOnlyItsOwnVoice)
{
    auto& m = model();
    auto midi = start_playing_a_set();
    // The base gain is low enough to leave room for the pressure modulation of 0.3 on top.
    set01 ("osc1_gain", 0.35f);
    m.modulation_registry->add_modulation ("EXP_3", "osc1_gain", 0.3f, false);

    midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.8f), 0);
    render_blocks (midi, 50);
    // Both measurements follow 50 sub-blocks of settling, so the RMS reflects the level after the
    // change.
    const float soft_db = render_rms_db (midi, 50);

    midi.addEvent (juce::MidiMessage::channelPressureChange (2, 127), 0);
    render_blocks (midi, 50);
    const float pressed_db = render_rms_db (midi, 50);
    EXPECT_GT (soft_db, -90.0f) << "the note sounds before any pressure";
    // Pressure 127 with amount 0.3 must raise the level by more than 6 dB.
    EXPECT_GT (pressed_db - soft_db, 6.0f);

    // A second note on its own channel has no pressure of its own.
    midi.addEvent (juce::MidiMessage::noteOn (3, 57, 0.8f), 0);
    render_blocks (midi, 4);
    auto* pressed = voice_on_channel (2);
    auto* other = voice_on_channel (3);
    ASSERT_NE (pressed, nullptr);
    ASSERT_NE (other, nullptr);
    const auto& offsets = m.get_param ("osc1_gain")->modulation;
    // The pressed voice carries the full offset of 0.3; the new voice on channel 3 has none, since
    // pressure was sent on channel 2 only.
    EXPECT_NEAR (offsets.get_voice_offset (pressed->id), 0.3f, 1e-5f);
    EXPECT_NEAR (offsets.get_voice_offset (other->id), 0.0f, 1e-6f);
}

TEST_F (TheModelTest, KeytrackOverTwoNotesFollowsTheRatioOfTheirKeys)
{
    auto& m = model();
    auto midi = start_playing_a_set();
    // Adding the tree to the strip creates a keytrack source, found by the tree's object id.
    const auto tree = m.mod_strip_state->add_mod_src ("KEYTRACK");
    const auto uuid = get_object_id (tree);
    ASSERT_NE (std::dynamic_pointer_cast<ModSrcKeytrack> (m.mod_src_provider->get_mod_src (uuid)), nullptr);
    m.modulation_registry->add_modulation (uuid, "osc1_gain", 0.4f, false);

    midi.addEvent (juce::MidiMessage::noteOn (2, 48, 0.8f), 0);
    // Keys 48 and 96 on separate channels, at samples 0 and 1, give two voices.
    midi.addEvent (juce::MidiMessage::noteOn (3, 96, 0.8f), 1);
    render_blocks (midi, 4);
    auto* low = voice_on_channel (2);
    auto* high = voice_on_channel (3);
    ASSERT_NE (low, nullptr);
    ASSERT_NE (high, nullptr);
    const auto& offsets = m.get_param ("osc1_gain")->modulation;
    // Offset = amount × key / 127: 0.4 × 48 / 127 ≈ 0.1512, and key 96 gives twice that.
    EXPECT_NEAR (offsets.get_voice_offset (low->id), 0.4f * 48.0f / 127.0f, 1e-5f);
    EXPECT_NEAR (offsets.get_voice_offset (high->id) / offsets.get_voice_offset (low->id), 2.0f, 1e-4f);

    // The source comes back from a stored state as a live keytrack source.
    juce::MemoryBlock chunk;
    m.get_state_information (chunk);
    // After a save and restore the same id must again lead to a keytrack source.
    m.set_state_information (chunk.getData(), (int) chunk.getSize());
    EXPECT_NE (std::dynamic_pointer_cast<ModSrcKeytrack> (m.mod_src_provider->get_mod_src (uuid)), nullptr);
}
}

namespace vexa
{
TEST_F (TheModelTest, AValueStoreHandsItsChainTheBipolarFlagAndTheRateOnceKnown)
{
    auto& m = model();
    // The chain is made on its own outside the model's sources; a sample rate of -1 means it has
    // not been prepared.
    auto chain = processor->chain_defs.get_exp_chain (1)->create_block_chain (*m.exp_strips[0], nullptr, &m);
    ASSERT_EQ (chain->sample_rate, -1.0);
    {
        ModSrcValues store (m.synth.get(), nullptr);
        store.set_bipolar (true);
        // Attaching the chain hands it a pointer back to the store and sets the bipolar flag on
        // its ModSysAmt blocks, but does not prepare it.
        store.set_chain (chain);
        EXPECT_EQ (chain->mod_values, &store);
        EXPECT_EQ (chain->sample_rate, -1.0) << "no rate yet, no preparation";
        ASSERT_FALSE (chain->blocks_of_type ("ModSysAmt").isEmpty());
        for (const auto& block : chain->blocks_of_type ("ModSysAmt"))
            EXPECT_TRUE (static_cast<ModSysAmtBlock*> (block.get())->bipolar);
        // Once the store has a rate, the chain is prepared at that rate.
        store.set_sample_rate (44100.0);
        EXPECT_EQ (chain->sample_rate, 44100.0);
    }
    // Destroying the store clears the chain's pointer back to it.
    EXPECT_EQ (chain->mod_values, nullptr) << "a gone store leaves no pointer behind";
}
}
