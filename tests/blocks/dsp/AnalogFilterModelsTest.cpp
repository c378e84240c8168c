#include "blocks/dsp/AnalogFilterModels.h"
#include "dsp/SaturationCurves.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (AnalogFilterModels, MadeUnpreparedWithTheirOversamplingRatio)
{
    auto oberheim = make_oberheim1_filter();
    auto ladder = make_valimaki_ladder();
    auto steiner = make_steiner_parker1_filter();
    auto steiner24 = make_steiner_parker_filter24();
    auto diode = make_diode_filter();
    auto korg = make_korg1_filter();

    // The ladder alone runs at four times the rate.
    struct Row
    {
        const char* name;
        const OversamplingSlot* slot;
        const DcBlocker* dc;
        double rate;
        int factor;
    };
    const Row rows[] = {
        { "oberheim", &oberheim->oversampling, &oberheim->dc_blocker, oberheim->sample_rate, 1 },
        { "ladder", &ladder->oversampling, &ladder->dc_blocker, ladder->sample_rate, 2 },
        { "steiner", &steiner->oversampling, &steiner->dc_blocker, steiner->sample_rate, 1 },
        { "steiner24 a", &steiner24->first.oversampling, &steiner24->first.dc_blocker, steiner24->first.sample_rate, 1 },
        { "steiner24 b", &steiner24->second.oversampling, &steiner24->second.dc_blocker, steiner24->second.sample_rate, 1 },
        { "diode", &diode->oversampling, &diode->dc_blocker, diode->sample_rate, 1 },
        { "korg", &korg->oversampling, &korg->dc_blocker, korg->sample_rate, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.rate, -1.0);
        EXPECT_EQ (row.slot->get_factor(), row.factor);
        EXPECT_NE (row.slot->get_oversampler(), nullptr);
        EXPECT_EQ (row.slot->get_rate(), -1.0);
        EXPECT_EQ (row.dc->r, 0.995f);
        EXPECT_EQ (row.dc->x1 + row.dc->y1, 0.0f);
    }

    EXPECT_EQ (oberheim->cutoff, 350.0);
    EXPECT_EQ (oberheim->drive, 1.0);
    for (const auto& stage : oberheim->stages)
    {
        EXPECT_EQ (stage.g, -1.0);
        EXPECT_EQ (stage.z, 0.0);
    }
    EXPECT_EQ (ladder->a0, 1.0);
    EXPECT_EQ (ladder->output_gain, 1.0f);
    EXPECT_EQ (steiner->drive, 4.0);

    EXPECT_EQ (diode->stages[0].factor, 1.0);
    for (int i : { 1, 2, 3 })
        EXPECT_EQ (diode->stages[(size_t) i].factor, 0.5);
    for (const auto* ramp : { &diode->input_norm, &diode->gain_comp, &diode->feedback })
    {
        EXPECT_EQ (ramp->ramp_seconds, 0.02f);
        EXPECT_TRUE (ramp->jump_next);
        EXPECT_EQ (ramp->sample_rate, -1.0);
    }
    EXPECT_EQ (diode->cutoff, 350.0);
    EXPECT_EQ (diode->drive, 4.0);
    EXPECT_FLOAT_EQ (diode->norm, 1.0f / tanh_pade (4.0f));

    for (const auto* s : { &korg->lowpass_a, &korg->lowpass_b, &korg->highpass_c })
    {
        EXPECT_EQ (s->cutoff, 350.0);
        EXPECT_EQ (s->alpha, 1.0);
        EXPECT_EQ (s->beta, 1.0);
        EXPECT_EQ (s->z, 0.0);
    }
    EXPECT_EQ (korg->cutoff, 350.0);
    EXPECT_EQ (korg->drive, 3.2);

    // Every call makes a new model.
    EXPECT_NE (make_diode_filter(), diode);
}
}
