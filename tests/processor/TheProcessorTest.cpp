/*
 * Tests TheProcessor with a RecordingModel from the ProcessorTest fixture: its log lines, its
 * answers to host queries, the bypass parameter, how prepare, reset and closing reach the model,
 * rendering in sub-blocks of at most 32 samples with rebased MIDI, dense MIDI bursts without
 * allocation, the display MPE instrument and its parameter-number filter, latency reports, the
 * shared settings file, the model base helpers, the modulation hub and the host state chunk.
 * make_processor builds the model inside the processor, and model_of casts it back so a test can
 * read what each render call received.
 */
#include "processor/ProcessorTestKit.h"

#include "core/Paths.h"
#include "core/Playhead.h"
#include "core/SimdCheck.h"
#include "core/TheState.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcRegistry.h"
#include "modulation/ModStripState.h"
#include "params/IModSys.h"
#include "processor/ModulationTestKit.h"
#include "support/RealtimeGuard.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

namespace vexa
{
using test::ProcessorTest;
using test::RecordingModel;

namespace
{
    // Index of the first entry at or after `from` that starts with prefix; -1 when none.
    int find_from (const juce::StringArray& texts, const juce::String& prefix, int from)
    {
        // A negative start counts as 0. When an expected line is missing, the caller's next start
        // becomes -1 + 1 = 0, so later searches begin again from the top instead of failing too.
        for (int i = juce::jmax (0, from); i < texts.size(); ++i)
            if (texts[i].startsWith (prefix))
                return i;
        return -1;
    }

    juce::AudioBuffer<float> make_input (int num_samples)
    {
        // Input samples have fractional values (0.25, 1.25, ... left and -0.5, -1.5, ... right),
        // which the model's whole-number ramp never produces, so input left in the buffer is easy
        // to spot.
        juce::AudioBuffer<float> buffer (2, num_samples);
        for (int i = 0; i < num_samples; ++i)
        {
            buffer.setSample (0, i, 0.25f + (float) i);
            buffer.setSample (1, i, -0.5f - (float) i);
        }
        return buffer;
    }
}

TEST_F (ProcessorTest, LogsItsLifeInOrder)
{
    int id = 0;
    {
        auto p = make_processor();
        id = p->get_instance_id();
        // The self-test runs once per process: a second processor runs no check.
        const int checks = simd_test_state().simd_check_count;
        EXPECT_TRUE (simd_test_state().simd_test_done);
        auto second = make_processor();
        EXPECT_EQ (simd_test_state().simd_check_count, checks);
    }

    juce::StringArray lines;
    lines.addLines (plugin_log().get_log_file().loadFileAsString());
    int load_at = -1, first_id_line = -1;
    for (int i = 0; i < lines.size(); ++i)
    {
        // The load line is matched with the instance number written inside it, as every line of
        // this instance carries it.
        if (load_at < 0 && lines[i].contains ("Load instance (" + juce::String (id) + ") ... now "))
            load_at = i;
        if (first_id_line < 0 && lines[i].contains ("(" + juce::String (id) + ") "))
            first_id_line = i;
    }
    ASSERT_GE (load_at, 0);
    // The load line is the instance's first (it carries the number in the same form).
    EXPECT_EQ (load_at, first_id_line);

    const auto texts = log_texts (id);
    // find_from matches prefixes, so lines that end in times or counts still match; each must come
    // after the previous one, which checks the order, not just that the lines are there.
    const juce::String expected[] = {
        "Loaded as Undefined",
        "COMPILATION TIMESTAMP: --------------------- " + juce::Time::getCompilationDate().toString (true, true, true, false)
            + " ---------------------------------",
        "TheProcessor::ctor ... ",
        "TheProcessor::add params ... ",
        "Defined " + juce::String (num_param_descriptions()) + " host parameters.",
        "TheProcessor::dtor",
        "Close instance ... now ",
    };
    int at = 0;
    for (auto& e : expected)
    {
        const int found = find_from (texts, e, at);
        EXPECT_GE (found, at) << e;
        at = found + 1;
    }
}

TEST_F (ProcessorTest, AnswersTheHostsQuestions)
{
    auto p = make_processor();
    EXPECT_EQ (p->getName(), "Ombrex");
    // Any program index gives the same name, and the set and rename calls below change nothing:
    // the host sees one fixed program.
    EXPECT_EQ (p->getProgramName (0), "USE PRESET CHOOSER IN PLUGIN");
    EXPECT_EQ (p->getProgramName (7), "USE PRESET CHOOSER IN PLUGIN");
    p->setCurrentProgram (3);
    p->changeProgramName (0, "x");
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_EQ (p->getProgramName (0), "USE PRESET CHOOSER IN PLUGIN");
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_TRUE (p->supportsMPE());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());

    using Set = juce::AudioChannelSet;
    auto layout = [] (juce::Array<Set> ins, juce::Array<Set> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses = ins;
        l.outputBuses = outs;
        return l;
    };
    struct Case { juce::AudioProcessor::BusesLayout layout; bool supported; const char* what; };
    // Together the cases give the rule: no input bus may carry channels, and the output must be
    // stereo, disabled or absent.
    const Case cases[] = {
        { layout ({}, { Set::stereo() }), true, "no input, stereo output" },
        { layout ({}, { Set::mono() }), false, "mono output" },
        { layout ({ Set::stereo() }, { Set::stereo() }), false, "stereo input" },
        { layout ({ Set::disabled() }, { Set::stereo() }), true, "zero-channel input" },
        { layout ({}, {}), true, "no buses" },
        { layout ({ Set::disabled() }, { Set::disabled() }), true, "both disabled" },
        { layout ({ Set::mono() }, {}), false, "input without output" },
    };
    for (auto& c : cases)
        EXPECT_EQ (p->isBusesLayoutSupported (c.layout), c.supported) << c.what;
}

TEST_F (ProcessorTest, PublishesByps_AsBypassWithoutAddingIt)
{
    struct Bare : PluginProcessor
    {
        juce::AudioProcessorEditor* create_ui() override { return nullptr; }
        std::shared_ptr<Model> get_model() override { return {}; }
    };
    // The base processor alone has no bypass parameter; TheProcessor adds one.
    EXPECT_EQ (Bare().getBypassParameter(), nullptr);

    auto p = make_processor();
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (p->getBypassParameter());
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "byps");
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_FALSE (bypass->get());
    // The processor owns its host parameters; owning "byps" as well would free it twice.
    for (auto* param : p->getParameters())
        EXPECT_NE (param, bypass);
    // The host sees every registered host parameter.
    int host_descriptions = 0;
    for (auto& d : get_param_descriptions())
        host_descriptions += d.host_param ? 1 : 0;
    EXPECT_GT (host_descriptions, 0);
    // getParameters lists exactly the descriptions marked as host parameters, so its size equals
    // that count.
    EXPECT_EQ (p->getParameters().size(), host_descriptions);
}

TEST_F (ProcessorTest, HandsPrepareResetAndClosingToTheModel)
{
    auto closed = std::make_shared<std::atomic<bool>> (false);
    auto p = make_processor (closed);
    std::weak_ptr<Model> weak = p->model;
    // prepareToPlay hands its sample rate to the model, and reset reaches the model once.
    p->prepareToPlay (48000.0, 512);
    p->reset();
    EXPECT_EQ (model_of (*p).prepared_rate, 48000.0);
    EXPECT_EQ (model_of (*p).resets, 1);
    EXPECT_FALSE (closed->load());
    // Destroying the processor sets the model's request flag and drops the last owner of the
    // model.
    p.reset();
    EXPECT_TRUE (closed->load());
    EXPECT_TRUE (weak.expired());
}

// Each host block is rendered in calls of at most 32 samples, each with its own events moved to
// start at zero; the model's output lands at the same place in the host buffer.
TEST_F (ProcessorTest, RendersSubBlocksWithRebasedMidi)
{
    auto p = make_processor();
    for (const int size : { 0, 1, 31, 32, 33, 100, 512, 4096 })
    {
        auto& model = model_of (*p);
        model.num_calls = 0;

        // Controllers, which the display instrument takes without locking; the controller
        // number carries the event's host position for the check.
        juce::MidiBuffer midi;
        juce::Array<int> positions;
        // Positions past the block are skipped and repeats removed: size - 1 is -1 for an empty
        // block and 31 again for a 32-sample block.
        for (const int pos : { 0, 31, 32, 63, 64, 70, size - 1 })
            if (pos >= 0 && pos < size && ! positions.contains (pos))
                positions.add (pos);
        // The controller number 20 + pos % 32 equals 20 plus the event's position inside its
        // sub-block; pos 70, for instance, falls in call 2 at position 6 with controller 26.
        for (auto pos : positions)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + (pos % 32), 1), pos);

        auto buffer = make_input (size);
        {
            test::RealtimeGuard guard;
            p->processBlock (buffer, midi);
        }

        // The processor produces no MIDI, so the host's buffer is handed back empty.
        EXPECT_TRUE (midi.isEmpty()) << size;
        // Calls are the block size divided by 32, rounded up: 100 samples give 4 calls of 32, 32,
        // 32 and 4 samples, and an empty block gives none.
        const int expected_calls = (size + 31) / 32;
        ASSERT_EQ (model.num_calls, expected_calls) << size;
        juce::Array<int> seen;
        for (int k = 0; k < expected_calls; ++k)
        {
            const auto& call = model.calls[(size_t) k];
            EXPECT_EQ (call.n, juce::jmin (32, size - 32 * k)) << size << " call " << k;
            for (int e = 0; e < call.num_events; ++e)
            {
                EXPECT_EQ (call.data1[(size_t) e], 20 + call.positions[(size_t) e]) << size << " call " << k;
                EXPECT_LT (call.positions[(size_t) e], call.n);
                // Adding back 32 per call turns each rebased position into its host position,
                // which must give the original list in the same order.
                seen.add (32 * k + call.positions[(size_t) e]);
            }
        }
        EXPECT_EQ (seen, positions) << size;

        for (int i = 0; i < size; ++i)
        {
            // Sample i of the host buffer must come from call i / 32 at index i % 32 of the ramp.
            ASSERT_EQ (buffer.getSample (0, i), RecordingModel::sample_value (i / 32, i % 32)) << size << " at " << i;
            ASSERT_EQ (buffer.getSample (1, i), -RecordingModel::sample_value (i / 32, i % 32)) << size << " at " << i;
        }
    }
}

// Bursts of thousands of events in one sub-block: the model gets them all, in order and none
// before its time, spread over the sub-blocks that follow, and the audio callback allocates
// nothing, however dense the burst.
TEST_F (ProcessorTest, ADenseBurstOfEventsReachesTheModelWithoutAllocating)
{
    struct Case
    {
        int block, burst_at, burst;
    };
    const Case cases[] = { { 512, 0, 2000 }, { 512, 500, 2000 }, { 32, 3, 2000 }, { 512, 0, 5000 }, { 4096, 4000, 5000 } };
    // Three-byte events, each stored with six bytes of position and size.
    constexpr int per_sub_block = PluginProcessor::sub_block_midi_bytes / 9;
    for (const auto& c : cases)
    {
        const auto label = juce::String (c.burst) + " at " + juce::String (c.burst_at) + " of " + juce::String (c.block);
        auto p = make_processor();
        auto& model = model_of (*p);
        juce::MidiBuffer midi;
        for (int i = 0; i < c.burst; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, i % 128, (juce::uint8) 100), c.burst_at);
        auto buffer = make_input (c.block);

        int blocks = 0, received = 0;
        {
            test::RealtimeGuard guard;
            // Blocks are run until every event has reached the model, but only while the next
            // block's calls still fit into the model's 256 records: a 4096-sample block takes 128
            // calls, so at most two such blocks run.
            while (received < c.burst && model.num_calls + c.block / 32 <= RecordingModel::max_calls)
            {
                // After the first call the host buffer is empty; the remaining events come from
                // the processor's own queue.
                p->processBlock (buffer, midi);
                ++blocks;
                received = 0;
                for (int k = 0; k < model.num_calls; ++k)
                    received += model.calls[(size_t) k].num_events;
            }
        }
        EXPECT_EQ (received, c.burst) << label;
        // The bound allows one block per full load of sub-blocks plus two; 2000 events at block
        // 512 must arrive within 2 + 2000 / (per_sub_block * 16) blocks.
        EXPECT_LE (blocks, 2 + c.burst / (per_sub_block * (c.block / 32))) << label;
        // In order: each call goes on with the key after the last one before it.
        for (int k = 0, before = 0; k < model.num_calls; before += model.calls[(size_t) k++].num_events)
        {
            if (model.calls[(size_t) k].num_events > 0)
            {
                // The first event of each call must carry the note number that follows the events
                // of all earlier calls, modulo 128.
                EXPECT_EQ (model.calls[(size_t) k].data1[0], before % 128) << label << ", call " << k;
            }
        }
        // The first events arrive at their own position.
        const int first_call = c.burst_at / 32;
        // A burst at 500 lands in call 15 at position 20, and calls 0 to 14 must receive nothing.
        EXPECT_EQ (model.calls[(size_t) first_call].positions[0], c.burst_at % 32) << label;
        for (int k = 0; k < first_call; ++k)
            EXPECT_EQ (model.calls[(size_t) k].num_events, 0) << label;
    }
}

namespace
{
    // Records the messages that reach the display instrument.
    struct RecordingInstrument : juce::MPEInstrument
    {
        // Each message is recorded, then passed to the base class, so the instrument still tracks
        // which notes are playing.
        void processNextMidiEvent (const juce::MidiMessage& message) override
        {
            received.add (message);
            juce::MPEInstrument::processNextMidiEvent (message);
        }
        juce::Array<juce::MidiMessage> received;
    };
}

TEST_F (ProcessorTest, NoteOnReachesTheModelInItsSubBlock)
{
    auto p = make_processor();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 70);
    midi.addEvent (juce::MidiMessage::noteOff (2, 60), 99);
    auto buffer = make_input (100);
    p->processBlock (buffer, midi);

    auto& model = model_of (*p);
    // 100 samples give four calls; the note-on at 70 is call 2 at position 6, and the note-off at
    // 99 is call 3, which covers the last 4 samples, at position 3.
    ASSERT_EQ (model.num_calls, 4);
    EXPECT_EQ (model.calls[2].num_events, 1);
    EXPECT_EQ (model.calls[2].positions[0], 6);
    EXPECT_EQ (model.calls[3].n, 4);
    EXPECT_EQ (model.calls[3].num_events, 1);
    EXPECT_EQ (model.calls[3].positions[0], 3);
    // The display instrument sees the note come and go on the message thread.
    auto instrument = std::make_shared<RecordingInstrument>();
    // The instrument is set only after the block ran, so display messages wait in the processor
    // until deliver_display_midi hands them over.
    p->mpe_instrument = instrument;
    p->deliver_display_midi();
    ASSERT_EQ (instrument->received.size(), 2);
    EXPECT_TRUE (instrument->received[0].isNoteOn());
    EXPECT_TRUE (instrument->received[1].isNoteOff());
    EXPECT_EQ (instrument->getNumPlayingNotes(), 0);
}

TEST_F (ProcessorTest, BypassSilencesTheOutputButTheModelRenders)
{
    struct Case { float value; bool copied; };
    // Values below 0.5 count as not bypassed and copy the model's output; 0.5 and above bypass.
    const Case cases[] = { { 0.0f, true }, { 0.49f, true }, { 0.5f, false }, { 1.0f, false } };
    auto p = make_processor();
    for (auto& c : cases)
    {
        auto& model = model_of (*p);
        model.num_calls = 0;
        p->bypass_parameter->setValueNotifyingHost (c.value);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 50);
        const auto input = make_input (100);
        auto buffer = input;
        {
            test::RealtimeGuard guard;
            p->processBlock (buffer, midi);
        }

        // The model renders all four sub-blocks of the 100 samples even when bypassed.
        EXPECT_EQ (model.num_calls, 4) << c.value;
        EXPECT_TRUE (midi.isEmpty()) << c.value;
        // Bypassed, the host gets silence back, not what its buffer held.
        const bool silent = buffer.getMagnitude (0, 100) == 0.0f;
        EXPECT_EQ (silent, ! c.copied) << c.value;
        // Not bypassed, the last sample holds the ramp value of call 3 at index 3, which is 304.
        EXPECT_EQ (buffer.getSample (0, 99) == RecordingModel::sample_value (3, 3), c.copied) << c.value;
    }
}

TEST_F (ProcessorTest, DisabledOutputLeavesTheHostBufferAlone)
{
    struct Muted : TheProcessor
    {
        Muted() : TheProcessor ([] (TheProcessor& p) { return std::make_shared<RecordingModel> (p); }) {}
        bool is_output_enabled() const override { return false; }
    };
    Muted p;
    const auto input = make_input (40);
    auto buffer = input;
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // 40 samples still give two render calls (32 and 8), but not one byte of the host buffer
    // changes.
    EXPECT_EQ (model_of (p).num_calls, 2);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), input.getReadPointer (0), 40 * sizeof (float)), 0);
}

TEST_F (ProcessorTest, DisplayInstrumentHasTheFixedLowerZone)
{
    auto p = make_processor();
    ASSERT_NE (p->mpe_instrument, nullptr);
    EXPECT_FALSE (p->mpe_instrument->isLegacyModeEnabled());
    const auto layout = p->mpe_instrument->getZoneLayout();
    const auto lower = layout.getLowerZone();
    // The lower zone uses 15 member channels with per-note range 48 and master range 24, and no
    // upper zone is active.
    EXPECT_EQ (lower.numMemberChannels, 15);
    EXPECT_EQ (lower.perNotePitchbendRange, 48);
    EXPECT_EQ (lower.masterPitchbendRange, 24);
    EXPECT_FALSE (layout.getUpperZone().isActive());
    EXPECT_EQ (p->mpe_instrument->getLegacyModePitchbendRange(), 24);
    EXPECT_EQ (p->mpe_instrument->getLegacyModeChannelRange(), juce::Range<int> (1, 17));
}

// Completed parameter-number messages stop before the display instrument, also when their parts
// arrive in different host blocks; everything else reaches it.
TEST_F (ProcessorTest, FiltersParameterNumberMessagesPerChannel)
{
    using M = juce::MidiMessage;
    struct Case
    {
        const char* what;
        std::vector<std::vector<M>> blocks; // one array of events per host block
        juce::Array<int> delivered;         // controller numbers that reach the instrument, in order
    };
    // Only the data entry (controller 6) that completes a parameter number is held back; the
    // number-select controllers still pass. In "channels kept apart" channel 5 never receives 100,
    // so its data entry passes; the number therefore has to be complete on one channel. The split
    // case shows the state carries over from one host block to the next.
    const Case cases[] = {
        { "RPN on channel 2", { { M::controllerEvent (2, 101, 0), M::controllerEvent (2, 100, 0), M::controllerEvent (2, 6, 48) } }, { 101, 100 } },
        { "NRPN", { { M::controllerEvent (3, 99, 1), M::controllerEvent (3, 98, 2), M::controllerEvent (3, 6, 9) } }, { 99, 98 } },
        { "number in one block, data in the next", { { M::controllerEvent (2, 101, 0), M::controllerEvent (2, 100, 0) }, { M::controllerEvent (2, 6, 48) } }, { 101, 100 } },
        { "data entry alone", { { M::controllerEvent (4, 6, 10), M::controllerEvent (4, 7, 10) } }, { 6, 7 } },
        { "channels kept apart", { { M::controllerEvent (5, 101, 0), M::controllerEvent (6, 100, 0), M::controllerEvent (5, 6, 1) } }, { 101, 100, 6 } },
        { "master range change on channel 1", { { M::controllerEvent (1, 101, 0), M::controllerEvent (1, 100, 0), M::controllerEvent (1, 6, 2) } }, { 101, 100 } },
    };

    for (auto& c : cases)
    {
        auto p = make_processor();
        auto instrument = std::make_shared<RecordingInstrument>();
        p->mpe_instrument = instrument;
        // set_up_mpe_instrument must configure the instrument already assigned, not replace it, or
        // the recorder would see nothing.
        p->set_up_mpe_instrument();
        ASSERT_EQ (p->mpe_instrument, instrument);

        for (auto& block : c.blocks)
        {
            juce::MidiBuffer midi;
            for (size_t i = 0; i < block.size(); ++i)
                midi.addEvent (block[i], (int) i);
            auto buffer = make_input (64);
            p->processBlock (buffer, midi);
            // The model sees every event: the filter only guards the display.
            EXPECT_GT (model_of (*p).num_calls, 0);
        }
        p->deliver_display_midi();

        juce::Array<int> delivered;
        for (auto& m : instrument->received)
            if (m.isController())
                delivered.add (m.getControllerNumber());
        EXPECT_EQ (delivered, c.delivered) << c.what;
        // A host's range change never reaches the display's fixed layout.
        EXPECT_EQ (instrument->getZoneLayout().getLowerZone().masterPitchbendRange, 24) << c.what;
        EXPECT_EQ (instrument->getZoneLayout().getLowerZone().perNotePitchbendRange, 48) << c.what;
    }
}

TEST_F (ProcessorTest, ReportsARequestedLatencyOnceAtTheNextCallback)
{
    struct Counter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latency_reports;
        }
        int latency_reports = 0;
    } counter;

    auto p = make_processor();
    p->addListener (&counter);
    auto run = [&]
    {
        auto buffer = make_input (16);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
    };

    // A requested latency is not applied at once; getLatencySamples keeps its old value until the
    // next processBlock.
    p->request_latency (239);
    EXPECT_EQ (p->getLatencySamples(), 0);
    run();
    EXPECT_EQ (p->getLatencySamples(), 239);
    EXPECT_EQ (counter.latency_reports, 1);
    run();
    run();
    // Blocks with no new request report nothing more: one report per change.
    EXPECT_EQ (counter.latency_reports, 1);
    p->request_latency (0);
    run();
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (counter.latency_reports, 2);
    p->removeListener (&counter);
}

TEST_F (ProcessorTest, SettingsFileIsSharedBetweenInstances)
{
    auto p = make_processor();
    const auto file = get_user_product_dir().getChildFile ("Ombrex.settings");
    EXPECT_EQ (p->settings->getFile(), file);

    p->settings->setValue ("SomeKey", "one");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("one"));
    // Key lookup ignores case here: "SomeKey" is found as "SOMEKEY".
    EXPECT_EQ (p->settings->getValue ("SOMEKEY"), "one");

    // Another process's file writes a key; this instance sees it within one timer period.
    {
        juce::PropertiesFile other (file, get_settings_options());
        other.setValue ("OtherKey", "two");
    }
    // The change from another file object is picked up within 2.5 seconds of message-loop time.
    EXPECT_TRUE (test::pump_until ([&] { return p->settings->getValue ("OtherKey") == "two"; }, 2500));

    // A second instance that read the file before this one's change keeps that change when it
    // saves its own.
    auto q = make_processor();
    p->settings->setValue ("FirstKey", "a");
    q->settings->setValue ("SecondKey", "b");
    // A fresh reader holds the keys of both instances and the earlier outside write, so each save
    // merges with the file instead of overwriting it.
    juce::PropertiesFile fresh (file, get_settings_options());
    EXPECT_EQ (fresh.getValue ("FirstKey"), "a");
    EXPECT_EQ (fresh.getValue ("SecondKey"), "b");
    EXPECT_EQ (fresh.getValue ("OtherKey"), "two");
    // And the instance's own change wins over the file's older value.
    q->settings->setValue ("SomeKey", "three");
    p->settings->reload();
    // After p reloads, q's newer value replaces the "one" p wrote earlier.
    EXPECT_EQ (p->settings->getValue ("SomeKey"), "three");
}

TEST_F (ProcessorTest, ModelBaseFormattersSettingsAndPlayHead)
{
    auto p = make_processor();
    auto& model = *p->model;

    // An id with no formatter gives an empty string.
    EXPECT_EQ (model.value_to_string ("nothing_here", 0.5f), "");
    model.make_percentage_param ("pc");
    struct Case { float value; const char* text; };
    // The percentage is truncated, not rounded: 0.257 shows as "25 %", not "26 %", and -0.25 shows
    // as "-25 %".
    for (auto c : { Case { 0.004f, "0 %" }, Case { 1.0f, "100 %" }, Case { -0.25f, "-25 %" }, Case { 0.29f, "28 %" },
                    Case { 0.5f, "50 %" }, Case { 0.257f, "25 %" } })
        EXPECT_EQ (model.value_to_string ("pc", c.value), c.text) << c.value;
    // Ids are matched with case, so "PC" finds no formatter.
    EXPECT_EQ (model.value_to_string ("PC", 0.5f), "");

    EXPECT_FALSE (model.get_bool_setting ("HighContrastMode"));
    p->settings->setValue ("HighContrastMode", true);
    EXPECT_TRUE (model.get_bool_setting ("HighContrastMode"));
    EXPECT_EQ (&model.get_settings(), p->settings.get());

    EXPECT_EQ (model.get_playhead(), p->play_head);
    // With no host play head the tempo falls back to 120 beats per minute.
    EXPECT_EQ (model.get_bpm(), 120.0);
    EXPECT_EQ (model.get_param ("no such parameter"), nullptr);

    // The model renders in blocks of 32 samples for 24 voices, and its channel pointers are its
    // own output buffers.
    EXPECT_EQ (model.block_size, 32);
    EXPECT_EQ (model.num_voices, 24);
    EXPECT_EQ (model.channels[0], model.output_left.data);
    EXPECT_EQ (model.channels[1], model.output_right.data);
    EXPECT_EQ (model.undo_manager, p->undo_manager);
    EXPECT_EQ (model.get_instance_id(), p->get_instance_id());
    EXPECT_EQ (model.value_tree_state->state.getType().toString(), "Korv_Plugin");
}

TEST_F (ProcessorTest, ModelFillsTheHubAndItsRegistriesLeaveIt)
{
    std::shared_ptr<IModSys> hub;
    {
        auto p = make_processor();
        hub = p->model->mod_sys;
        EXPECT_EQ (hub->param_registry, p->model->param_registry.get());
        EXPECT_EQ (hub->mod_src_registry, p->model->mod_src_registry.get());
        EXPECT_EQ (hub->mod_src_provider, p->model->mod_src_provider.get());
        EXPECT_EQ (hub->modulation_registry, p->model->modulation_registry.get());
        EXPECT_EQ (hub->modulation_updater, p->model->modulation_updater.get());
        EXPECT_EQ (hub->mod_strip_state, p->model->mod_strip_state.get());
    }
    // The hub outlives the processor through the shared pointer, but the registries are cleared
    // from it when the model goes, so anyone holding the hub must check for null.
    EXPECT_EQ (hub->param_registry, nullptr);
    EXPECT_EQ (hub->mod_src_registry, nullptr);
}
}

namespace vexa
{
// The provider's sources follow the mod-source strip: those already in it, inserted and removed.
TEST_F (ProcessorTest, ModSourcesFollowTheStripOnceConnected)
{
    auto p = make_processor();
    auto& m = *p->model;
    m.state->add_part (m.mod_strip_state.get());
    // The factory builds a FakeSource with the uuid the strip gives the new source.
    m.mod_src_registry->register_type (juce::ValueTree ("FAKESRC"), "Fake",
                                       [] (juce::ValueTree, juce::String uuid, const Synth&) -> IModSrc*
                                       { return new test::FakeSource (uuid); },
                                       true);
    auto uuid_of = [] (const juce::ValueTree& tree) { return tree[StateIds::object_id].toString(); };

    const auto first = m.mod_strip_state->add_mod_src ("FAKESRC");
    ASSERT_TRUE (first.isValid());
    // Before init_the_mod_sys connects the provider to the strip, a source added to the strip does
    // not reach the provider.
    EXPECT_FALSE (m.mod_src_provider->has_mod_src (uuid_of (first)));

    Synth synth;
    Model::init_the_mod_sys (&synth, m.mod_src_provider.get(), m.mod_src_registry.get(), m.mod_strip_state.get());
    // Connecting picks up the sources that are already in the strip, not only those added later.
    EXPECT_TRUE (m.mod_src_provider->has_mod_src (uuid_of (first)));

    const auto second = m.mod_strip_state->add_mod_src ("FAKESRC");
    EXPECT_TRUE (m.mod_src_provider->has_mod_src (uuid_of (second)));

    m.mod_strip_state->get_tree().removeChild (first, nullptr);
    // Removing a child from the strip's tree also removes its source from the provider, and the
    // other source stays.
    EXPECT_FALSE (m.mod_src_provider->has_mod_src (uuid_of (first)));
    EXPECT_TRUE (m.mod_src_provider->has_mod_src (uuid_of (second)));
}
}

namespace vexa
{
// The host's chunk is the state as a binary value-tree stream; reading it back restores the
// parameters, and a chunk of any kind leaves the state referring to no preset file.
TEST_F (ProcessorTest, HandsTheStateToTheHostAndTakesItBack)
{
    auto p = make_processor();
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[0]);
    ASSERT_NE (param, nullptr);
    const float original = param->getValue();
    // The new value differs from the original by at least 0.25, so the restore below can be told
    // apart from no change.
    const float changed = original < 0.5f ? 0.75f : 0.25f;
    param->setValueNotifyingHost (changed);

    juce::MemoryBlock chunk;
    p->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 12u);
    // The chunk starts with the tree's type name and a zero byte, as a binary value-tree stream
    // does.
    EXPECT_EQ (std::memcmp (chunk.getData(), "Korv_Plugin\0", 12), 0);
    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_EQ (tree.getType().toString(), "Korv_Plugin");

    auto& state = *p->model->state;
    state.current_preset_file = folders().root().getChildFile ("a.ombrex");
    param->setValueNotifyingHost (original);
    // Restoring the chunk brings back the changed value and clears the preset file.
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NEAR (param->getValue(), changed, 1.0e-6f);
    EXPECT_EQ (state.current_preset_file, juce::File());

    // An empty chunk changes no parameter and still forgets the preset file.
    state.current_preset_file = folders().root().getChildFile ("b.ombrex");
    // A null, empty chunk still counts as a state switch and forgets the preset file, but it
    // touches no parameter.
    p->setStateInformation (nullptr, 0);
    EXPECT_NEAR (param->getValue(), changed, 1.0e-6f);
    EXPECT_EQ (state.current_preset_file, juce::File());

    const auto texts = log_texts (p->get_instance_id());
    EXPECT_TRUE (texts.contains ("received call for getStateInformation"));
    EXPECT_TRUE (texts.contains ("received call for set_plugin_state"));
    // The switch ends with delayed calls of the state, which must run before the program ends.
    test::pump_message_loop (800);
}
}
