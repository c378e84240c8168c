#include "blocks/dsp/MultimodeFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (MultimodeFilter, MadeForAProvisionalRate)
{
    MultimodeFilter f;
    EXPECT_EQ (f.sample_rate, 1000.0f);
    EXPECT_EQ (f.ramp_seconds, 0.002f);
    EXPECT_EQ (f.cutoff, 200.0f);
    EXPECT_EQ (f.mode, 0);
    EXPECT_FLOAT_EQ (f.pole.getCurrentValue(), std::exp (-2.0f * juce::MathConstants<float>::pi * 200.0f / 1000.0f));
    EXPECT_FALSE (f.pole.isSmoothing());
    EXPECT_EQ (f.res.getTargetValue(), 0.1f);
    EXPECT_EQ (f.drive, 1.2f);
    EXPECT_FLOAT_EQ (f.feedback_drive, 1.2f * 0.04f + 0.96f);
    EXPECT_FLOAT_EQ (f.input_gain, std::pow (1.2f, -0.8f));
    EXPECT_FLOAT_EQ (f.feedback_gain, std::pow (1.2f * 0.04f + 0.96f, -1.2221125f));
    EXPECT_FLOAT_EQ (f.wet, (21.0f - 1.2f) * 0.05f);
    for (float y : f.y)
        EXPECT_EQ (y, 0.0f);
}

TEST (MultimodeFilter, ModesLoadTheirTapMixes)
{
    struct Row
    {
        int mode;
        std::array<float, 5> mix;
        float passband;
    };
    const Row rows[] = {
        { 0, { 0, 0, 1, 0, 0 }, 0.5f },  { 1, { 1, -2, 1, 0, 0 }, 0.0f },  { 2, { 0, 0, -1, 1, 0 }, 0.5f },
        { 3, { 0, 0, 0, 0, 1 }, 0.5f },  { 4, { 1, -4, 6, -4, 1 }, 0.0f }, { 5, { 0, 0, 1, -2, 1 }, 0.5f },
        { 6, { 1, -2, 2, 0, 0 }, 0.0f }, { 7, { 1, -4, 8, -8, 4 }, 0.0f },
    };
    for (const auto& row : rows)
    {
        MultimodeFilter f;
        f.y = { 1, 1, 1, 1, 1 };
        f.set_cutoff (1000.0f);
        f.set_mode (row.mode);
        EXPECT_EQ (f.mode, row.mode);
        EXPECT_EQ (f.passband, row.passband) << row.mode;
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_FLOAT_EQ (f.mix[i], row.mix[i] * 1.2f) << row.mode << " tap " << i;
            EXPECT_EQ (f.y[i], 0.0f);
        }
        EXPECT_FALSE (f.pole.isSmoothing());
    }

    MultimodeFilter f;
    f.set_mode (3);
    f.set_mode (8);
    f.set_mode (-1);
    EXPECT_EQ (f.mode, 3);
}

TEST (MultimodeFilter, BadCutoffsAreIgnored)
{
    MultimodeFilter f;
    const float pole = f.pole.getTargetValue();
    for (float hz : { 0.0f, -5.0f, std::nanf ("") })
    {
        f.set_cutoff (hz);
        EXPECT_EQ (f.cutoff, 200.0f);
        EXPECT_EQ (f.pole.getTargetValue(), pole);
    }
    f.set_sample_rate (48000.0f);
    f.set_cutoff (1000.0f);
    EXPECT_FLOAT_EQ (f.pole.getTargetValue(), std::exp (-2.0f * juce::MathConstants<float>::pi * 1000.0f / 48000.0f));
}
}
