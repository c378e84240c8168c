#include "modulation/ModSrcCFO.h"

#include "processor/ProcessorTestKit.h"

#include "blocks/catalogue/ModChainBlocks.h"
#include "core/Playhead.h"
#include "core/ReleasePool.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/TheSynth.h"
#include "ids/StateIds.h"
#include "model/TheModel.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "params/PluginParam.h"
#include "sources/NMFSet.h"
#include "sources/TestSets.h"
#include "support/AllocationCounter.h"
#include "support/RealtimeGuard.h"
#include "synth/Voice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexa
{
namespace
{
    // The whole audio model with its LFOs; every LFO of the start-up sound is removed, so each
    // test adds the ones it needs.
    class ModSrcCFOTest : public test::ProcessorTest
    {
    protected:
        void SetUp() override
        {
            ProcessorTest::SetUp();
            processor = std::make_unique<TheProcessor>();
            auto strip = model().mod_strip_state->get_tree();
            for (const auto& lfo : model().mod_strip_state->get_mod_srcs_of_type ("CFO"))
                strip.removeChild (lfo, nullptr);
        }

        void TearDown() override
        {
            // A state switch leaves settle timers that own heap blocks until they fire.
            auto count = [this] (const juce::String& text)
            {
                int n = 0;
                for (const auto& line : log_texts (processor->get_instance_id()))
                    n += line.startsWith (text) ? 1 : 0;
                return n;
            };
            if (count ("TheState::set_plugin_state ended.") > 0)
            {
                test::pump_until ([&] { return count ("dirty flag counter after delay reached")
                                               >= count ("TheState::set_plugin_state ended."); }, 10000);
                test::pump_message_loop (600);
            }
            processor.reset();
            ProcessorTest::TearDown();
        }

        TheModel& model() { return static_cast<TheModel&> (*processor->model); }

        std::shared_ptr<ModSrcCFO> add_lfo()
        {
            const auto tree = model().mod_strip_state->add_mod_src ("CFO");
            return std::dynamic_pointer_cast<ModSrcCFO> (model().mod_src_provider->get_mod_src (get_object_id (tree)));
        }

        PluginParam& param (const ModSrcCFO& lfo, const char* suffix)
        {
            return *model().get_param ("cfo" + juce::String (lfo.number) + "_" + suffix);
        }
        void set_switch (const ModSrcCFO& lfo, const char* suffix, bool on) { param (lfo, suffix).set_value01 (on ? 1.0f : 0.0f); }

        // 1 cycle per second at 120 BPM, free running, at 48 kHz.
        void one_hertz (const ModSrcCFO& lfo)
        {
            param (lfo, "RATE").set_value (2.0f);
            param (lfo, "BPM").set_value (120.0f);
            set_switch (lfo, "SYNC", false);
        }

        Voice* voice (int i) { return model().synth->voices[i]; }

        std::unique_ptr<TheProcessor> processor;
    };

    double phase_of (const ModSrcCFO& lfo, int slot)
    {
        return lfo.phasor->states[(size_t) slot].phase.load();
    }
}

TEST_F (ModSrcCFOTest, NewLfoResetsItsParametersAndALoadedOneKeepsThem)
{
    auto& m = model();
    const char* suffixes[] = { "BPM", "RATE", "SYNC", "POLY", "RETRIG", "LOOPS", "BIPOLAR" };
    for (const char* s : suffixes)
        m.get_param (juce::String ("cfo1_") + s)->set_value01 (0.123f);

    const auto lfo = add_lfo();
    ASSERT_NE (lfo, nullptr);
    EXPECT_EQ (lfo->uuid, "CFO_1");
    EXPECT_EQ (get_object_id (lfo->tree), "CFO_1");
    for (const char* s : suffixes)
    {
        auto& p = param (*lfo, s);
        EXPECT_EQ (p.get_value01(), p.description.default01) << s;
    }
    EXPECT_EQ (lfo->own_param_ids, juce::StringArray ({ "cfo1_BPM", "cfo1_RATE", "cfo1_SYNC", "cfo1_POLY", "cfo1_RETRIG", "cfo1_LOOPS" }));
    EXPECT_EQ (lfo->get_type_name(), "CFO");
    EXPECT_EQ (lfo->values.get_chain(), m.lfo_chains[0]);
    // A new LFO plays the sine.
    const auto shape = lfo->mseg.get_latest();
    ASSERT_NE (shape, nullptr);
    EXPECT_EQ (shape->points.size(), 5);

    // A stored LFO brings its number and its parameters' values.
    for (const char* s : suffixes)
        m.get_param (juce::String ("cfo2_") + s)->set_value01 (0.123f);
    auto stored = lfo->tree.createCopy();
    stored.setProperty (StateIds::MOD_SRC_INDEX, 2, nullptr);
    stored.setProperty (StateIds::object_id, "some-uuid", nullptr);
    stored.removeProperty (StateIds::MSEG, nullptr);
    ModSrcCFO loaded (stored, "some-uuid", m.synth.get());
    EXPECT_EQ (loaded.uuid, "CFO_2");
    for (const char* s : suffixes)
        EXPECT_NEAR (m.get_param (juce::String ("cfo2_") + s)->get_value01(), 0.123f, 1e-6f) << s;
    // Without a stored shape it plays the ramp.
    EXPECT_NEAR (loaded.mseg.get_latest()->lookup (0.3f), 0.3f, 1e-4f);
}

TEST_F (ModSrcCFOTest, RetriggerLoopsAndOneShots)
{
    auto& m = model();
    m.prepare (48000.0);
    const auto lfo = add_lfo();
    one_hertz (*lfo);
    auto* v = voice (0);
    auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            lfo->global_pre_render (32);
    };

    // The global phase runs without notes; RETRIG restarts it at every note.
    run (750);
    EXPECT_NEAR (phase_of (*lfo, 24), 0.5, 1e-5);
    lfo->note_started (v);
    EXPECT_EQ (phase_of (*lfo, 24), 0.0);
    run (1600);
    EXPECT_NEAR (phase_of (*lfo, 24), 1600 * 32 / 48000.0 - 1.0, 1e-5) << "loops";

    // One-shot: after a cycle the phase holds 1 and the value the shape's end (sine: 0.5, bipolar 0).
    set_switch (*lfo, "RETRIG", false);
    set_switch (*lfo, "LOOPS", false);
    lfo->note_started (v);
    run (1600);
    EXPECT_EQ (phase_of (*lfo, 24), 1.0);
    EXPECT_NEAR (lfo->get_value (nullptr), 0.0f, 1e-4f);
    // A finished one-shot starts again; one still playing goes on.
    lfo->note_started (v);
    EXPECT_EQ (phase_of (*lfo, 24), 0.0);
    run (300);
    lfo->note_started (voice (1));
    EXPECT_NEAR (phase_of (*lfo, 24), 0.2, 1e-5);
}

TEST_F (ModSrcCFOTest, PerVoicePhasesAndMonoMode)
{
    auto& m = model();
    m.prepare (48000.0);
    const auto lfo = add_lfo();
    one_hertz (*lfo);
    set_switch (*lfo, "POLY", true);
    auto* a = voice (2);
    auto* b = voice (5);

    lfo->note_started (a);
    for (int block = 0; block < 300; ++block)
    {
        lfo->global_pre_render (32);
        lfo->voice_pre_render (a, 32);
        if (block == 150)
            lfo->note_started (b);
        if (block > 150)
            lfo->voice_pre_render (b, 32);
    }
    EXPECT_NEAR (phase_of (*lfo, 2), 0.2, 1e-5);
    EXPECT_NEAR (phase_of (*lfo, 5), 0.1 - 32 / 48000.0, 1e-5);
    EXPECT_FALSE (lfo->is_slot_running (24)) << "per voice, the global state rests";
    EXPECT_TRUE (lfo->is_slot_running (2));
    lfo->voice_ended (a);
    EXPECT_FALSE (lfo->is_slot_running (2));

    // In mono mode POLY acts as global: every voice reads the one global phase.
    m.synth->book.set_mono (true);
    EXPECT_FALSE (lfo->phasor->is_per_voice());
    EXPECT_EQ (lfo->phasor->slot_of (b), 24);
    for (int block = 0; block < 75; ++block)
        lfo->global_pre_render (32);
    EXPECT_EQ (lfo->get_phase (a), lfo->get_phase (nullptr));
    m.synth->book.set_mono (false);
}

TEST_F (ModSrcCFOTest, BipolarValuesAndTheStrongestVoice)
{
    auto& m = model();
    m.prepare (48000.0);
    const auto lfo = add_lfo();
    one_hertz (*lfo);
    set_switch (*lfo, "POLY", true);
    ASSERT_TRUE (lfo->is_bipolar());

    // The sine's quarter points, bipolar: 0, +0.5, 0, -0.5.
    lfo->phasor->states[3].phase.store (0.25);
    lfo->phasor->states[4].phase.store (0.75);
    EXPECT_NEAR (lfo->get_value (voice (3)), 0.5f, 1e-4f);
    EXPECT_NEAR (lfo->get_value (voice (4)), -0.5f, 1e-4f);

    // Two playing voices: the one of larger magnitude wins, also when it is negative.
    m.synth->voices[3]->state.store (1);
    m.synth->voices[4]->state.store (1);
    m.synth->active_voices.store (2);
    lfo->phasor->states[3].phase.store (0.2);
    EXPECT_NEAR (lfo->get_global_value(), lfo->get_value (voice (4)), 1e-6f);
    EXPECT_LT (lfo->get_global_value(), -0.4f);
    m.synth->voices[3]->state.store (0);
    m.synth->voices[4]->state.store (0);
    m.synth->active_voices.store (0);
}

TEST_F (ModSrcCFOTest, PhaseOffsetBlockRotatesOrClamps)
{
    auto& m = model();
    const auto lfo = add_lfo();
    const auto offsets = m.lfo_chains[0]->blocks_of_type ("PhiOffsetAmt");
    ASSERT_EQ (offsets.size(), 1);
    auto* block = dynamic_cast<PhaserOffsetBlock*> (offsets[0].get());
    ASSERT_NE (block, nullptr);
    EXPECT_EQ (block->lfo_source, lfo.get());
    EXPECT_EQ (lfo->offset_block, block);

    lfo->phasor->states[24].phase.store (0.9);
    block->param (0)->set_value (0.3f);
    EXPECT_FLOAT_EQ (lfo->get_phase (nullptr), 0.9f) << "not in the chain yet";

    m.lfo_strips[0]->add_block (*offsets[0]);
    ASSERT_TRUE (block->in_sequence.load());
    struct Case
    {
        const char* label;
        float offset;
        int mode;
        bool on;
        double phase;
        float expected;
    };
    const Case cases[] = {
        { "rotate wraps past 1", 0.3f, 0, true, 0.9, 0.2f },
        { "clamp stops at 1", 0.3f, 1, true, 0.9, 1.0f },
        { "rotate wraps below 0", -0.5f, 0, true, 0.1, 0.6f },
        { "clamp stops at 0", -0.5f, 1, true, 0.1, 0.0f },
        { "switched off", 0.3f, 0, false, 0.9, 0.9f },
    };
    for (const auto& c : cases)
    {
        block->param (0)->set_value (c.offset);
        block->get_extra_param (0)->set_value ((float) c.mode);
        block->is_on_param->set_value01 (c.on ? 1.0f : 0.0f);
        lfo->phasor->states[24].phase.store (c.phase);
        EXPECT_NEAR (lfo->get_phase (nullptr), c.expected, 1e-5f) << c.label;
    }
}

// A bipolar LFO's chain blocks clamp to -0.5..0.5 also while no voice plays.
TEST_F (ModSrcCFOTest, ChainOfAGlobalLfoKnowsItIsBipolarWithoutVoices)
{
    auto& m = model();
    m.prepare (48000.0);
    const auto lfo = add_lfo();
    one_hertz (*lfo);
    m.lfo_strips[0]->add_block (*m.lfo_chains[0]->blocks_of_type ("ModSysAmt")[0]);
    lfo->global_pre_render (32);
    lfo->phasor->states[24].phase.store (0.75);
    EXPECT_NEAR (lfo->get_value (nullptr), -0.5f, 1e-4f);
    set_switch (*lfo, "BIPOLAR", false);
    lfo->global_pre_render (32);
    lfo->phasor->states[24].phase.store (0.75);
    EXPECT_NEAR (lfo->get_value (nullptr), 0.0f, 1e-4f);
}

// The audio side adopts new shapes with one try of the spin word and never waits; a replaced
// shape stays alive in the release pool and is freed on the message thread.
TEST_F (ModSrcCFOTest, ShapesReplacedWhileTheAudioThreadRuns)
{
    auto& m = model();
    m.prepare (48000.0);
    const auto lfo = add_lfo();
    one_hertz (*lfo);
    const std::weak_ptr<MSEG> first = lfo->mseg.get_latest();

    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    std::atomic<float> lowest { 1.0f }, highest { -1.0f };
    std::thread audio ([&]
    {
        test::RealtimeGuard guard;
        auto* v = m.synth->voices[0];
        while (! stop.load())
        {
            lfo->global_pre_render (32);
            lfo->voice_pre_render (v, 32);
            const float value = lfo->get_value (v) + lfo->get_global_value();
            lowest.store (std::min (lowest.load(), value));
            highest.store (std::max (highest.load(), value));
            lfo->voice_post_render (v, 32);
            lfo->global_post_render (32);
            passes.fetch_add (1);
        }
    });

    const MSEGData shapes[] = { MSEGData::create_square_shape(), MSEGData::create_tri_shape(), MSEGData::create_flat_shape() };
    for (int i = 0; i < 30; ++i)
    {
        const int before = passes.load();
        lfo->tree.setProperty (StateIds::MSEG, shapes[i % 3].to_var(), nullptr);
        while (passes.load() < before + 3)
            std::this_thread::yield();
    }
    stop.store (true);
    audio.join();

    EXPECT_GE (lowest.load(), -1.0f);
    EXPECT_LE (highest.load(), 1.0f);
    // The flat shape came last: the audio side has adopted it.
    EXPECT_NEAR (lfo->get_value (nullptr), 0.0f, 1e-6f);
    ASSERT_FALSE (first.expired()) << "the pool keeps the first shape; the audio thread never freed it";
    juce::SharedResourcePointer<ReleasePool> pool;
    pool->timerCallback();
    EXPECT_TRUE (first.expired());

    // The editor's position marker reads the shape the audio side plays: a new one only once
    // the audio side has taken it over.
    lfo->tree.setProperty (StateIds::MSEG, MSEGData::create_ramp_shape().to_var(), nullptr);
    lfo->phasor->states[24].phase.store (0.25);
    EXPECT_FLOAT_EQ (lfo->get_phase_and_value (24).phase, 0.25f);
    EXPECT_NEAR (lfo->get_phase_and_value (24).value, 0.5f, 1e-5f);
    lfo->get_value (nullptr);
    EXPECT_NEAR (lfo->get_phase_and_value (24).value, 0.25f, 1e-4f);
    EXPECT_NEAR (lfo->get_phase_and_value (3).value, 0.25f, 1e-4f) << "not per voice: every slot reads the global phase";
}

// A sound with an LFO on the oscillator's gain: the level of a held note rises and falls at the
// LFO's rate, free running and synced to the host's tempo.
TEST_F (ModSrcCFOTest, AnLfoOnTheGainModulatesTheSoundAtItsRate)
{
    auto& m = model();
    m.store_nmf_set (test::harmonic_set()->to_var(), 1);
    m.prepare (48000.0);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int b = 0; b < 16; ++b)
        m.render (midi, 32);

    // The held note stands at full level at once, so only the LFO moves it.
    m.get_param ("z00_main_adsr_A")->set_value (0.0f);
    m.get_param ("z00_main_adsr_D")->set_value (0.001f);
    m.get_param ("z00_main_adsr_S")->set_value (1.0f);
    auto lfo = add_lfo();
    ASSERT_NE (lfo, nullptr);
    m.get_param ("osc1_gain")->set_value01 (0.35f);
    m.modulation_registry->add_modulation (lfo->uuid, "osc1_gain", 0.3f, false);
    // Free: rate 4 at 240 BPM is 4 cycles per second.
    param (*lfo, "RATE").set_value (4.0f);
    param (*lfo, "BPM").set_value (240.0f);
    set_switch (*lfo, "SYNC", false);

    // The sound with its LFO goes through its stored form and comes back playing.
    juce::MemoryBlock chunk;
    m.get_state_information (chunk);
    const auto uuid = lfo->uuid;
    lfo.reset();
    m.set_state_information (chunk.getData(), (int) chunk.getSize());
    test::pump_until ([&] { return ! m.loading.load(); }, 5000);
    lfo = std::dynamic_pointer_cast<ModSrcCFO> (m.mod_src_provider->get_mod_src (uuid));
    ASSERT_NE (lfo, nullptr);
    ASSERT_TRUE (m.modulation_registry->has_modulation (uuid, "osc1_gain"));
    // The MIDI chain's note-off sweep after the switch is over.
    for (int b = 0; b < 16; ++b)
        m.render (midi, 32);
    midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.8f), 0);
    for (int b = 0; b < 100; ++b)
        m.render (midi, 32);

    // The period of the level, from the up-crossings of its mean; the level is the RMS over
    // ten cycles of the 220 Hz tone, so the tone itself leaves no ripple.
    auto measure_period = [&] (int blocks) -> double
    {
        std::vector<float> samples;
        samples.reserve ((size_t) blocks * 32);
        for (int b = 0; b < blocks; ++b)
        {
            // The synthesiser's note-state lock is JUCE's, so the whole model is checked for
            // allocations only.
            test::ScopedThreadAllocationCount allocations;
            m.render (midi, 32);
            EXPECT_EQ (allocations.allocations(), 0u);
            for (int i = 0; i < 32; ++i)
                samples.push_back (m.output_left.data[i]);
        }
        const int window = (int) std::lround (10 * 48000.0 / 220.0);
        std::vector<double> level;
        double sum = 0.0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            sum += (double) samples[i] * samples[i];
            if (i >= (size_t) window)
                sum -= (double) samples[i - (size_t) window] * samples[i - (size_t) window];
            if (i + 1 >= (size_t) window)
                level.push_back (std::sqrt (std::max (0.0, sum) / window));
        }
        double mean = 0.0;
        for (double l : level)
            mean += l;
        mean /= (double) level.size();
        std::vector<double> crossings;
        for (size_t i = 1; i < level.size(); ++i)
            if (level[i - 1] < mean && level[i] >= mean)
                crossings.push_back ((double) (i - 1) + (mean - level[i - 1]) / (level[i] - level[i - 1]));
        EXPECT_GE (crossings.size(), 3u);

        if (crossings.size() < 2)
            return 0.0;
        return (crossings.back() - crossings.front()) / (double) (crossings.size() - 1);
    };

    const double free_hz = param (*lfo, "RATE").get_value() * param (*lfo, "BPM").get_value() / 240.0;
    const double free_period = measure_period (1500);
    EXPECT_NEAR (free_period, 48000.0 / free_hz, 0.01 * 48000.0 / free_hz);

    // Synced: the host's 150 BPM instead of the LFO's own tempo, 2.5 cycles per second.
    m.get_playhead()->bpm.store (150.0);
    set_switch (*lfo, "SYNC", true);
    const double synced_hz = param (*lfo, "RATE").get_value() * 150.0 / 240.0;
    const double synced_period = measure_period (2400);
    EXPECT_NEAR (synced_period, 48000.0 / synced_hz, 0.01 * 48000.0 / synced_hz);
}
}
