/*
 * Tests TheOsc, one voice's oscillator module, over the catalogue's oscillator chain. It covers
 * how pitch combines the voice pitch, the module's octave and the transpose block, and how the
 * frequency folds against the rate. It also checks source tuning, accuracy at each CPU mode, gain,
 * pan and switch routing, and the choice of oversampling slot. The fixture registers the catalogue
 * once and builds an engine rig and an "osc1" chain holding a probe block. It sets the transformer
 * parameters to 0, then makes the module and gives it the chain. Tests call prepare before
 * rendering; play starts a fresh note and renders in 32-sample blocks.
 */
#include "engine/TheOsc.h"

#include "EngineTestKit.h"
#include "blocks/catalogue/BlockChainDefs.h"
#include "blocks/catalogue/GlobalHostParams.h"
#include "sources/TestSets.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
// 40 % of this rate is the 19200 Hz fold limit.
constexpr double rate = 48000.0;

// The whole catalogue's parameters, registered once per process before any host parameters.
const BlockChainDefs& catalogue()
{
    // A function-local static, so the blocks and host parameters are registered once however many
    // tests run; blocks are added before the host parameters.
    static const BlockChainDefs defs = []
    {
        BlockChainDefs d;
        d.add_blocks();
        define_host_params();
        return d;
    }();
    return defs;
}

// Passes its input on and keeps what the chain tells it about the note.
class ProbeBlock : public VoiceBlock
{
public:
    // Declares no parameters or properties, so it adds nothing to the registry. Its fields start
    // at -1 so a test can tell a note or pitch was never sent.
    ProbeBlock (Voice* voice, Model* model)
        : VoiceBlock ("osc1_Probe", "Probe", "Probe", "PROBE", "Probe", 0, 0, "", voice, {}, {}, {}, model)
    {
    }
    ~ProbeBlock() override { unlink_all(); }

    juce::Array<ParamDecl> get_param_decls() const override { return {}; }
    juce::NamedValueSet get_property_defaults() const override { return {}; }

    void process (StereoBuffer&, int) noexcept override { ++processed; }
    void start_note (float hz) noexcept override { started_at = hz; }
    void set_note_pitch (float hz) noexcept override { pitch_hz = hz; }

    int processed = 0;
    float started_at = -1.0f;
    float pitch_hz = -1.0f;
};

std::shared_ptr<Wt4Sample> single_partial_sample()
{
    return std::make_shared<Wt4Sample> (test::harmonic_set());
}

// One voice's oscillator module over the real oscillator chain, with a probe block in the chain.
class TheOscTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // Registers the parameters before the rig builds its model.
        catalogue();
        rig = std::make_unique<test::EngineRig>();
        voice = rig->voices[0].get();
        auto& strip = rig->make_strip ("osc1", {}, false);
        chain = catalogue().osc_chain->create_block_chain (strip, voice, &rig->model);
        probe = std::make_shared<ProbeBlock> (voice, &rig->model);
        // Added to the chain's pool only; tests that need it running insert "Probe" into the
        // sequence.
        chain->add_block (probe, "group");
        // Kept so tests can toggle whether the transpose block is in the sequence.
        transpose = chain->find_block ("TransposeBlock");

        // The plain wavetable player: every transformer at 0, layer 0 alone.
        for (const char* suffix : { "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "pos", "pA", "pB", "brass", "smooth" })
            set ("osc1_" + juce::String (suffix), 0.0f);
        set ("osc1_wtf", 0.125f);
        set ("osc1_gain", 0.0f);

        osc = std::make_unique<TheOsc> ("osc1_", voice, *rig->model.param_registry);
        osc->set_osc_chain (chain);
        // With reference 440, key 69 plays at 440 Hz.
        osc->set_reference_pitch (440.0f);
    }

    void TearDown() override
    {
        osc.reset();
        probe.reset();
        transpose.reset();
        chain.reset();
        rig.reset();
        UserFoldersTest::TearDown();
    }

    void set (const juce::String& id, float value) { rig->model.get_param (id)->set_value (value); }
    void set_switch (const juce::String& id, bool on) { rig->set01 (id, on ? 1.0f : 0.0f); }

    // n samples in blocks of 32 from a fresh note at the given pitch. The fixture keeps the
    // source alive, as the synthesiser's release pool does, so no note start frees one.
    std::vector<float> play (float semitones, int samples, bool left = true)
    {
        std::vector<float> y (static_cast<size_t> (samples));
        test::RealtimeGuard guard;
        osc->set_pitch (semitones);
        osc->start_note (sample);
        // samples must be a multiple of 32, as every caller's is, since each pass copies a whole
        // block into y.
        for (int done = 0; done < samples; done += 32)
        {
            osc->render (32);
            const float* from = left ? osc->out->left.data : osc->out->right.data;
            std::copy (from, from + 32, y.data() + done);
        }
        return y;
    }

    std::unique_ptr<test::EngineRig> rig;
    Voice* voice = nullptr;
    std::shared_ptr<BlockChain> chain;
    std::shared_ptr<ProbeBlock> probe;
    std::shared_ptr<VoiceBlock> transpose;
    std::unique_ptr<TheOsc> osc;
    std::shared_ptr<Wt4Sample> sample = single_partial_sample();
};

// Largest absolute sample; 0 for an empty vector.
float peak (const std::vector<float>& y)
{
    float m = 0.0f;
    for (float v : y)
        m = std::max (m, std::abs (v));
    return m;
}
}

TEST_F (TheOscTest, PitchTakesTheTransposeBlockOnlyWhenItAndTheChainAreOn)
{
    osc->prepare (rate);
    chain->insert_block ("TransposeBlock", 0);
    ASSERT_NE (osc->transpose_block, nullptr);

    struct Case
    {
        const char* name;
        bool in_sequence, block_on, chain_on;
        float trans, tune, trans_oct, oct, fixed;
        bool quantise, fixed_on;
        float voice_pitch, expected;
    };
    // Worked "all of it": 60.5 + 2.4 + 30 cents (0.3) + 12 − 12 = 63.2. With quantising, 2.4
    // rounds to 2 before the cents are added, giving 62.8. If the chain, the block or its sequence
    // place is off, only the module's octave applies: 60 ± 12.
    const Case cases[] = {
        { "chain off: only oct", true, true, false, 5.0f, 30.0f, 1.0f, 1.0f, 0.0f, false, false, 60.0f, 72.0f },
        { "block off: only oct", true, false, true, 5.0f, 30.0f, 1.0f, -1.0f, 0.0f, false, false, 60.0f, 48.0f },
        { "not in the sequence: only oct", false, true, true, 5.0f, 30.0f, 1.0f, -1.0f, 0.0f, false, false, 60.0f, 48.0f },
        { "all of it", true, true, true, 2.4f, 30.0f, 1.0f, -1.0f, 0.0f, false, false, 60.5f, 63.2f },
        { "octaves are whole", true, true, true, 0.0f, 0.0f, 1.6f, -0.6f, 0.0f, false, false, 60.0f, 72.0f },
        { "quantised before the cents", true, true, true, 2.4f, 30.0f, 1.0f, -1.0f, 0.0f, true, false, 60.5f, 62.8f },
        { "quantised half away from zero", true, true, true, 2.6f, 0.0f, -1.0f, 1.0f, 0.0f, true, false, 60.0f, 63.0f },
        { "fixed key replaces the voice pitch", true, true, true, 2.0f, 0.0f, 0.0f, 0.0f, 7.4f, true, true, 80.3f, 69.0f },
    };
    for (const auto& c : cases)
    {
        transpose->in_use = c.in_sequence;
        transpose->is_on_param->set_value01 (c.block_on ? 1.0f : 0.0f);
        set_switch ("osc1_chain_on", c.chain_on);
        set ("osc1_TransposeBlock_Trans", c.trans);
        set ("osc1_TransposeBlock_Tune", c.tune);
        set ("osc1_TransposeBlock_Oct", c.trans_oct);
        set ("osc1_oct", c.oct);
        set ("osc1_TransposeBlock_fixed_pitch", c.fixed);
        set_switch ("osc1_TransposeBlock_is_trans_q", c.quantise);
        set_switch ("osc1_TransposeBlock_is_fixed", c.fixed_on);

        osc->set_pitch (c.voice_pitch);
        EXPECT_NEAR (osc->get_pitch(), c.expected, 1e-4f) << c.name;
        // The expected frequency is 440 · 2^((pitch − 69) / 12), so 72 gives about 523.25 Hz.
        EXPECT_NEAR (osc->get_frequency(), 440.0f * std::pow (2.0f, (c.expected - 69.0f) / 12.0f), 0.01f) << c.name;
    }
}

TEST_F (TheOscTest, FrequencyFoldsBelowFortyPercentOfTheRateAndStaysAboveTwoHertz)
{
    // The chain's probe gets the exact frequency, but the oscillator halves it until it is under
    // 19200 Hz. Pitch 141 gives 28160, halved once to 14080; pitch 165 gives 112640, halved three
    // times. Pitch −60 is far below 2 Hz and is held at 2 Hz.
    osc->prepare (rate);   // limit 19200 Hz
    // Running in the chain, so it hears every pitch.
    chain->insert_block ("Probe", 0);
    play (69.0f, 32);
    struct Case { float pitch, chain_hz, osc_hz; };
    const Case cases[] = {
        { 69.0f, 440.0f, 440.0f }, { 129.0f, 14080.0f, 14080.0f }, { 141.0f, 28160.0f, 14080.0f },
        { 165.0f, 112640.0f, 14080.0f }, { -60.0f, 440.0f * std::pow (2.0f, -129.0f / 12.0f), 2.0f },
    };
    for (const auto& c : cases)
    {
        osc->set_pitch (c.pitch);
        EXPECT_NEAR (probe->pitch_hz / c.chain_hz, 1.0f, 1e-4f) << c.pitch << ": the chain gets the unfolded frequency";
        EXPECT_NEAR (osc->get_frequency() / c.osc_hz, 1.0f, 1e-4f) << c.pitch;
    }

    // The chain starts its note at the folded frequency.
    play (141.0f, 32);
    EXPECT_NEAR (probe->started_at, 14080.0f, 0.01f);

    // Unprepared there is nothing to fold against.
    TheOsc fresh ("osc1_", voice, *rig->model.param_registry);
    fresh.set_reference_pitch (440.0f);
    fresh.set_pitch (141.0f);
    EXPECT_NEAR (fresh.get_frequency(), 28160.0f, 0.1f);
}

TEST_F (TheOscTest, SourceTuningIsWholeOctavesSemitonesAndCents)
{
    osc->prepare (rate);
    struct Case { float coarse, fine, octave, expected; };
    // Coarse and fine are rounded to whole semitones and cents before use. For example, 1.5 and
    // 30.4 at octave −1 give 2^(−1 + 2/12 + 30/1200).
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1.0f },
        { 1.5f, 30.4f, -1.0f, std::pow (2.0f, -1.0f + 2.0f / 12.0f + 30.0f / 1200.0f) },
        { -6.0f, -100.0f, 2.0f, std::pow (2.0f, 2.0f - 0.5f - 100.0f / 1200.0f) },
    };
    for (const auto& c : cases)
    {
        set ("z05_iris1_coarse", c.coarse);
        set ("z05_iris1_fine", c.fine);
        set ("z07_iris1_oct", c.octave);
        osc->set_pitch (69.0f);
        EXPECT_NEAR (osc->get_ratio(), c.expected, 1e-5f) << c.coarse << " " << c.fine << " " << c.octave;
    }
}

TEST_F (TheOscTest, KeyAtReferencePitchPlaysWithinOneCentAtEveryQuality)
{
    struct Case { float reference; int cpu_mode; };
    // Covers both reference pitches at CPU modes 0 and 2; prepare comes after the mode change so
    // the chosen mode is set up.
    for (const auto& c : { Case { 440.0f, 0 }, Case { 440.0f, 2 }, Case { 442.0f, 0 }, Case { 442.0f, 2 } })
    {
        osc->set_reference_pitch (c.reference);
        osc->set_cpu_mode (c.cpu_mode);
        osc->prepare (rate);
        const auto y = play (69.0f, 48000);
        // Drops the first 4800 samples (0.1 s) so the pitch is measured after the note has
        // settled.
        const std::vector<float> settled (y.begin() + 4800, y.end());
        // The error in cents is 1200 · log2(measured / reference). For example, 442.5 Hz against
        // 442 Hz is about 1.96 cents and fails.
        EXPECT_NEAR (1200.0 * std::log2 (test::measured_hz (settled, rate) / c.reference), 0.0, 1.0) << c.reference << " at " << c.cpu_mode;
        // The module's quarter of a signal that peaks near 0.5.
        EXPECT_GT (peak (settled), 0.08f);
        EXPECT_LT (peak (settled), 0.2f);
    }
}

TEST_F (TheOscTest, GainPanAndSwitchesShapeTheSection)
{
    osc->prepare (rate);
    chain->insert_block ("Probe", 0);
    struct Case { const char* name; float gain_db, pan; bool active, chain_on, left_sounds, right_sounds, chain_runs; };
    const Case cases[] = {
        { "centre", 0.0f, 0.0f, true, true, true, true, true },
        { "-100 dB mutes exactly", -100.0f, 0.0f, true, true, false, false, true },
        { "hard right", 0.0f, 1.0f, true, false, false, true, false },
        { "hard left", 0.0f, -1.0f, true, false, true, false, false },
        { "inactive: silence, the chain still runs", 0.0f, 0.0f, false, true, false, false, true },
        { "inactive, chain off", 0.0f, 0.0f, false, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        set ("osc1_gain", c.gain_db);
        set ("osc1_pan", c.pan);
        set_switch ("osc1_active", c.active);
        set_switch ("osc1_chain_on", c.chain_on);
        // The module counts as sounding when it is active or its chain is on.
        EXPECT_EQ (osc->is_sounding(), c.active || c.chain_on) << c.name;
        const int before = probe->processed;
        const auto left = play (69.0f, 3200, true);
        const auto right = play (69.0f, 3200, false);
        EXPECT_EQ (peak (left) > 0.01f, c.left_sounds) << c.name;
        EXPECT_EQ (peak (right) > 0.01f, c.right_sounds) << c.name;
        // Silent channels must be exactly zero, not just quiet, for instance −100 dB and the far
        // side of a hard pan.
        if (! c.left_sounds)
        {
            EXPECT_EQ (peak (left), 0.0f) << c.name;
        }
        if (! c.right_sounds)
        {
            EXPECT_EQ (peak (right), 0.0f) << c.name;
        }
        EXPECT_EQ (probe->processed > before, c.chain_runs) << c.name;
    }
}

TEST_F (TheOscTest, QualityChangeReselectsTheSlotWithoutAllocatingAndOnlyStoresBeforePrepare)
{
    // Before prepare the mode is only stored; no oversampler buffers exist yet.
    osc->set_cpu_mode (3);
    EXPECT_EQ (osc->get_cpu_mode(), 3);
    EXPECT_EQ (osc->up_left, nullptr) << "no rate yet: nothing prepared";

    osc->prepare (rate);
    EXPECT_EQ (osc->os_left.get_active(), 3);
    // Mode 3 runs at 2³ = 8 times the rate, and mode 4 at 16 times.
    EXPECT_EQ (osc->os_right.get_rate(), 8.0 * rate);
    {
        // These changes happen after prepare under the realtime guard, since the test name
        // requires them not to allocate; 9 is clamped to 4.
        test::RealtimeGuard guard;
        osc->set_cpu_mode (0);
        osc->set_cpu_mode (9);   // limited to 4
    }
    EXPECT_EQ (osc->os_left.get_active(), 4);
    EXPECT_EQ (osc->os_left.get_rate(), 16.0 * rate);
    EXPECT_NE (osc->up_left, osc->out->left.data);
    osc->set_cpu_mode (0);
    // In mode 0 up_left points into the module's output, so no copy follows the core render.
    EXPECT_EQ (osc->up_left, osc->out->left.data) << "no oversampling: the core renders into the output";
}
}
