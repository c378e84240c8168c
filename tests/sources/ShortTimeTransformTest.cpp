/*
 * Checks ShortTimeTransform. Random noise sent through forward and then inverse must return to
 * within 1e-5 and be followed only by zeros. A false third constructor argument gives an object
 * that sets the sizes but produces no columns from forward.
 */
#include "sources/ShortTimeTransform.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (ShortTimeTransform, ForwardThenInverseGivesTheSignalBackFollowedByZeros)
{
    juce::Random random (17);
    std::vector<float> x (5000);
    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;

    // Arguments 11 and 2 give a 2048-sample frame, a hop of 2048 / 2 = 1024 and 2048 / 2 + 1 =
    // 1025 bins.
    ShortTimeTransform t (11, 2);
    EXPECT_EQ (t.bins, 1025);
    EXPECT_EQ (t.hop, 1024);
    const auto spectrum = t.forward (x.data(), (int) x.size());
    EXPECT_EQ (spectrum.rows, 1025);
    EXPECT_EQ (spectrum.columns, t.frame_count (5000));

    const auto y = t.inverse (spectrum);
    // For the 5000 input samples, the output is between 7048 and 8071 samples long: a full frame
    // of padding plus less than one extra hop.
    ASSERT_GE (y.size(), x.size() + 2048);
    ASSERT_LT (y.size(), x.size() + 2048 + 1024);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR (y[i], i < x.size() ? x[i] : 0.0f, 1e-5f) << i;
}

TEST (ShortTimeTransform, TheSizesOnlyFormHasNoTransform)
{
    ShortTimeTransform t (10, 4, false);
    EXPECT_EQ (t.frame, 1024);
    EXPECT_EQ (t.hop, 256);
    // buffer_size is twice the 1024 frame.
    EXPECT_EQ (t.buffer_size, 2048);
    const float x[4] {};
    EXPECT_EQ (t.forward (x, 4).columns, 0);
}
}
