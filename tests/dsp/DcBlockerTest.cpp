/*
 * Tests DcBlocker against the one-pole recurrence y = 0.995·y1 + x − x1, requiring bit-exact
 * agreement under any block split. It also checks that the filter removes a constant and passes a
 * 1 kHz tone at the level its transfer function predicts.
 */
#include "dsp/DcBlocker.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
TEST (DcBlocker, BlockSplitDoesNotChangeTheResult)
{
    std::vector<float> input (101);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.37f * static_cast<float> (i)) + 0.5f;

    // Reference: the plain recurrence, one sample at a time.
    std::vector<float> expected (input.size());
    float x1 = 0.0f, y1 = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        y1 = 0.995f * y1 + (input[i] - x1);
        x1 = input[i];
        expected[i] = y1;
    }

    // 101 samples in blocks of 3, 4, 5 or 32 leave a shorter last block. Exact equality needs the
    // same float operations in the same order as the reference.
    for (int block : { 1, 3, 4, 5, 32, 101 })
    {
        DcBlocker dc;
        auto io = input;
        test::RealtimeGuard guard;
        for (int start = 0; start < static_cast<int> (io.size()); start += block)
            dc.process_block (io.data() + start, std::min (block, static_cast<int> (io.size()) - start));
        EXPECT_EQ (io, expected) << "blocks of " << block;
    }
}

TEST (DcBlocker, RemovesDcAndPassesAudio)
{
    constexpr double rate = 48000.0;
    DcBlocker dc;
    std::vector<float> constant (6000, 1.0f);
    dc.process_block (constant.data(), static_cast<int> (constant.size()));
    // A constant 1 leaves y_n = 0.995^n. At n = 5999 that is about e^-30, near 9e-14, well under
    // the bound.
    EXPECT_LT (std::abs (constant.back()), 1e-10f);

    // 1 kHz passes with |H| = |1 - z^-1| / |1 - r z^-1| (+0.016 dB).
    DcBlocker ac;
    std::vector<float> sine (9600);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin (static_cast<float> (2.0 * M_PI * 1000.0 * static_cast<double> (i) / rate));
    ac.process_block (sine.data(), static_cast<int> (sine.size()));
    double sum = 0.0;
    for (size_t i = 4800; i < sine.size(); ++i)
        sum += static_cast<double> (sine[i]) * sine[i];
    const double w = 2.0 * M_PI * 1000.0 / rate, r = 0.995;
    const double expected_db = 20.0 * std::log10 (2.0 * std::sin (w / 2.0) / std::sqrt (1.0 - 2.0 * r * std::cos (w) + r * r));
    // The RMS over the settled last 4800 samples times √2 gives the peak gain of a unit sine.
    EXPECT_NEAR (20.0 * std::log10 (std::sqrt (sum / 4800.0) * std::sqrt (2.0)), expected_db, 0.002);
}
}
