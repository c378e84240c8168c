#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "blocks/catalogue/ModChainBlocks.h"
#include "params/PluginParam.h"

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
            EXPECT_FLOAT_EQ (s.rise_coef, (float) std::exp (-6283.185307179586 / 44100.0 / 1.0));
            EXPECT_FLOAT_EQ (s.fall_coef, (float) std::exp (-6283.185307179586 / 44100.0 / 100.0));
            EXPECT_EQ (s.last_rise_param, -1.0f);
            EXPECT_TRUE (s.needs_reset);
            EXPECT_EQ (jit->slots[(size_t) v].period, -1);
            EXPECT_EQ (jit->slots[(size_t) v].sample_rate, -1.0);
            EXPECT_EQ (rnd->values[v], rnd->values[0]);
            EXPECT_EQ ((*vis->values)[(size_t) v].load(), 0.0f);
        }
        EXPECT_GE (rnd->values[0], 0.0f);
        EXPECT_LT (rnd->values[0], 1.0f);
    }

    // A voice writes its own entry; evaluations without a voice use the last one.
    EXPECT_EQ (mod_slot_of (nullptr), 24);
    for (int v : { 0, 5, 23 })
        EXPECT_EQ (mod_slot_of (voice_list[v]), v);
}

TEST_F (ModChainBlocksTest, SlotsFollowThePreparedRate)
{
    const auto mod = build (*defs.get_exp_chain (1), nullptr);
    auto* soft = first_of<ModSysSoftBlock> (mod);
    soft->_init();
    soft->slots[3].rise_ms = 0.0005f;
    soft->slots[3].state = 0.7f;
    soft->prepare (48000.0);
    for (const auto& s : soft->slots)
    {
        EXPECT_EQ (s.sample_rate, 48000.0);
        EXPECT_EQ (s.state, 0.0f);
        EXPECT_DOUBLE_EQ (s.k, -6283.185307179586 / 48000.0);
    }
    // Times below a microsecond follow at once.
    EXPECT_EQ (soft->slots[3].rise_coef, 0.0f);
    EXPECT_GT (soft->slots[4].rise_coef, 0.0f);

    auto* jit = first_of<ModSysJitBlock> (mod);
    jit->_init();
    jit->slots[7].rate_hz = 5.0f;
    jit->prepare (48000.0);
    EXPECT_EQ (jit->slots[7].period, 9600);
    EXPECT_EQ (jit->slots[6].period, -1);
    EXPECT_EQ (jit->slots[24].sample_rate, 48000.0);
}

TEST_F (ModChainBlocksTest, FlagsAndSourceAsMade)
{
    const auto mod = build (*defs.lfo_chains[1], nullptr);
    EXPECT_EQ (first_of<PhaserOffsetBlock> (mod)->lfo_source, nullptr);
    EXPECT_EQ (first_of<PhaserOffsetBlock> (mod)->sort_order, -10);
    EXPECT_FALSE (first_of<ModSysAmtBlock> (mod)->bipolar);
    EXPECT_FALSE (first_of<ModSysCurveBlock> (mod)->bipolar);
    EXPECT_FALSE (first_of<ModSysJitBlock> (mod)->bipolar);
    EXPECT_FALSE (first_of<ModSysRndTrigBlock> (mod)->bipolar);
    auto* vis = first_of<ModSysVisBlock> (mod);
    EXPECT_FALSE (vis->bipolar.load());
    vis->set_mod_flag (true);
    EXPECT_TRUE (vis->bipolar.load());
}

// The oscillator and filter chains exist once per voice: no record is shared between the copies.
TEST_F (ModChainBlocksTest, VoicesKeepTheirOwnFilterAndCompressorState)
{
    const auto a = build (*defs.fil_chain, voice_list[0]);
    const auto b = build (*defs.fil_chain, voice_list[1]);
    for (const auto* chain : { &a, &b })
        for (auto& block : *chain)
            block->_init();

    auto* analog_a = first_of<AnalogFilterBlock> (a);
    auto* analog_b = first_of<AnalogFilterBlock> (b);
    EXPECT_NE (analog_a->diode_left, analog_b->diode_left);
    analog_a->note_frequency = 440.0f;
    analog_a->ladder_left->k = 0.5;
    analog_a->host_left.warmup_left = 12;
    EXPECT_EQ (analog_b->note_frequency, -1.0f);
    EXPECT_EQ (analog_b->ladder_left->k, 0.0);
    EXPECT_EQ (analog_b->host_left.warmup_left, -1);

    auto* mm_a = first_of<MmFilterBlock> (a);
    auto* mm_b = first_of<MmFilterBlock> (b);
    mm_a->first_left.set_cutoff (900.0f);
    mm_a->input_copy.left.data[0] = 1.0f;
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
        EXPECT_EQ (host->warmup_length, 5000);
        EXPECT_EQ (host->fade.ramp_seconds, 0.02f);
        EXPECT_TRUE (host->fade.snap_next);
    }
}

TEST_F (ModChainBlocksTest, MultimodeFilterAppliesItsTypeOnlyWhenItChanged)
{
    const auto fil = build (*defs.fil_chain, voice_list[0]);
    auto* mm = first_of<MmFilterBlock> (fil);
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
        EXPECT_EQ (f->y[1], 0.0f);
    }
}
}
