/*
 * Exercises the modulation-chain blocks (soft, jitter, note-random, visualiser, amount, curve and
 * phase offset) and the per-voice state of filter-chain blocks. Chains come from the rig's
 * definitions through build. _init sizes each modulation block to 25 slots: slot v for voice v,
 * and slot 24 for evaluations with no voice. prepare recomputes the rate-dependent fields of every
 * slot. The per-voice calls run in the order mod_note_start, mod_pre, transform_mod_value.
 * Filter-chain tests build two per-voice copies and check that writes to one never appear in the
 * other. They also check that the analog filter creates its models only at _init, and that the
 * multimode filter reapplies its type only when the type changed.
 */
#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "params/IModSys.h"
#include "params/PluginParam.h"
#include "synth/MonoNoteStack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
using test::first_of;
using ModChainBlocksTest = test::CatalogueRig;
}

TEST_F (ModChainBlocksTest, PerVoiceEntriesAfterInitialisation)
{
    // The same checks run on an LFO chain and an exp chain.
    for (auto* def : { defs.lfo_chains[0].get(), defs.get_exp_chain (2).get() })
    {
        SCOPED_TRACE (def->id_prefix);
        const auto mod = build (*def, nullptr);
        auto* soft = first_of<ModSysSoftBlock> (mod);
        auto* jit = first_of<ModSysJitBlock> (mod);
        auto* rnd = first_of<ModSysRndTrigBlock> (mod);
        auto* vis = first_of<ModSysVisBlock> (mod);
        ASSERT_TRUE (soft && jit && rnd && vis);

        // Nothing per voice before initialisation.
        EXPECT_TRUE (soft->slots.empty());
        EXPECT_TRUE (jit->slots.empty());
        EXPECT_TRUE (rnd->values.isEmpty());
        EXPECT_EQ (vis->values, nullptr);
        EXPECT_EQ (rnd->last_random, 0.0f);
        EXPECT_EQ (rnd->indicator_counter.load(), 0);

        // Each block allocates its own per-voice storage on _init.
        for (VoiceBlock* b : std::initializer_list<VoiceBlock*> { soft, jit, rnd, vis })
            b->_init();

        ASSERT_EQ (soft->slots.size(), 25u);
        ASSERT_EQ (jit->slots.size(), 25u);
        ASSERT_EQ (rnd->values.size(), 25);
        ASSERT_NE (vis->values, nullptr);
        for (int v = 0; v < 25; ++v)
        {
            const auto& s = soft->slots[(size_t) v];
            EXPECT_EQ (s.sample_rate, 44100.0);
            // The coefficient is exp(-2π·1000 / rate / ms), with 1 ms for rise and 100 ms for
            // fall. At 44100 Hz that gives about 0.867 and 0.9986.
            EXPECT_FLOAT_EQ (s.rise_coef, (float) std::exp (-6283.185307179586 / 44100.0 / 1.0));
            EXPECT_FLOAT_EQ (s.fall_coef, (float) std::exp (-6283.185307179586 / 44100.0 / 100.0));
            EXPECT_EQ (s.last_rise_param, -1.0f);
            EXPECT_TRUE (s.needs_reset);
            // Jitter slots read -1 for period and sample rate until prepare runs.
            EXPECT_EQ (jit->slots[(size_t) v].period, -1);
            EXPECT_EQ (jit->slots[(size_t) v].sample_rate, -1.0);
            // At init, one draw in [0, 1) fills every slot.
            EXPECT_EQ (rnd->values[v], rnd->values[0]);
            EXPECT_EQ ((*vis->values)[(size_t) v].load(), 0.0f);
        }
        EXPECT_GE (rnd->values[0], 0.0f);
        EXPECT_LT (rnd->values[0], 1.0f);
    }

    // A voice writes its own entry; evaluations without a voice use the last one.
    EXPECT_EQ (mod_slot_of (nullptr), 24);
    // Voice index v maps directly to slot v.
    for (int v : { 0, 5, 23 })
        EXPECT_EQ (mod_slot_of (voice_list[v]), v);
}

TEST_F (ModChainBlocksTest, SlotsFollowThePreparedRate)
{
    const auto mod = build (*defs.get_exp_chain (1), nullptr);
    auto* soft = first_of<ModSysSoftBlock> (mod);
    soft->_init();
    // 0.0005 ms is half a microsecond, below the threshold at which a time counts as zero.
    soft->slots[3].rise_ms = 0.0005f;
    soft->slots[3].state = 0.7f;
    soft->prepare (48000.0);
    for (const auto& s : soft->slots)
    {
        EXPECT_EQ (s.sample_rate, 48000.0);
        // prepare also clears state, dropping the 0.7 written above.
        EXPECT_EQ (s.state, 0.0f);
        // k is -2π·1000 / rate, shared by every slot. A coefficient divides it by its time in
        // milliseconds before the exponential.
        EXPECT_DOUBLE_EQ (s.k, -6283.185307179586 / 48000.0);
    }
    // Times below a microsecond follow at once.
    EXPECT_EQ (soft->slots[3].rise_coef, 0.0f);
    EXPECT_GT (soft->slots[4].rise_coef, 0.0f);

    auto* jit = first_of<ModSysJitBlock> (mod);
    jit->_init();
    jit->slots[7].rate_hz = 5.0f;
    jit->prepare (48000.0);
    // 48000 samples / 5 Hz = 9600 samples between draws.
    EXPECT_EQ (jit->slots[7].period, 9600);
    // A slot with no rate set keeps period -1 even after prepare.
    EXPECT_EQ (jit->slots[6].period, -1);
    EXPECT_EQ (jit->slots[24].sample_rate, 48000.0);
}

TEST_F (ModChainBlocksTest, FlagsAndSourceAsMade)
{
    const auto mod = build (*defs.lfo_chains[1], nullptr);
    // The phase offset is made with no LFO source and sort order -10, and every modulation block
    // starts unipolar.
    EXPECT_EQ (first_of<PhaserOffsetBlock> (mod)->lfo_source, nullptr);
    EXPECT_EQ (first_of<PhaserOffsetBlock> (mod)->sort_order, -10);
    EXPECT_FALSE (first_of<ModSysAmtBlock> (mod)->bipolar);
    EXPECT_FALSE (first_of<ModSysCurveBlock> (mod)->bipolar);
    EXPECT_FALSE (first_of<ModSysJitBlock> (mod)->bipolar);
    EXPECT_FALSE (first_of<ModSysRndTrigBlock> (mod)->bipolar);
    auto* vis = first_of<ModSysVisBlock> (mod);
    EXPECT_FALSE (vis->bipolar.load());
    // set_mod_flag writes the visualiser's atomic bipolar flag.
    vis->set_mod_flag (true);
    EXPECT_TRUE (vis->bipolar.load());
}

// The oscillator and filter chains exist once per voice: no record is shared between the copies.
TEST_F (ModChainBlocksTest, VoicesKeepTheirOwnFilterAndCompressorState)
{
    // Two copies of the filter chain, built for voices 0 and 1.
    const auto a = build (*defs.fil_chain, voice_list[0]);
    const auto b = build (*defs.fil_chain, voice_list[1]);
    for (const auto* chain : { &a, &b })
        for (auto& block : *chain)
            block->_init();

    auto* analog_a = first_of<AnalogFilterBlock> (a);
    auto* analog_b = first_of<AnalogFilterBlock> (b);
    // Distinct model objects, so the writes below can only reach copy a.
    EXPECT_NE (analog_a->diode_left, analog_b->diode_left);
    analog_a->note_frequency = 440.0f;
    analog_a->ladder_left->k = 0.5;
    analog_a->host_left.warmup_left = 12;
    // Copy b still shows its made values: note_frequency -1, ladder k 0 and warmup -1.
    EXPECT_EQ (analog_b->note_frequency, -1.0f);
    EXPECT_EQ (analog_b->ladder_left->k, 0.0);
    EXPECT_EQ (analog_b->host_left.warmup_left, -1);

    auto* mm_a = first_of<MmFilterBlock> (a);
    auto* mm_b = first_of<MmFilterBlock> (b);
    mm_a->first_left.set_cutoff (900.0f);
    mm_a->input_copy.left.data[0] = 1.0f;
    // Copy b keeps its made cutoff of 200 and a zeroed input copy.
    EXPECT_EQ (mm_b->first_left.cutoff, 200.0f);
    EXPECT_EQ (mm_b->input_copy.left.data[0], 0.0f);

    auto* ott_a = first_of<MultiBandCompressorBlock> (a);
    auto* ott_b = first_of<MultiBandCompressorBlock> (b);
    ott_a->compressor.low_band.envelope_db = -12.0f;
    ott_a->compressor.use_low = true;
    EXPECT_EQ (ott_b->compressor.low_band.envelope_db, 0.0f);
    EXPECT_FALSE (ott_b->compressor.use_low);
}

TEST_F (ModChainBlocksTest, AnalogFilterMakesItsModelsAtInitialisation)
{
    const auto fil = build (*defs.fil_chain, voice_list[4]);
    auto* analog = first_of<AnalogFilterBlock> (fil);
    // Models stay null until _init creates them.
    EXPECT_EQ (analog->oberheim_left, nullptr);
    EXPECT_EQ (analog->korg_right, nullptr);
    for (const auto* host : { &analog->host_left, &analog->host_right })
    {
        EXPECT_EQ (host->current, 0);
        EXPECT_EQ (host->target, 0);
        EXPECT_EQ (host->warmup_length, 0);
        EXPECT_EQ (host->warmup_left, -1);
        EXPECT_EQ (host->fade.sample_rate, -1.0);
        EXPECT_EQ (host->scratch.size, 32);
    }

    analog->_init();
    // All twelve models (six kinds times left and right) must be non-null and pairwise distinct.
    const std::vector<const void*> models { analog->oberheim_left.get(), analog->oberheim_right.get(),
                                            analog->ladder_left.get(),   analog->ladder_right.get(),
                                            analog->steiner_left.get(),  analog->steiner_right.get(),
                                            analog->steiner24_left.get(), analog->steiner24_right.get(),
                                            analog->diode_left.get(),    analog->diode_right.get(),
                                            analog->korg_left.get(),     analog->korg_right.get() };
    for (size_t i = 0; i < models.size(); ++i)
    {
        EXPECT_NE (models[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE (models[i], models[j]) << i << " " << j;
    }
    for (const auto* host : { &analog->host_left, &analog->host_right })
    {
        // _init sets a 5000-sample warmup, a 0.02 s fade ramp, and a snap on the next fade.
        EXPECT_EQ (host->warmup_length, 5000);
        EXPECT_EQ (host->fade.ramp_seconds, 0.02f);
        EXPECT_TRUE (host->fade.snap_next);
    }
}

TEST_F (ModChainBlocksTest, MultimodeFilterAppliesItsTypeOnlyWhenItChanged)
{
    const auto fil = build (*defs.fil_chain, voice_list[0]);
    auto* mm = first_of<MmFilterBlock> (fil);
    // Two stages per channel, and all four must follow the chosen type.
    auto filters = { &mm->first_left, &mm->first_right, &mm->second_left, &mm->second_right };

    // The first type applies too: its mix is loaded although the made mode is already 0.
    mm->_init();
    EXPECT_EQ (mm->last_filter_type, 0);
    for (auto* f : filters)
        EXPECT_FLOAT_EQ (f->mix[2], 1.2f);

    // The same choice again is not re-applied: the stages keep their state.
    mm->first_left.y[1] = 0.25f;
    mm->_init();
    EXPECT_EQ (mm->first_left.y[1], 0.25f);

    // "HP 24" is the fourth entry of the choice and filter mode 4.
    mm->get_extra_param (0)->set_value (3.0f);
    mm->_init();
    EXPECT_EQ (mm->last_filter_type, 3);
    for (auto* f : filters)
    {
        EXPECT_EQ (f->mode, 4);
        // Applying a new type resets stage history, which clears the 0.25 written earlier.
        EXPECT_EQ (f->y[1], 0.0f);
    }
}
}

namespace vexa
{
TEST_F (ModChainBlocksTest, ValueTransformsOfTheBlocks)
{
    const auto mod = build (*defs.lfo_chains[2], nullptr);
    for (auto& b : mod)
        b->_init();
    auto* amt = first_of<ModSysAmtBlock> (mod);
    auto* curve = first_of<ModSysCurveBlock> (mod);
    auto* soft = first_of<ModSysSoftBlock> (mod);
    auto* jit = first_of<ModSysJitBlock> (mod);
    auto* rnd = first_of<ModSysRndTrigBlock> (mod);
    auto* vis = first_of<ModSysVisBlock> (mod);
    auto* offset = first_of<PhaserOffsetBlock> (mod);

    struct Case
    {
        const char* label;
        VoiceBlock* block;
        float param0, param1;
        bool bipolar;
        float in, expected;
    };
    // Worked values: amount 2 turns unipolar 0.7 into 1.4, which clamps at 1. Bipolar values clamp
    // at ±0.5, so 0.8 becomes 0.5. Curve 1 takes the square root (0.25 to 0.5) and curve -1
    // squares (0.5 to 0.25). In bipolar mode the curve works on the magnitude over 0.5 and keeps
    // the sign: -0.25 becomes -sqrt(0.5) / 2.
    const Case cases[] = {
        { "amount 2 on unipolar 0.7 clamps at 1", amt, 2.0f, 0.0f, false, 0.7f, 1.0f },
        { "amount 2 on bipolar 0.4 clamps at 0.5", amt, 2.0f, 0.0f, true, 0.4f, 0.5f },
        { "amount 0.5 on bipolar -0.4", amt, 0.5f, 0.0f, true, -0.4f, -0.2f },
        { "curve 0 is the identity", curve, 0.0f, 0.0f, false, 0.3f, 0.3f },
        { "curve 1 bends 0.25 up to 0.5", curve, 1.0f, 0.0f, false, 0.25f, 0.5f },
        { "curve 1 on bipolar -0.25", curve, 1.0f, 0.0f, true, -0.25f, -std::sqrt (0.5f) / 2.0f },
        { "curve -1 bends down", curve, -1.0f, 0.0f, false, 0.5f, 0.25f },
        { "soft without times is the identity", soft, 0.0f, 0.0f, false, 0.8f, 0.8f },
        { "note-random at amount 0 is the identity", rnd, 0.0f, 0.0f, true, -0.3f, -0.3f },
        { "the visualiser passes its value", vis, 0.0f, 0.0f, false, 0.42f, 0.42f },
        { "the phase offset passes its value", offset, 0.7f, 0.0f, false, 0.42f, 0.42f },
    };
    for (const auto& c : cases)
    {
        // Parameters are set only up to num_params, because blocks such as the visualiser have
        // fewer than two.
        c.block->set_mod_flag (c.bipolar);
        if (c.block->num_params > 0)
            c.block->param (0)->set_value (c.param0);
        if (c.block->num_params > 1)
            c.block->param (1)->set_value (c.param1);
        // Each case is evaluated both without a voice and for voice 3, and must agree in both.
        for (auto* voice : { (Voice*) nullptr, voice_list[3] })
            EXPECT_NEAR (c.block->transform_mod_value (voice, c.in), c.expected, 1e-4f) << c.label;
    }
    // The visualiser stored its input both in voice 3's slot and in slot 24, the one used without
    // a voice.
    EXPECT_EQ ((*vis->values)[3].load(), 0.42f);
    EXPECT_EQ ((*vis->values)[24].load(), 0.42f);

    // Jitter at rate 0 holds the draw of the note start, however long the note runs.
    jit->prepare (48000.0);
    jit->set_mod_flag (false);
    jit->param (0)->set_value (0.25f);
    jit->param (1)->set_value (0.0f);
    auto* v = voice_list[5];
    jit->mod_note_start (v);
    // The value drawn at note start, kept in voice 5's slot.
    const float held = jit->slots[5].value;
    for (int block = 0; block < 100; ++block)
    {
        jit->mod_pre (v, 32);
        // Over 100 blocks of 32 samples the output never moves from the held draw.
        ASSERT_FLOAT_EQ (jit->transform_mod_value (v, 0.5f), 0.5f + (held - 0.5f) * 0.5f) << block;
    }
    // At 50 Hz it draws anew every 960 samples.
    jit->param (1)->set_value (50.0f);
    // 300 blocks of 32 samples make 9600 samples, or 10 draws at 960 samples each. Depending on
    // where the first draw falls, 9 is also allowed.
    int changes = 0;
    float last = jit->slots[5].value;
    for (int block = 0; block < 300; ++block)
    {
        jit->mod_pre (v, 32);
        changes += jit->slots[5].value != last ? 1 : 0;
        last = jit->slots[5].value;
    }
    EXPECT_GE (changes, 9);
    EXPECT_LE (changes, 10);

    // Note-random: one draw per note and voice, the latest for the evaluation without a voice.
    rnd->set_mod_flag (false);
    rnd->param (0)->set_value (1.0f);
    rnd->mod_note_start (voice_list[1]);
    const float first = rnd->values[1];
    EXPECT_EQ (rnd->indicator_counter.load(), 1);
    // Mirrors the amount-1 result: the draw spread about 0.5 by a factor of 2, then clamped to [0,
    // 1].
    auto spread = [] (float draw) { return juce::jlimit (0.0f, 1.0f, 0.5f + (draw - 0.5f) * 2.0f); };
    EXPECT_NEAR (rnd->transform_mod_value (voice_list[1], 0.5f), spread (first), 1e-5f);
    rnd->mod_note_start (voice_list[2]);
    // A new note on voice 2 leaves voice 1's draw alone.
    EXPECT_EQ (rnd->values[1], first);
    // Without a voice, the latest draw (voice 2's) is used.
    EXPECT_NEAR (rnd->transform_mod_value (nullptr, 0.5f), spread (rnd->values[2]), 1e-5f);
}

TEST_F (ModChainBlocksTest, SoftFallsSlowlyButRisesAtOnce)
{
    const auto mod = build (*defs.lfo_chains[0], nullptr);
    auto* soft = first_of<ModSysSoftBlock> (mod);
    soft->_init();
    soft->prepare (48000.0);
    soft->param (0)->set_value (1000.0f); // fall
    soft->param (1)->set_value (0.0f);    // rise
    // Reads back the stored fall time in milliseconds, for use in the expectation below.
    const float fall_ms = soft->param (0)->get_value();
    auto* v = voice_list[2];
    soft->mod_note_start (v);

    // A rise time of 0 follows a rising input at once.
    EXPECT_FLOAT_EQ (soft->transform_mod_value (v, 1.0f), 1.0f);
    soft->transform_mod_value (v, 0.0f);
    // 0.1 s later the follower has fallen by exp (-2 pi x 100 / fall time), per sample.
    soft->mod_pre (v, 4799);
    const float expected = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 100.0 / fall_ms);
    EXPECT_NEAR (soft->slots[2].state - 1.0f, expected, 2e-3f);
    // Another voice's slot was not touched.
    EXPECT_EQ (soft->slots[3].state, 0.0f);
    // Rising back to 1 is immediate even partway through a fall.
    EXPECT_FLOAT_EQ (soft->transform_mod_value (v, 1.0f), 1.0f);
}
}

namespace vexa
{
TEST_F (ModChainBlocksTest, VisualiserShowsTheGlobalSlotAndPlayingVoices)
{
    // is_slot_active reads the voices through the model's mod_sys, so the voice list must be
    // attached first.
    model.mod_sys->voices = &voice_list;
    const auto mod = build (*defs.get_exp_chain (1), nullptr);
    auto* vis = first_of<ModSysVisBlock> (mod);
    // A local book shared by every voice for mono ownership. It is detached at the end because it
    // lives on the stack.
    MonoNoteStack book (voices);
    for (auto* v : voice_list)
        v->book = &book;
    voice_list[2]->state.store (Voice::playing);
    voice_list[7]->state.store (Voice::playing);

    // Slot 24 is always active, playing voices are active, idle voices are not, and an index past
    // the slots is not.
    EXPECT_TRUE (vis->is_slot_active (24));
    EXPECT_TRUE (vis->is_slot_active (2));
    EXPECT_FALSE (vis->is_slot_active (3));
    EXPECT_FALSE (vis->is_slot_active (30));
    // Mono: only the voice that owns the mono envelope.
    book.set_mono (true);
    book.owner_voice = 7;
    EXPECT_FALSE (vis->is_slot_active (2));
    EXPECT_TRUE (vis->is_slot_active (7));
    EXPECT_TRUE (vis->is_slot_active (24));
    // Clears the pointers to the local book before it goes out of scope.
    for (auto* v : voice_list)
        v->book = nullptr;
}
}
