#include "synth/Synth.h"
#include "synth/Voice.h"

#include "modulation/ModSysRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{
namespace
{
// A voice that sounds the way the product's voice does as far as the synthesiser cares: it
// reports its pitch to the mono book, only the owner renders, and the amplitude envelope is
// advanced sample by sample into the output.
struct RenderingVoice : Voice
{
    explicit RenderingVoice (Synth* owner) : Voice (owner) {}

    // The main envelope source restarts the envelope at note start and releases it with the
    // key; the test sources do neither, so the voice does the start itself.
    void on_note_start() override
    {
        amp_env.restart();
        amp_env.update (32, 0.001f, 0.001f, 0.5f, 0.002f, 0.3f, 0.0001f, 1.0f);
        ++note_starts;
        _update_pitch();
    }

    void render (StereoBuffer& view, int n) noexcept override
    {
        calls.push_back ({ view.left.data, n });
        _update_pitch();
        if (! book->may_sound (id))
            return;
        for (int i = 0; i < n; ++i)
        {
            const float e = amp_env.process_sample();
            view.left.data[i] += e;
            view.right.data[i] -= e;
        }
        ++sounding_blocks;
    }

    void on_note_end() override { ++note_ends; }

    void _update_pitch() noexcept
    {
        double p = get_note().initialNote + get_note_bend() * 48.0;
        if (book->is_mono())
        {
            book->set_voice_note (id, p);
            if (book->is_owner (id))
                p = book->next_glide_value();
        }
        pitch = p;
    }

    struct Call { float* left; int n; };
    std::vector<Call> calls;
    double pitch = -1.0;
    int note_starts = 0, note_ends = 0, sounding_blocks = 0;
};

struct CountingSynth : Synth
{
    using Synth::Synth;
    void on_prepare (double) override { ++prepares; }
    // The product's synthesiser moves the glide on by every sub-block after its effects.
    void process_fx (StereoBuffer&, int n) noexcept override { book.advance_glide (n); }
    bool is_arp_running() const noexcept override { return arp; }
    int prepares = 0;
    bool arp = false;
};

class SynthTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        rig = std::make_unique<test::ModSysRig>();
        synth = std::make_unique<CountingSynth> (24, &rig->provider, rig->params);
        calls_reserve();
        synth->prepare (48000.0);
        source = std::dynamic_pointer_cast<test::TestModSrc> (rig->provider.get_sources()->getFirst());
        ASSERT_NE (source, nullptr);
    }

    void TearDown() override
    {
        source.reset();
        synth.reset();
        rig.reset();
        UserFoldersTest::TearDown();
    }

    void calls_reserve()
    {
        for (int i = 0; i < 24; ++i)
        {
            auto* v = new RenderingVoice (synth.get());
            v->calls.reserve (64);
            synth->add_voice (v);
        }
    }

    RenderingVoice& voice (int i) { return static_cast<RenderingVoice&> (*synth->voices[i]); }

    // One sub-block; the output is kept in `out`.
    void render (juce::MidiBuffer midi = {}, int n = 32)
    {
        synth->render (out, midi, n);
    }

    static juce::MidiBuffer at (int pos, const juce::MidiMessage& m)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, pos);
        return midi;
    }

    std::unique_ptr<test::ModSysRig> rig;
    std::unique_ptr<CountingSynth> synth;
    std::shared_ptr<test::TestModSrc> source;
    StereoBuffer out { 32 };
};
}

TEST_F (SynthTest, PitchBendIsStoredPerChannelAndOnlyTheMasterChannelReachesTheSources)
{
    struct Case { int channel; int raw; float expected; bool to_sources; };
    const Case cases[] = {
        { 1, 0, -1.0f, true },
        { 1, 8192, 0.0f, true },
        { 1, 16383, 0.9998779f, true },
        { 2, 16383, 0.9998779f, false },
        { 16, 4096, -0.5f, false },
    };
    for (const auto& c : cases)
    {
        const int before = source->count (test::TestModSrc::master_bend_event);
        render (at (0, juce::MidiMessage::pitchWheel (c.channel, c.raw)));
        EXPECT_FLOAT_EQ (synth->channel_bend[c.channel], c.expected) << c.channel << " " << c.raw;
        EXPECT_EQ (source->count (test::TestModSrc::master_bend_event) - before, c.to_sources ? 1 : 0) << c.raw;
        EXPECT_FLOAT_EQ (synth->get_channel_bend (c.channel), c.channel == 1 ? 0.0f : c.expected);
    }
    const int controllers = source->count (test::TestModSrc::controller_event);
    render (at (0, juce::MidiMessage::controllerEvent (3, 74, 99)));
    EXPECT_EQ (source->count (test::TestModSrc::controller_event), controllers + 1);
}

TEST_F (SynthTest, GlobalAndVoiceOffsetsAreRefreshedEvery32Samples)
{
    struct Case { int block; std::vector<int> countdowns; };
    const Case cases[] = {
        { 32, { 32, 32, 32 } },
        { 10, { 22, 12, 2, 32, 22 } },
    };
    for (const auto& c : cases)
    {
        render ({}, 32);   // whatever stood before: a refresh, countdown 32
        for (int expected : c.countdowns)
        {
            render ({}, c.block);
            EXPECT_EQ (rig->params->get_global_countdown(), expected) << c.block;
        }
    }

    // A starting voice refreshes its offsets at once, then every 32 samples of its own.
    render (at (0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)), 10);
    EXPECT_EQ (rig->params->get_voice_countdown (0), 22);
    for (int expected : { 12, 2, 32 })
    {
        render ({}, 10);
        EXPECT_EQ (rig->params->get_voice_countdown (0), expected);
    }
}

TEST_F (SynthTest, BlocksAreSplitAtTheirFirstEventAfterSampleZero)
{
    render (at (10, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)));
    EXPECT_EQ (source->count (test::TestModSrc::global_pre_event), 2);
    ASSERT_EQ (voice (0).calls.size(), 1u);
    EXPECT_EQ (voice (0).calls[0].left, out.left.data + 10);
    EXPECT_EQ (voice (0).calls[0].n, 22);
    EXPECT_EQ (rig->provider.sample_counter.load(), 32);
    EXPECT_EQ (out.left.data[9], 0.0f);
    EXPECT_GT (out.left.data[10], 0.0f);

    // At sample 0 the note starts before anything renders: one whole sub-block.
    render (at (0, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100)));
    ASSERT_EQ (voice (1).calls.size(), 1u);
    EXPECT_EQ (voice (1).calls[0].n, 32);
    EXPECT_EQ (source->count (test::TestModSrc::global_pre_event), 3);
}

TEST_F (SynthTest, PrepareRunsOnlyForANewRate)
{
    const int provider_prepares = source->count (test::TestModSrc::prepare_event);
    EXPECT_EQ (synth->prepares, 1);
    synth->prepare (48000.0);
    EXPECT_EQ (synth->prepares, 1);
    synth->prepare (44100.0);
    synth->prepare (44100.0);
    EXPECT_EQ (synth->prepares, 2);
    EXPECT_EQ (source->count (test::TestModSrc::prepare_event), provider_prepares + 1);
    EXPECT_EQ (voice (23).amp_env.sample_rate, 44100.0);
    EXPECT_EQ (synth->book.sample_rate, 44100.0);
    EXPECT_EQ (voice (5).id, 5);
    EXPECT_EQ (voice (5).amp_env.voice_index, 5);
}

TEST_F (SynthTest, VoiceLivesFromNoteOnThroughItsReleaseToItsEnd)
{
    // Preparing stopped every voice without tail (each told its sources); count from here.
    const int releases = source->count (test::TestModSrc::note_released_event);
    render (at (0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)));
    auto& v = voice (0);
    EXPECT_EQ (v.state.load(), Voice::playing);
    EXPECT_EQ (synth->active_voices.load(), 1);
    EXPECT_EQ (v.channel, 2);
    EXPECT_EQ (source->count (test::TestModSrc::note_started_event), 1);
    // Two 10-sample source passes at the start, one per render.
    EXPECT_EQ (source->count (test::TestModSrc::voice_pre_event), 2);

    render (at (0, juce::MidiMessage::noteOff (2, 60)));
    EXPECT_EQ (v.state.load(), Voice::released);
    EXPECT_EQ (source->count (test::TestModSrc::note_released_event), releases + 1);
    // The test sources do not release the envelope: the main envelope source would.
    v.amp_env.gate_off();

    // Stopping a released voice again changes nothing.
    v.noteStopped (true);
    EXPECT_EQ (source->count (test::TestModSrc::note_released_event), releases + 1);

    // The voice's own pass takes no lock and allocates nothing (the synthesiser's loop adds
    // JUCE's voice lock around it, so that part is checked by counting allocations only).
    {
        juce::AudioBuffer<float> buffer (out.channels, 2, 32);
        test::RealtimeGuard guard;
        v.renderNextBlock (buffer, 0, 32);
    }

    int renders = 0;
    {
        test::ScopedAllocationCount allocations;
        while (v.state.load() != Voice::idle && renders < 100)
        {
            render();
            ++renders;
        }
        EXPECT_EQ (allocations.allocations(), 0u);
    }
    EXPECT_LE (renders, 4);   // 2 ms at 48 kHz: three sub-blocks, ended in the render that went idle
    EXPECT_EQ (v.amp_env.stage, AnalogADSR::idle);
    EXPECT_EQ (synth->active_voices.load(), 0);
    EXPECT_EQ (source->count (test::TestModSrc::voice_ended_event), 1);
    EXPECT_EQ (v.note_ends, 1);
    EXPECT_FALSE (v.isActive());

    // Without a tail the note ends at once.
    render (at (0, juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100)));
    synth->voices[0]->noteStopped (false);
    EXPECT_EQ (v.state.load(), Voice::idle);
    EXPECT_EQ (synth->active_voices.load(), 0);
}

// MIDI that sets up an upper zone, plays on its member channel 9 and then shrinks the zone to
// one member channel: the voice of channel 9 goes into its release and ends.
TEST_F (SynthTest, AVoiceOfAChannelThatLeavesEveryZoneIsReleased)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : { juce::MidiMessage::controllerEvent (16, 101, 0), juce::MidiMessage::controllerEvent (16, 100, 6),
                           juce::MidiMessage::controllerEvent (16, 6, 7), juce::MidiMessage::noteOn (9, 31, (juce::uint8) 127) })
        midi.addEvent (m, position++);
    render (midi);
    auto& v = voice (0);
    ASSERT_EQ (v.state.load(), Voice::playing);
    ASSERT_EQ (v.channel, 9);

    render (at (0, juce::MidiMessage::controllerEvent (16, 6, 1)));
    EXPECT_EQ (v.state.load(), Voice::released);
    v.amp_env.gate_off();
    for (int i = 0; i < 10 && v.isActive(); ++i)
        render();
    EXPECT_FALSE (v.isActive());
}

TEST_F (SynthTest, PerNoteExpressionReachesTheSourcesOfItsVoice)
{
    render (at (0, juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100)));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (4, 12000), 0);
    midi.addEvent (juce::MidiMessage::channelPressureChange (4, 90), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (4, 74, 20), 2);
    render (midi);
    EXPECT_EQ (source->count (test::TestModSrc::pitch_bend_event), 1);
    EXPECT_EQ (source->count (test::TestModSrc::pressure_event), 1);
    EXPECT_EQ (source->count (test::TestModSrc::timbre_event), 1);
    EXPECT_NEAR (voice (0).get_note_bend(), (12000 - 8192) / 8192.0, 1e-6);
    EXPECT_NEAR (voice (0).pitch, 60 + 48.0 * (12000 - 8192) / 8192.0, 1e-4);
    EXPECT_EQ (synth->expression.pressure[4], 90);
    EXPECT_EQ (synth->expression.timbre[4], 20);
}

TEST (ExpressionTracker, TracksPressureAndTimbrePerChannel)
{
    ExpressionTracker t;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 100), 0);
    midi.addEvent (juce::MidiMessage::channelPressureChange (3, 100), 1);
    midi.addEvent (juce::MidiMessage::aftertouchChange (5, 60, 30), 2);
    midi.addEvent (juce::MidiMessage::aftertouchChange (5, 64, 12), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (6, 70, 40), 4);
    midi.addEvent (juce::MidiMessage::controllerEvent (7, 74, 127), 5);
    t.update (midi);
    EXPECT_EQ (t.pressure[5], 12);   // the later key wins: per channel, not per key
    EXPECT_EQ (t.pressure[6], 40);

    struct Case { int channel; int pressure14; };
    const Case cases[] = {
        { 3, 16383 },                                   // 100 + 100, limited to 127
        { 1, seven_to_fourteen_bits (100) },            // a note on the master channel counts it once
        { 2, seven_to_fourteen_bits (100) },
        { 99, seven_to_fourteen_bits (100) },           // outside: the master channel alone
    };
    for (const auto& c : cases)
        EXPECT_EQ (t.initial_pressure (c.channel), c.pressure14) << c.channel;

    EXPECT_EQ (seven_to_fourteen_bits (64), 8192);
    EXPECT_EQ (seven_to_fourteen_bits (127), 16383);
    EXPECT_EQ (seven_to_fourteen_bits (65), 8322);
    EXPECT_EQ (seven_to_fourteen_bits (0), 0);
    EXPECT_EQ (t.initial_timbre (7), 16383);
    EXPECT_EQ (t.initial_timbre (2), 8192);
    EXPECT_EQ (t.initial_timbre (-1), 0);

    t.clear_pressure (1);
    t.clear_pressure (3);
    EXPECT_EQ (t.initial_pressure (3), 0);
    t.pressure.set (2, -50);
    EXPECT_EQ (t.initial_pressure (2), 0);
}

TEST_F (SynthTest, ArpeggiatedNotesTakeTheTrackedExpression)
{
    synth->expression.pressure.set (2, 64);
    synth->expression.timbre.set (2, 127);

    for (bool arp : { false, true })
    {
        synth->arp = arp;
        render (at (0, juce::MidiMessage::noteOn (2, arp ? 62 : 60, (juce::uint8) 100)));
        const auto& note = voice (arp ? 1 : 0).get_note();
        EXPECT_EQ (note.pressure.as14BitInt(), arp ? 8192 : 0) << arp;
        EXPECT_EQ (note.timbre.as14BitInt(), arp ? 16383 : 8192) << arp;
    }
}

TEST_F (SynthTest, MonoModeSoundsOneVoiceAndFollowsTheHeldKeys)
{
    // Keys 60 down, 64 down, 64 up, 60 up, then 67 while the sounding voice is in its release.
    for (bool porta : { true, false })
    {
        if (! porta)
        {
            TearDown();
            SetUp();
        }
        synth->book.set_mono (true);
        synth->book.set_porta (porta);
        synth->book.set_glide_time (0.002f);   // 96 samples
        const auto gates = [this] { return source->count (test::TestModSrc::gate_on_event); };
        const int releases_at_start = source->count (test::TestModSrc::note_released_event);
        const auto releases = [&] { return source->count (test::TestModSrc::note_released_event) - releases_at_start; };

        render (at (0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)));
        const int gates_after_first = gates();
        EXPECT_EQ (synth->book.owner_voice, 0);
        EXPECT_DOUBLE_EQ (voice (0).pitch, 60.0);
        for (int i = 0; i < 4; ++i)
            render();
        ASSERT_EQ (voice (0).amp_env.stage, AnalogADSR::sustain);

        render (at (0, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100)));
        EXPECT_EQ (gates() - gates_after_first, porta ? 0 : 1) << porta;
        // Re-triggered (attack, then decay) only without porta.
        EXPECT_EQ (voice (0).amp_env.stage == AnalogADSR::sustain, porta) << porta;
        EXPECT_EQ (voice (1).sounding_blocks, 0);
        EXPECT_TRUE (voice (1).isActive());
        if (porta)
        {
            EXPECT_GT (voice (0).pitch, 60.0);
            EXPECT_LT (voice (0).pitch, 64.0);
        }
        else
        {
            EXPECT_DOUBLE_EQ (voice (0).pitch, 64.0);
        }
        for (int i = 0; i < 4; ++i)
            render();
        EXPECT_DOUBLE_EQ (voice (0).pitch, 64.0);

        render (at (0, juce::MidiMessage::noteOff (3, 64)));
        EXPECT_FALSE (voice (1).isActive());   // a silent voice ends with its key
        EXPECT_EQ (releases(), 1);             // that voice's own release only
        render();
        if (porta)
        {
            EXPECT_LT (voice (0).pitch, 64.0);
            EXPECT_GT (voice (0).pitch, 60.0);
        }
        else
        {
            EXPECT_DOUBLE_EQ (voice (0).pitch, 60.0);
        }
        for (int i = 0; i < 4; ++i)
            render();
        EXPECT_DOUBLE_EQ (voice (0).pitch, 60.0);
        EXPECT_EQ (voice (0).amp_env.stage, AnalogADSR::sustain);

        render (at (0, juce::MidiMessage::noteOff (2, 60)));
        EXPECT_EQ (releases(), 2) << porta;
        EXPECT_EQ (voice (0).state.load(), Voice::released);
        voice (0).amp_env.gate_off();   // what the main envelope source does on that release

        // A key while none is held: its own pitch at once, the envelope from its level.
        render (at (0, juce::MidiMessage::noteOn (4, 67, (juce::uint8) 100)));
        EXPECT_DOUBLE_EQ (voice (0).pitch, 67.0) << porta;
        EXPECT_EQ (synth->book.owner_voice, 0);
        EXPECT_EQ (voice (0).amp_env.stage, AnalogADSR::attack);
        EXPECT_GT (voice (0).amp_env.output, 0.0);
        EXPECT_EQ (voice (1).sounding_blocks, 0);
        for (int i = 2; i < 24; ++i)
            EXPECT_EQ (voice (i).sounding_blocks, 0) << i;
    }
}

TEST_F (SynthTest, TheVoiceLimitReleasesTheChosenVoiceQuickly)
{
    struct LimitedSynth : Synth
    {
        using Synth::Synth;
        bool too_many_voices() const noexcept override { return limit; }
        Voice* choose_voice_to_kill (Voice*) noexcept override { return chosen; }
        bool limit = false;
        Voice* chosen = nullptr;
    };
    LimitedSynth limited (24, &rig->provider, rig->params);
    for (int i = 0; i < 2; ++i)
        limited.add_voice (new RenderingVoice (&limited));
    limited.prepare (48000.0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    limited.render (out, midi, 32);
    auto* v = limited.voices[0];

    limited.limit = true;   // nothing chosen: nothing happens
    juce::MidiBuffer none;
    limited.render (out, none, 32);
    EXPECT_FALSE (v->is_fading_out());

    limited.chosen = v;
    limited.render (out, none, 32);
    EXPECT_TRUE (v->is_fading_out());
    EXPECT_EQ (v->amp_env.stage, AnalogADSR::release);

    limited.chosen = limited.voices[1];   // an idle envelope is not touched
    limited.render (out, none, 32);
    EXPECT_FALSE (limited.voices[1]->amp_env.fast_release);
}

TEST_F (SynthTest, ReferencePitchChangesAreAnnounced)
{
    struct PitchSynth : Synth
    {
        using Synth::Synth;
        void push_reference_pitch() override { ++pushes; }
        int pushes = 0;
    };
    PitchSynth s;
    s.set_reference_pitch (440.0f);
    EXPECT_EQ (s.pushes, 0);
    s.set_reference_pitch (432.0f);
    EXPECT_EQ (s.pushes, 1);
    EXPECT_EQ (s.reference_pitch, 432.0f);
    s.set_reference_pitch (std::numeric_limits<float>::quiet_NaN());
    s.set_reference_pitch (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (s.pushes, 3);
}
}
