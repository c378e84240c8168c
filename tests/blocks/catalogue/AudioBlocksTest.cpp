/*
 * Tests the audio blocks of the voice filter chain and the effects chain. The fixture builds both
 * chains for voice 0, runs _init on every block and sets 44100 Hz. Each test then drives a block
 * with 32-sample stereo sines or noise. The output is compared bit for bit with reference models
 * or the input, or measured as a level in dB by response_db. The tests cover switching the analog
 * filter's model and its lazy resets, multimode and comb tuning, EQ shelves, the shapers,
 * real-time behaviour under loud noise, the diffusor and compressor mixes, the chorus, and the
 * resonator's tuning, ringing and undoable fingerprint training.
 */
#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockStripState.h"
#include "support/AnalysisTestSounds.h"
#include "dsp/SaturationCurves.h"
#include "params/PluginParam.h"
#include "support/RealtimeGuard.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
using test::first_of;

// Every block is prepared at this rate, and fill and response_db derive their time and sample
// counts from it.
constexpr double rate = 44100.0;

// The filter chain of voice 0 and the effects chain, built and prepared at 44100 Hz.
class AudioBlocksTest : public test::CatalogueRig
{
protected:
    AudioBlocksTest()
    {
        // The filter chain is bound to voice 0, while the effects chain gets no voice (nullptr).
        fil = build (*defs.fil_chain, voice_list[0]);
        fx = build (*defs.fx_chain, nullptr);
        for (auto* chain : { &fil, &fx })
            for (auto& block : *chain)
            {
                // Each block gets _init and then the sample rate before any test processes audio
                // through it.
                block->_init();
                block->set_sample_rate (rate);
            }
    }

    template <typename B>
    B& fil_block() { return *first_of<B> (fil); }

    // set writes the i-th numeric parameter. set_choice writes the i-th extra parameter, passing
    // the choice index as a float.
    static void set (VoiceBlock& block, int i, float value) { block.param (i)->set_value (value); }
    static void set_choice (VoiceBlock& block, int i, int value) { block.get_extra_param (i)->set_value ((float) value); }

    // A sine on the left, a sine of another frequency on the right, from sample `start` on.
    static void fill (StereoBuffer& b, int start, float amplitude = 0.8f, double hz_left = 220.0, double hz_right = 330.0)
    {
        // Always writes exactly 32 samples per channel, so b must hold at least 32. Time counts
        // from `start`, which keeps the phase continuous across calls whose start advances by 32.
        for (int i = 0; i < 32; ++i)
        {
            const double t = (start + i) / rate;
            b.left.data[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz_left * t);
            b.right.data[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz_right * t);
        }
    }

    // Level in dB of a sine of `hz` through the block, after a quarter second of settling.
    static double response_db (VoiceBlock& block, double hz, float amplitude = 0.25f)
    {
        StereoBuffer b (32);
        double sum = 0.0;
        int count = 0;
        block.start_note (260.0f);
        // Runs 22050 samples in 690 blocks of 32 and squares only blocks starting at or after
        // 11025. That is blocks 345 to 689, samples 11040 to 22079, so the first quarter second of
        // transients is left out.
        for (int start = 0; start < (int) rate / 2; start += 32)
        {
            fill (b, start, amplitude, hz, hz);
            block.process (b, 32);
            if (start >= (int) rate / 4)
                for (int i = 0; i < 32; ++i, ++count)
                    sum += (double) b.left.data[i] * b.left.data[i];
        }
        // Subtracts the input's RMS level, amplitude / sqrt 2 in dB, so 0 dB means unity gain on
        // the left channel. With amplitude 0.25 the subtracted level is 20 log10 (0.1768), about
        // -15.05 dB.
        return 10.0 * std::log10 (sum / count) - 20.0 * std::log10 (amplitude / std::sqrt (2.0));
    }

    std::vector<std::shared_ptr<VoiceBlock>> fil;
    std::vector<std::shared_ptr<VoiceBlock>> fx;
};
}

//==================================================================================================
// While the incoming model warms up only the old one is heard; after the fade only the new one,
// each exactly as that model alone would sound.
TEST_F (AudioBlocksTest, AnalogFilterTypeChangeWarmsUpThenCrossFades)
{
    auto& block = fil_block<AnalogFilterBlock>();
    set (block, 0, 800.0f);
    set (block, 1, 0.5f);
    set_choice (block, 0, 0);
    block.start_note (260.0f);

    // Separate model objects fed the same input each block, so the block's output can be compared
    // with each model heard alone.
    auto simple = make_oberheim1_filter();
    auto ladder = make_valimaki_ladder();
    simple->prepare (rate);
    ladder->prepare (rate);
    // The references read back the block's own parameter values, so they use exactly what the
    // block uses rather than the requested 800 and 0.5.
    const float c = block.get_param_value (0);
    const float r = block.get_param_value (1);

    StereoBuffer b (32);
    float ref_simple[32], ref_ladder[32];
    const int switch_block = 20;
    // 157 blocks of 32 are 5024 samples, the fewest whole blocks covering 5000.
    const int fade_start = switch_block + 157;   // the 5000 warm-up samples in whole blocks
    // 28 blocks of 32 are 896 samples, the fewest whole blocks covering the 881 steps.
    const int fade_end = fade_start + 28;        // 881 fade steps
    for (int k = 0; k < fade_end + 20; ++k)
    {
        if (k == switch_block)
            set_choice (block, 0, 1);
        fill (b, k * 32);
        for (int i = 0; i < 32; ++i)
            ref_simple[i] = ref_ladder[i] = b.left.data[i] * 0.25f;
        // The simple model gets 0.7 r³ as its resonance, while the ladder below gets r unchanged.
        simple->set (c, 0.7f * r * r * r);
        simple->process (ref_simple, 32);
        // The ladder reference runs only from the switch on. Exact equality after the fade
        // therefore needs the block's incoming ladder to start at that block too, from the state
        // its prepare leaves.
        if (k >= switch_block)
        {
            ladder->set (c, r);
            ladder->process (ref_ladder, 32);
        }
        {
            // The guard scopes only the block's process call, so the reference models above run
            // outside it.
            test::RealtimeGuard guard;
            block.process (b, 32);
        }

        for (int i = 0; i < 32; ++i)
        {
            const float s = ref_simple[i] * 3.0f;
            const float l = ref_ladder[i] * 3.0f;
            // Before the fade the output must equal the old model exactly, and after it the new
            // one. During the fade it must lie between the two, with 1e-6 of slack for rounding.
            if (k < fade_start)
                ASSERT_EQ (b.left.data[i], s) << "block " << k << " sample " << i;
            else if (k >= fade_end)
                ASSERT_EQ (b.left.data[i], l) << "block " << k << " sample " << i;
            else
            {
                const float lo = std::min (s, l) - 1.0e-6f, hi = std::max (s, l) + 1.0e-6f;
                ASSERT_TRUE (b.left.data[i] >= lo && b.left.data[i] <= hi) << "block " << k << " sample " << i;
            }
        }
        // A second change during the warm-up waits for the first switch to end.
        if (k == switch_block + 5)
            set_choice (block, 0, 2);
        // One block after type 2 was requested mid warm-up, the target must still be 1.
        if (k == switch_block + 6)
        {
            EXPECT_EQ (block.host_left.target, 1);
        }
        // Requesting 1, the type already incoming, during the fade must leave 1 current with no
        // switch pending by the end, as the checks after the loop require.
        if (k == fade_start + 2)
            set_choice (block, 0, 1);
    }
    EXPECT_EQ (block.host_left.current, 1);
    EXPECT_FALSE (block.host_left.is_switching());
}

TEST_F (AudioBlocksTest, AnalogFilterNoteStartSelectsTheTypeAtOnce)
{
    auto& block = fil_block<AnalogFilterBlock>();
    set_choice (block, 0, 4);
    block.start_note (440.0f);
    // Choosing type 4 before a note start puts both channel hosts on 4 at once, with no warm-up or
    // fade.
    for (auto* host : { &block.host_left, &block.host_right })
    {
        EXPECT_EQ (host->current, 4);
        EXPECT_FALSE (host->is_switching());
    }
}

// Track 1 moves the cut-off with the note (equal at 260 Hz), -1 against it, 0 not at all.
TEST_F (AudioBlocksTest, AnalogFilterKeyTracking)
{
    auto& block = fil_block<AnalogFilterBlock>();
    set (block, 0, 1000.0f);
    set_choice (block, 0, 0);
    struct Case { float track; float note; float factor; };
    // Each case is track, note and expected factor. 520 Hz is one octave above the 260 Hz pivot,
    // so track 1 doubles the 1000 Hz cut-off and -1 halves it, while a 260 Hz note leaves it at
    // 1000.
    const Case cases[] = { { 1.0f, 520.0f, 2.0f }, { -1.0f, 520.0f, 0.5f }, { 0.0f, 520.0f, 1.0f }, { 1.0f, 260.0f, 1.0f } };
    StereoBuffer b (32);
    for (const auto& c : cases)
    {
        set (block, 2, c.track);
        block.start_note (c.note);
        block.process (b, 32);
        // Type 0 is chosen, so the oberheim model's cut-off is the one read.
        EXPECT_FLOAT_EQ ((float) block.oberheim_left->cutoff, block.get_param_value (0) * c.factor) << c.track;
    }
}

// A reset (a note start's or the chain's) resets only the models set, prepared or run since their
// last reset, and leaves the block as resetting every model would: across notes, type changes
// within a note, a note starting while a change still warms up, and a new rate.
TEST_F (AudioBlocksTest, AnalogFilterNoteStartLeavesTheBlockAsResettingEveryModelWould)
{
    // A second filter chain, on voice 1, holds the block that resets every model each time. It
    // serves as the reference for voice 0's block, which resets lazily.
    auto other = build (*defs.fil_chain, voice_list[1]);
    for (auto& b : other)
    {
        b->_init();
        b->set_sample_rate (rate);
    }
    auto& lazy = fil_block<AnalogFilterBlock>();
    auto& full = *first_of<AnalogFilterBlock> (other);
    // Resets the left and right instance of each of six model kinds. It is applied to full before
    // its own reset or note start.
    const auto reset_every_model = [] (AnalogFilterBlock& b)
    {
        b.oberheim_left->reset();
        b.oberheim_right->reset();
        b.ladder_left->reset();
        b.ladder_right->reset();
        b.steiner_left->reset();
        b.steiner_right->reset();
        b.steiner24_left->reset();
        b.steiner24_right->reset();
        b.diode_left->reset();
        b.diode_right->reset();
        b.korg_left->reset();
        b.korg_right->reset();
    };
    for (auto* b : { &lazy, &full })
    {
        set (*b, 0, 900.0f);
        set (*b, 1, 0.7f);
        set (*b, 2, 0.5f);
    }

    // Two notes start on each type in turn. After 20 blocks of each, the chain is reset and the
    // type changed to the next: the reset keeps the type heard, which the change then fades out,
    // so the next note starts on a model that ran since the reset. Every other note ends before
    // the change has finished.
    StereoBuffer x (32), y (32);
    int at = 0;
    // Two notes per type, with note / 2 choosing the type, so notes 0 and 1 use type 0 and notes 2
    // and 3 use type 1.
    for (int note = 0; note < 2 * AnalogFilterBlock::num_models; ++note)
    {
        const int type = note / 2;
        // From note 3 on, both blocks run at 48000 Hz while fill still computes phase at 44100.
        // Only the agreement of the two blocks is checked, so the mismatch does not matter.
        if (note == 3)
            for (auto* b : { &lazy, &full })
                b->set_sample_rate (48000.0);
        // Each type is heard at its own pitch: 110 Hz for type 0, 220 Hz for type 1, and so on.
        const float hz = 110.0f * (float) (type + 1);
        for (auto* b : { &lazy, &full })
            set_choice (*b, 0, type);
        lazy.start_note (hz);
        // full resets every model before its note start, while lazy relies on its own start_note.
        // Their outputs must then match bit for bit.
        reset_every_model (full);
        full.start_note (hz);

        // Even notes last 240 blocks and odd ones 100. The change at block 20 needs 157 + 28 = 185
        // blocks, which fits in the 220 left on even notes. The 80 left on odd notes are too few,
        // so the next note starts mid-change.
        const int blocks = note % 2 == 0 ? 240 : 100;
        for (int k = 0; k < blocks; ++k, at += 32)
        {
            // At block 20 both blocks are reset and the type advances, wrapping from the last back
            // to 0.
            if (k == 20)
            {
                lazy.reset();
                reset_every_model (full);
                full.reset();
                for (auto* b : { &lazy, &full })
                    set_choice (*b, 0, (type + 1) % AnalogFilterBlock::num_models);
            }
            // x and y get identical input, so both channels must agree exactly.
            fill (x, at);
            fill (y, at);
            lazy.process (x, 32);
            full.process (y, 32);
            for (int i = 0; i < 32; ++i)
            {
                ASSERT_EQ (x.left.data[i], y.left.data[i]) << "note " << note << " block " << k << " sample " << i;
                ASSERT_EQ (x.right.data[i], y.right.data[i]) << "note " << note << " block " << k << " sample " << i;
            }
        }
    }
}

TEST_F (AudioBlocksTest, AnalogFilterCutsAboveTheCutoff)
{
    auto& block = fil_block<AnalogFilterBlock>();
    set (block, 0, 1000.0f);
    set (block, 2, 0.0f);
    // response_db calls start_note, which applies the type choice at once without a cross-fade.
    // With track 0 the cut-off stays at 1000 Hz, and each model must be more than 20 dB quieter at
    // 10 kHz than at 100 Hz.
    for (int type = 0; type < AnalogFilterBlock::num_models; ++type)
    {
        set_choice (block, 0, type);
        EXPECT_GT (response_db (block, 100.0) - response_db (block, 10000.0), 20.0) << type;
    }
}

//==================================================================================================
TEST_F (AudioBlocksTest, MultimodeParallelWithoutOffsetEqualsSingle)
{
    auto& block = fil_block<MmFilterBlock>();
    set (block, 0, 1500.0f);
    set (block, 1, 0.6f);
    // Parameter 3 is the second cut-off's offset, as the cut-off cases below show. At 0 both
    // cut-offs coincide, so routing 1 must match routing 0 within 1e-6.
    set (block, 3, 0.0f);
    set_choice (block, 0, 1);

    std::vector<float> outputs[2];
    for (int routing : { 0, 1 })
    {
        set_choice (block, 1, routing);
        // Each routing pass starts a note, and fill restarts at sample 0, so both passes get the
        // same input from the same note start.
        block.start_note (260.0f);
        StereoBuffer b (32);
        for (int k = 0; k < 100; ++k)
        {
            fill (b, k * 32);
            block.process (b, 32);
            outputs[routing].insert (outputs[routing].end(), b.left.data, b.left.data + 32);
        }
    }
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_NEAR (outputs[1][i], outputs[0][i], 1.0e-6f) << i;
}

TEST_F (AudioBlocksTest, MultimodeCutoffs)
{
    auto& block = fil_block<MmFilterBlock>();
    struct Case { float cutoff, track, offset, note, cut1, cut2; };
    // Fields are cutoff, track, offset in semitones, note, then the expected cut1 and cut2. With
    // track 1, a 520 Hz note doubles 1000 to 2000. An offset of 12 doubles cut1 for cut2. 10000
    // raised 24 semitones would be 40000 and is held at 20500. 30 lowered 24 semitones would be
    // 7.5 and is raised to 25.
    const Case cases[] = {
        { 1000.0f, 1.0f, 0.0f, 520.0f, 2000.0f, 2000.0f },
        { 1000.0f, 1.0f, 12.0f, 260.0f, 1000.0f, 2000.0f },
        { 10000.0f, 0.0f, 24.0f, 260.0f, 10000.0f, 20500.0f },   // the second is limited
        { 1000.0f, 1.0f, 0.0f, 10.0f, 1000.0f, 1000.0f },         // a note below 20 Hz tracks as 260 Hz
        { 30.0f, 0.0f, -24.0f, 260.0f, 30.0f, 25.0f },
    };
    for (const auto& c : cases)
    {
        set (block, 0, c.cutoff);
        set (block, 2, c.track);
        set (block, 3, c.offset);
        block.start_note (c.note);
        const auto [cut1, cut2] = block.compute_cutoffs();
        EXPECT_NEAR (cut1, c.cut1, c.cut1 * 1.0e-4f) << c.cutoff << " " << c.note;
        EXPECT_NEAR (cut2, c.cut2, c.cut2 * 1.0e-4f) << c.cutoff << " " << c.offset;
    }
}

TEST_F (AudioBlocksTest, MultimodeModeChangeClearsTheStates)
{
    auto& block = fil_block<MmFilterBlock>();
    set (block, 1, 0.9f);
    set_choice (block, 0, 0);
    set_choice (block, 1, 0);
    block.start_note (260.0f);
    StereoBuffer b (32);
    for (int k = 0; k < 50; ++k)
    {
        fill (b, k * 32);
        block.process (b, 32);
    }
    // After 50 blocks of sine at resonance 0.9, switching to mode 3 and feeding silence must give
    // exact zeros, so no state from the earlier mode may carry over.
    set_choice (block, 0, 3);
    b.left.apply_gain (0.0f, 32);
    b.right.apply_gain (0.0f, 32);
    block.process (b, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (b.left.data[i], 0.0f) << i;
}

//==================================================================================================
TEST_F (AudioBlocksTest, CombTuningFollowsTheNoteWithinItsRange)
{
    auto& block = fil_block<CombFilterBlock>();
    struct Case { float pitch, note, hz; };
    // Fields are pitch in semitones, note and expected Hz. 12 on 220 gives 440, and -24 on 400
    // gives 100. 0 on a 10 Hz note gives 25, and 24 on 5000 gives 10000 rather than 20000: these
    // are the ends of the range.
    for (const auto& c : { Case { 0.0f, 10.0f, 25.0f }, Case { 24.0f, 5000.0f, 10000.0f }, Case { 12.0f, 220.0f, 440.0f },
                           Case { -24.0f, 400.0f, 100.0f } })
    {
        set (block, 1, c.pitch);
        EXPECT_NEAR (block.pitch_frequency (c.note), c.hz, c.hz * 1.0e-5f) << c.pitch << " " << c.note;
    }
}

TEST_F (AudioBlocksTest, CombAmountZeroPassesTheInputAndFullAmountOnlyTheComb)
{
    auto& block = fil_block<CombFilterBlock>();
    set (block, 2, 0.5f);
    for (int mode : { 0, 1 })
    {
        set_choice (block, 0, mode);
        // At amount 0, both modes 0 and 1 must pass the input bit for bit from the first block.
        set (block, 0, 0.0f);
        block.start_note (220.0f);
        StereoBuffer b (32), in (32);
        for (int k = 0; k < 20; ++k)
        {
            fill (b, k * 32);
            fill (in, k * 32);
            block.process (b, 32);
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (b.left.data[i], in.left.data[i]) << mode << " block " << k << " sample " << i;
        }
    }

    // At full amount the first period is silent: the comb outputs only the delayed signal.
    set_choice (block, 0, 0);
    set (block, 0, 1.0f);
    // The reset runs before the full-amount note so that only the newly delayed signal can reach
    // the output in the first period.
    block.reset();
    block.start_note (100.0f);
    StereoBuffer b (32);
    for (int k = 0; k < 13; ++k)   // 416 samples, less than the 441 of one period
    {
        fill (b, k * 32);
        block.process (b, 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (b.left.data[i], 0.0f) << k << " " << i;
    }
}

//==================================================================================================
TEST_F (AudioBlocksTest, EqWithFlatKnobsOnlyLowersTheLevel)
{
    auto& block = fil_block<EQBlock>();
    for (int i = 0; i < 3; ++i)
        set (block, i, 0.0f);
    block.start_note (260.0f);
    StereoBuffer b (32), in (32);
    for (int k = 0; k < 200; ++k)
    {
        fill (b, k * 32);
        fill (in, k * 32);
        block.process (b, 32);
        if (k <= 20)
            continue;
        for (int i = 0; i < 32; ++i)
            ASSERT_NEAR (b.left.data[i], 0.9f * in.left.data[i], 1.0e-5f) << k << " " << i;
    }
}

// Low at 1 is a +24 dB shelf below 200 Hz, High at -1 a -12 dB shelf above 2 kHz (both broad).
TEST_F (AudioBlocksTest, EqShelvesAndPeak)
{
    auto& block = fil_block<EQBlock>();
    // The flat EQ's 0.9 gain is about -0.915 dB. Subtracting it leaves only the shelf or peak.
    const double base = 20.0 * std::log10 (0.9);
    struct Case { float low, mid, high; double hz, lo_db, hi_db; };
    // Fields are the low, mid and high settings, then the test frequency and the allowed window in
    // dB. For example, the +24 dB low shelf must read 18 to 24.5 dB at 20 Hz and stay within ±1 dB
    // at 15 kHz.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0f, 20.0, 18.0, 24.5 },
        { 1.0f, 0.0f, 0.0f, 15000.0, -1.0, 1.0 },
        { 0.0f, 0.0f, -1.0f, 18000.0, -12.5, -8.0 },
        { 0.0f, 0.0f, -1.0f, 30.0, -1.0, 1.0 },
        { 0.0f, 1.0f, 0.0f, 500.0, 11.0, 12.5 },
        { 0.0f, -1.0f, 0.0f, 500.0, -12.5, -11.0 },
    };
    for (const auto& c : cases)
    {
        set (block, 0, c.low);
        set (block, 1, c.mid);
        set (block, 2, c.high);
        const double db = response_db (block, c.hz) - base;
        EXPECT_GE (db, c.lo_db) << c.low << c.mid << c.high << " at " << c.hz;
        EXPECT_LE (db, c.hi_db) << c.low << c.mid << c.high << " at " << c.hz;
    }
}

TEST_F (AudioBlocksTest, SmartEqAtZeroIsExactAndRumbleRemovesTheLowEnd)
{
    auto& block = fil_block<MagicEqBlock>();
    // With all five settings at 0, the output must equal the input exactly from the first block
    // on.
    for (int i = 0; i < 5; ++i)
        set (block, i, 0.0f);
    block.start_note (260.0f);
    StereoBuffer b (32), in (32);
    for (int k = 0; k < 50; ++k)
    {
        fill (b, k * 32);
        fill (in, k * 32);
        block.process (b, 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (b.left.data[i], in.left.data[i]) << k << " " << i;
    }

    // Two 2nd-order 40 Hz high-passes: 4th order, -48 dB at a quarter of the corner.
    set (block, 0, 1.0f);
    EXPECT_NEAR (response_db (block, 10.0), -48.0, 1.5);
    // 2 kHz is far above the 40 Hz corner, so the passband must lie within 0.1 dB of unity.
    EXPECT_NEAR (response_db (block, 2000.0), 0.0, 0.1);
}

//==================================================================================================
TEST_F (AudioBlocksTest, ShaperCases)
{
    auto& saturate = fil_block<SaturationBlock>();
    auto& gain = fil_block<GainBlock>();
    auto& drive = fil_block<AsymDriveBlock>();

    // Each case's setup writes its parameters and returns the block to drive, and check then sees
    // the last of 40 blocks. saturate and gain each serve several cases, so every setup writes all
    // its parameters again.
    struct Case
    {
        const char* name;
        std::function<VoiceBlock&()> setup;
        std::function<void (const StereoBuffer& in, const StereoBuffer& out)> check;
    };
    const Case cases[] = {
        { "saturation at wet 0 passes the dry signal",
          [&]() -> VoiceBlock&
          {
              set (saturate, 0, 80.0f);
              set (saturate, 1, 0.0f);
              set (saturate, 2, 30.0f);
              set_choice (saturate, 0, 4);
              return saturate;
          },
          [] (const StereoBuffer& in, const StereoBuffer& out)
          {
              for (int i = 0; i < 32; ++i)
                  ASSERT_EQ (out.left.data[i], in.left.data[i]) << i;
          } },
        { "saturation maps 1 to 1 at any drive",
          [&]() -> VoiceBlock&
          {
              set (saturate, 0, 37.0f);
              set (saturate, 1, 1.0f);
              set (saturate, 2, 0.0f);
              set_choice (saturate, 0, 2);
              return saturate;
          },
          [] (const StereoBuffer& in, const StereoBuffer& out)
          {
              // Sample 0 of the last block is the 1.0 set by the driving loop, and the curve must
              // map it to 1.
              EXPECT_EQ (in.left.data[0], 1.0f);
              EXPECT_NEAR (out.left.data[0], 1.0f, 1.0e-6f);
              EXPECT_GT (std::abs (out.left.data[1]), std::abs (in.left.data[1]));   // small values are lifted
          } },
        { "gain at -100 dB is silence",
          [&]() -> VoiceBlock&
          {
              // -100 dB with centre pan and full width must give exact silence.
              set (gain, 0, -100.0f);
              set (gain, 1, 0.0f);
              set (gain, 2, 1.0f);
              return gain;
          },
          [] (const StereoBuffer&, const StereoBuffer& out)
          {
              for (int i = 0; i < 32; ++i)
                  ASSERT_EQ (out.left.data[i] + out.right.data[i], 0.0f) << i;
          } },
        { "pan fully right silences the left and leaves the right",
          [&]() -> VoiceBlock&
          {
              set (gain, 0, 0.0f);
              set (gain, 1, 1.0f);
              set (gain, 2, 1.0f);
              return gain;
          },
          [] (const StereoBuffer& in, const StereoBuffer& out)
          {
              for (int i = 0; i < 32; ++i)
              {
                  ASSERT_EQ (out.left.data[i], 0.0f) << i;
                  ASSERT_NEAR (out.right.data[i], in.right.data[i], 1.0e-6f) << i;
              }
          } },
        { "width 0 is mono",
          [&]() -> VoiceBlock&
          {
              set (gain, 0, 0.0f);
              set (gain, 1, 0.0f);
              set (gain, 2, 0.0f);
              return gain;
          },
          [] (const StereoBuffer& in, const StereoBuffer& out)
          {
              for (int i = 0; i < 32; ++i)
              {
                  ASSERT_EQ (out.left.data[i], out.right.data[i]) << i;
                  // With width 0, each output equals left plus right within 1e-6, so the mono sum
                  // carries no factor of 0.5.
                  ASSERT_NEAR (out.left.data[i], in.left.data[i] + in.right.data[i], 1.0e-6f) << i;
              }
          } },
        { "asym drive at 0.1 halves small signals before the clipping high-pass",
          [&]() -> VoiceBlock&
          {
              set (drive, 0, 0.1f);
              set (drive, 1, 0.0f);
              return drive;
          },
          [] (const StereoBuffer& in, const StereoBuffer& out)
          {
              // tanh_pade (0.1) is close to 0.1, so half is about 0.5, which matches the case's
              // name.
              const float half = 0.1f / (tanh_pade (0.1f) + 0.1f);
              // Sample 0 is skipped because it holds the 1.0 spike rather than the sine.
              for (int i = 1; i < 32; ++i)
                  ASSERT_NEAR (out.left.data[i], parabolic_clip (half * in.left.data[i]), 0.01f) << i;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& block = c.setup();
        block.start_note (260.0f);
        StereoBuffer in (32), out (32);
        // Settled parameters, then one block measured; a low sine so the 10 Hz high-pass barely acts.
        for (int k = 0; k < 40; ++k)
        {
            for (int i = 0; i < 32; ++i)
            {
                // Sample 0 of the 40th block is 1.0, for the cases that probe full scale.
                // Elsewhere the left is a 0.2 sine at 0.05 rad per sample, about 351 Hz, and the
                // right is a 0.15 cosine at 0.03 rad, about 211 Hz.
                in.left.data[i] = i == 0 && k == 39 ? 1.0f : 0.2f * (float) std::sin (0.05 * (k * 32 + i));
                in.right.data[i] = 0.15f * (float) std::cos (0.03 * (k * 32 + i));
            }
            // process works in place on out, so the input is copied in first and in stays
            // untouched for check.
            out.left.copy_from (in.left, 32);
            out.right.copy_from (in.right, 32);
            block.process (out, 32);
        }
        c.check (in, out);
    }
}

//==================================================================================================
// SOFT is s(k x) / s(k) with s(v) = sin (2.3561945 v), flat from |v| = 2/3 on, and k = 0.7 x
// Drive: odd, so silence stays silence at every drive.
TEST_F (AudioBlocksTest, SoftSaturationIsTheNormalisedSineCurve)
{
    auto& saturate = fil_block<SaturationBlock>();
    // s is clamped to ±1 from |v| = 2/3 on, where 2.3561945 × 2/3 is about 1.5708. The sine
    // reaches its peak exactly there, so the curve joins the flat part without a jump.
    const auto s = [] (double v) { return std::abs (v) >= 2.0 / 3.0 ? (v > 0.0 ? 1.0 : -1.0) : std::sin (2.3561945 * v); };
    const float inputs[] = { 0.0f, 0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f, 0.9f, -0.9f, 0.01f, -0.01f, 1.5f, -1.5f };
    for (float drive : { 0.1f, 0.5f, 1.0f, 10.0f, 100.0f })
    {
        set (saturate, 0, drive);
        set (saturate, 1, 1.0f);
        set (saturate, 2, 0.0f);
        set_choice (saturate, 0, 2);
        saturate.start_note (260.0f);
        StereoBuffer b (32);
        // Until the drive and wet smoothers have settled.
        for (int k = 0; k < 100; ++k)
        {
            for (int i = 0; i < 32; ++i)
                b.left.data[i] = b.right.data[i] = inputs[i % std::size (inputs)];
            saturate.process (b, 32);
        }
        // At drive 10, k = 7, so inputs above 2/21 (about 0.095) in magnitude map to ±1. For
        // example, 0.25 gives s (1.75) / s (7) = 1.
        const double k = 0.7 * drive;
        for (int i = 0; i < (int) std::size (inputs); ++i)
        {
            const double x = inputs[i];
            EXPECT_NEAR (b.left.data[i], s (k * x) / s (k), 1.0e-4) << "drive " << drive << ", input " << x;
        }
        // Input 0 must give exactly 0, not just within 1e-4.
        EXPECT_EQ (b.left.data[0], 0.0f) << "drive " << drive;
    }
}

//==================================================================================================
// Every block made to sound runs without allocating, and loud noise leaves it finite.
TEST_F (AudioBlocksTest, EveryFilterAndShaperBlockIsRealtimeSafe)
{
    // Matched against each block's type_id. Blocks of other types in either chain are skipped.
    const juce::StringArray sounding { "AnalogFil", "MultiFil", "CombFil", "EQBlock", "MagicEq",
                                       "AsymDrive", "CrushBlock", "Saturate", "GainBlock", "ResoBlock" };
    // A fixed seed keeps the noise the same on every run.
    juce::Random random (5);
    int seen = 0;
    for (auto* chain : { &fil, &fx })
        for (auto& block : *chain)
        {
            if (! sounding.contains (block->type_id))
                continue;
            ++seen;
            SCOPED_TRACE (block->block_prefix);
            StereoBuffer b (32);
            bool finite = true;
            {
                test::RealtimeGuard guard;
                // reset and start_note also run inside the guard, so they are held to the same
                // rule as process.
                block->reset();
                block->start_note (330.0f);
                for (int k = 0; k < 300; ++k)
                {
                    for (int i = 0; i < 32; ++i)
                    {
                        // The left is uniform noise within ±20, and the right a ±20 square that
                        // flips each block, far beyond full scale.
                        b.left.data[i] = 40.0f * (random.nextFloat() - 0.5f);
                        b.right.data[i] = k % 2 == 0 ? 20.0f : -20.0f;
                    }
                    // The note pitch rises 1 Hz per block, so pitch changes also happen under the
                    // guard.
                    block->set_note_pitch (330.0f + (float) k);
                    block->process (b, 32);
                    for (int i = 0; i < 32; ++i)
                        finite = finite && std::isfinite (b.left.data[i]) && std::isfinite (b.right.data[i]);
                }
            }
            EXPECT_TRUE (finite);
        }
    // The list has 10 names, so chains holding fewer matching blocks than that fail here.
    EXPECT_GE (seen, 10);
}
}

namespace vexa
{
//==================================================================================================
// After a reset the diffusor is dry while its stages fill (50 ms), then fades in over 0.2 s; with
// Wet 0 it gives back its input exactly once the fade is over.
TEST_F (AudioBlocksTest, DiffusorIsDryWhileFillingThenFadesIn)
{
    auto& block = *first_of<DiffusorBlock> (fx);
    // Parameter 0 is Wet, set to full here and to 0 further down.
    set (block, 0, 1.0f);
    block.reset();

    // 0.05 s at 44100 Hz is 2205 samples.
    const int warm_up = (int) (0.05 * rate);
    StereoBuffer b (32), in (32);
    int first_wet_sample = -1;
    float change_at_fade_start = 0.0f, change_at_fade_end = 0.0f;
    for (int start = 0; start < (int) (0.5 * rate); start += 32)
    {
        fill (b, start);
        fill (in, start);
        block.process (b, 32);
        for (int i = 0; i < 32; ++i)
        {
            const float change = std::abs (b.left.data[i] - in.left.data[i]);
            if (first_wet_sample < 0 && change != 0.0f)
                first_wet_sample = start + i;
            // Changes before sample 2205 + 2000 count as the fade's start, and those after 2205 +
            // 8820 as its end. The end must show more than four times the change.
            if (start + i < warm_up + 2000)
                change_at_fade_start = std::max (change_at_fade_start, change);
            else if (start + i > warm_up + (int) (0.2 * rate))
                change_at_fade_end = std::max (change_at_fade_end, change);
        }
    }
    // Dry up to the first sub-block after the 50 ms (the count-down goes by whole sub-blocks).
    EXPECT_GE (first_wet_sample, warm_up);
    EXPECT_LT (first_wet_sample, warm_up + 64);
    EXPECT_GT (change_at_fade_end, 4.0f * change_at_fade_start);

    // With Wet back at 0, 0.1 s (4410 samples) runs first, and then one block must equal its input
    // exactly.
    set (block, 0, 0.0f);
    for (int start = 0; start < (int) (0.1 * rate); start += 32)
    {
        fill (b, start);
        block.process (b, 32);
    }
    // fill restarts at sample 0 here. Only equality with in, filled the same way, is checked.
    fill (b, 0);
    fill (in, 0);
    block.process (b, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (b.left.data[i], in.left.data[i]) << i;
}

// Wet 0 gives the input exactly; the mid dial fully down-compresses a loud sine once Wet is up.
TEST_F (AudioBlocksTest, MultibandCompressorWetMixesTheCompressedSignal)
{
    auto& block = *first_of<MultiBandCompressorBlock> (fx);
    set (block, 1, 1.0f);
    // Parameter 3 is Wet, off for the first 0.2 s, during which the right channel must pass
    // unchanged.
    set (block, 3, 0.0f);
    block.reset();
    StereoBuffer b (32), in (32);
    for (int start = 0; start < (int) (0.2 * rate); start += 32)
    {
        fill (b, start);
        fill (in, start);
        block.process (b, 32);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (b.right.data[i], in.right.data[i]) << start + i;
    }

    set (block, 3, 1.0f);
    float change = 0.0f;
    for (int start = 0; start < (int) (0.5 * rate); start += 32)
    {
        fill (b, start);
        fill (in, start);
        block.process (b, 32);
        for (int i = 0; i < 32; ++i)
            change = std::max (change, std::abs (b.left.data[i] - in.left.data[i]));
    }
    EXPECT_GT (change, 0.05f);
    // The mid dial, parameter 1, is set to 1 above and must reach the compressor exactly.
    EXPECT_EQ (block.compressor.mid_amount, 1.0f);
}

// Mode and Wet reach the chorus; a note start clears its lines at once, so a voice's chorus starts
// every note from silence.
TEST_F (AudioBlocksTest, Juno60ChorusTakesModeAndWetAndNoteStartClearsIt)
{
    auto& block = *first_of<Juno60ChorusBlock> (fil);
    set_choice (block, 0, 2);
    set (block, 0, 1.0f);
    StereoBuffer b (32);
    // 100 blocks (3200 samples) let the Wet value settle, and the check below requires its current
    // value to be exactly 1.
    for (int start = 0; start < 3200; start += 32)
    {
        fill (b, start);
        block.process (b, 32);
    }
    EXPECT_EQ (block.chorus.mode, 2);
    EXPECT_EQ (block.chorus.mix.get_current(), 1.0f);

    // Silence right after a note start must come out exactly zero, so nothing from the earlier
    // sine may remain in the lines.
    block.start_note (220.0f);
    for (auto* s : { &b.left, &b.right })
        for (int i = 0; i < 32; ++i)
            s->data[i] = 0.0f;
    block.process (b, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (b.left.data[i], 0.0f) << i;
}
}

namespace vexa
{
//==================================================================================================
namespace reso_test
{
    // Parameter indices of ResoBlock used by the tests below.
    constexpr int reso = 0, inharm = 1, track = 2, pitch = 3, amount = 4;
}

TEST_F (AudioBlocksTest, ResoTuningFollowsTrackAndPitchInWholeSemitones)
{
    auto& block = fil_block<ResoBlock>();
    struct Case { float track, pitch, note, expected; };
    // Fields are track, pitch in semitones, note and expected Hz. Track 0 ignores the note and
    // gives 260. Track -1 on 520, an octave above 260, gives an octave below, 130. Pitch 12.4 acts
    // as 12 and -0.5 as -1 semitone.
    const Case cases[] = {
        { 1.0f, 0.0f, 220.0f, 220.0f },
        { 0.0f, 0.0f, 220.0f, 260.0f },
        { -1.0f, 0.0f, 520.0f, 130.0f },
        { 1.0f, 12.4f, 220.0f, 440.0f },
        { 1.0f, -0.5f, 220.0f, 220.0f * std::exp2 (-1.0f / 12.0f) },
    };
    for (const auto& c : cases)
    {
        set (block, reso_test::track, c.track);
        set (block, reso_test::pitch, c.pitch);
        EXPECT_NEAR (block.fundamental_for (c.note), c.expected, c.expected * 1e-5f) << c.track << " " << c.pitch;
    }
}

// Amt 0 passes the input as it is; Amt 1 gives the bank alone, ringing at the note with Track 1.
TEST_F (AudioBlocksTest, ResoRingsAtTheNoteAndAmtMixesItWithTheInput)
{
    auto& block = fil_block<ResoBlock>();
    set (block, reso_test::track, 1.0f);
    StereoBuffer b (32);

    set (block, reso_test::amount, 0.0f);
    block.start_note (220.0f);
    fill (b, 0);
    StereoBuffer in (32);
    fill (in, 0);
    block.process (b, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (b.left.data[i], in.left.data[i]) << i;

    // Reso 0 (Q 201): the fundamental's mode has rung out within the window.
    set (block, reso_test::amount, 1.0f);
    set (block, reso_test::reso, 0.0f);
    block.start_note (220.0f);
    constexpr int order = 16;
    // 2 << 16 is 131072 zeros, twice the 65536 samples run, since
    // performFrequencyOnlyForwardTransform needs a buffer twice the FFT size.
    std::vector<float> y (2u << order, 0.0f);
    for (int start = 0; start < (1 << order); start += 32)
    {
        for (int i = 0; i < 32; ++i)
            b.left.data[i] = b.right.data[i] = start + i == 0 ? 0.05f : 0.0f;
        block.process (b, 32);
        std::copy (b.left.data, b.left.data + 32, y.begin() + start);
    }
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (y.data(), true);
    // 44100 / 65536 is about 0.673 Hz per bin.
    const double bin_hz = rate / (1 << order);
    const auto peak_near = [&] (double hz)
    {
        // Searches ±5 % around hz for the largest bin. At 220 Hz that covers bins 310 to 343.
        int best = (int) (hz * 0.95 / bin_hz);
        for (int k = best; k <= (int) (hz * 1.05 / bin_hz); ++k)
            if (y[(size_t) k] > y[(size_t) best])
                best = k;
        return best;
    };
    for (double hz : { 220.0, 440.0, 660.0 })
    {
        EXPECT_NEAR (peak_near (hz) * bin_hz, hz, hz * 0.01);
        // Between two overtones nothing rings.
        EXPECT_LT (y[(size_t) ((hz + 110.0) / bin_hz)], 0.05f * y[(size_t) peak_near (hz)]) << hz;
    }
}

// A resonator of voice 1's filter chain bound to a strip of the state, so its properties are
// stored with undo and their changes reach it; sounds are written to a folder of their own.
class ResoBindingTest : public AudioBlocksTest
{
protected:
    ResoBindingTest()
    {
        // A chain of its own on voice 1, apart from the fixture's chains.
        chain = build (*defs.fil_chain, voice_list[1]);
        block = first_of<ResoBlock> (chain);
        // Both coefficient properties start void, so the block begins on its default banks.
        for (const auto* side : { "_coeffs_L", "_coeffs_R" })
            strip.strip_tree.setProperty (block->block_prefix + side, juce::var(), nullptr);
        model.state->add_part (&strip);
        block->set_bc_and_bss (nullptr, &strip);
        block->_init();
        folder.createDirectory();
    }
    ~ResoBindingTest() override { folder.deleteRecursively(); }

    std::vector<std::shared_ptr<VoiceBlock>> chain;
    ResoBlock* block = nullptr;
    BlockStripState strip { juce::Identifier ("fil"), std::make_shared<LockWithCounter>(), model.undo_manager, &model };
    // getNonexistentChildFile picks an unused "reso" name under the home folder, and the
    // destructor deletes that folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("reso", "");
};

// A trained fingerprint is one undo step; undoing it brings back the default banks.
TEST_F (ResoBindingTest, TrainingIsOneUndoStepAndReloadsTheBanks)
{
    EXPECT_EQ (block->bank_left.get_latest()->name, "OVERTONES");
    const auto file = folder.getChildFile ("Glass.wav");
    ASSERT_TRUE (test::write_wav (file, { test::bell_sound (700.0, 44100.0, 1.0) }, 44100.0));

    // Clearing the history lets the two undos below lead exactly back to the state before
    // training.
    model.undo_manager->clearUndoHistory();
    block->set_fingerprint_from_file (file.getFullPathName());
    EXPECT_EQ (model.undo_manager->getUndoDescription(), "Change reso-fingerprint for " + block->block_name);
    EXPECT_EQ (block->bank_left.get_latest()->name, "Glass");
    EXPECT_EQ (block->bank_right.get_latest()->name, "Glass");
    EXPECT_EQ (ModalBank::from_var (block->get_property ("coeffs_L"))->name, "Glass");

    block->set_default_fingerprint();
    EXPECT_EQ (model.undo_manager->getUndoDescription(), "Change reso-fingerprint to default " + block->block_name);
    EXPECT_EQ (block->bank_left.get_latest()->name, "OVERTONES");

    // The first undo reverts set_default_fingerprint, and the second reverts the training. After
    // that, coeffs_L is void again and nothing is left to undo.
    ASSERT_TRUE (model.undo_manager->undo());
    EXPECT_EQ (block->bank_left.get_latest()->name, "Glass");
    ASSERT_TRUE (model.undo_manager->undo());
    EXPECT_TRUE (block->get_property ("coeffs_L").isVoid());
    EXPECT_EQ (block->bank_left.get_latest()->name, "OVERTONES");
    EXPECT_EQ (block->bank_right.get_latest()->name, "OVERTONES");
    EXPECT_FALSE (model.undo_manager->canUndo());
}

// The source menu lists the shared "SAMPLES" folder's audio files; stepping walks through its
// ".wav" files from the one the bank came from, wrapping at both ends.
TEST_F (ResoBindingTest, SourceMenuListsTheSamplesAndSteppingWraps)
{
    // samples_folder is shared rather than the fixture's folder, so the test deletes it itself at
    // the end.
    const auto samples = ResoBlock::samples_folder();
    ASSERT_TRUE (samples.createDirectory());
    for (const auto* name : { "Alpha", "Beta" })
        ASSERT_TRUE (test::write_wav (samples.getChildFile (juce::String (name) + ".wav"), { test::bell_sound (600.0, 44100.0, 0.5) }, 44100.0));
    // A file that is not audio and must not appear in the menu.
    samples.getChildFile ("readme.txt").replaceWithText ("not audio");

    juce::StringArray items;
    const auto menu = block->get_popup_menu_for_srcs();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    // Sample names appear in upper case without their extension, after DEFAULT and CHOOSE WAV,
    // with separators between the groups.
    EXPECT_EQ (items, juce::StringArray ({ "DEFAULT", "-", "CHOOSE WAV ...", "-", "ALPHA", "BETA" }));

    block->step_fingerprint (false);
    EXPECT_EQ (block->bank_left.get_latest()->name, "OVERTONES") << "the default bank has no file";

    block->set_fingerprint_from_file (samples.getChildFile ("Alpha.wav").getFullPathName());
    struct Step { bool previous; const char* name; };
    // From Alpha, stepping forward gives Beta, forward again wraps to Alpha, and back wraps to
    // Beta.
    const Step steps[] = { { false, "Beta" }, { false, "Alpha" }, { true, "Beta" } };
    for (const auto& step : steps)
    {
        block->step_fingerprint (step.previous);
        EXPECT_EQ (block->bank_left.get_latest()->name, step.name);
    }
    samples.deleteRecursively();
}
}
