/*
 * Checks how ModalBank is built: by default it has 16 modes at harmonic ratios k + 1 with gains
 * 0.97^k and a 440 Hz fundamental, and from learned lists it moves the ratios and gains in,
 * fitting the gain list to the number of ratios.
 */
#include "blocks/dsp/ModalBank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
TEST (ModalBank, DefaultBankIsSixteenOvertones)
{
    const ModalBank bank;
    EXPECT_EQ (bank.name, "OVERTONES");
    ASSERT_EQ (bank.ratios.size(), 16);
    ASSERT_EQ (bank.gains.size(), 16);
    EXPECT_EQ (bank.modes.size(), 16);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_FLOAT_EQ (bank.ratios[k], (float) (k + 1)) << k;
        EXPECT_FLOAT_EQ (bank.gains[k], std::pow (0.97f, (float) k)) << k;
    }
    // (1 - 0.97^16) / 0.03
    EXPECT_NEAR (bank.gain_sum, 12.858, 0.001);
    EXPECT_EQ (bank.fundamental, 440.0f);
    EXPECT_EQ (bank.sample_rate, -1.0);
    EXPECT_EQ (bank.out_hp.frequency, 10.0f);
}

// A learned bank takes its lists over; every mode gets exactly one weight even when the weight
// list has another length.
TEST (ModalBank, LearnedBankTakesItsListsOver)
{
    // Short gain lists are padded with 0 and long ones cut to the ratio count; gain_sum adds the
    // kept weights, so 0.8 and 0.4 give 1.2.
    struct Case { juce::Array<float> ratios, gains, expected_gains; float expected_sum; };
    const Case cases[] = {
        { { 1.0f, 2.7f, 5.4f }, { 1.0f, 0.5f, 0.25f }, { 1.0f, 0.5f, 0.25f }, 1.75f },
        { { 1.0f, 3.1f }, { 0.8f }, { 0.8f, 0.0f }, 0.8f },
        { { 1.0f, 3.1f }, { 0.8f, 0.4f, 0.2f }, { 0.8f, 0.4f }, 1.2f },
    };
    for (const auto& c : cases)
    {
        auto ratios = c.ratios;
        auto gains = c.gains;
        const ModalBank bank (ratios, gains, "Bell");

        // The constructor empties the caller's arrays, so each case works on copies of its row.
        EXPECT_TRUE (ratios.isEmpty());
        EXPECT_TRUE (gains.isEmpty());
        EXPECT_EQ (bank.name, "Bell");
        EXPECT_EQ (bank.ratios, c.ratios);
        EXPECT_EQ (bank.modes.size(), c.ratios.size());
        EXPECT_EQ (bank.gains, c.expected_gains);
        EXPECT_FLOAT_EQ (bank.gain_sum, c.expected_sum);
    }
}
}
