/*
 * Feeds a table of single samples through sanitize_block inside a RealtimeGuard scope and checks
 * that finite normal values within ±1024 pass unchanged, while larger values, subnormals,
 * infinities and NaN come back as positive zero, and that the sample past the given count is left
 * as it was.
 */
#include "fx/SampleGuards.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa
{
TEST (SanitizeBlock, KeepsNormalSamplesWithinRangeAndZeroesTheRest)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float in, out; };
    const Case cases[] = {
        { 1024.0f, 1024.0f }, { -1024.0f, -1024.0f }, { 1024.001f, 0.0f }, { -2000.0f, 0.0f },
        { 0.5f, 0.5f }, { -1e-30f, -1e-30f }, { std::numeric_limits<float>::min(), std::numeric_limits<float>::min() },
        { 1e-40f, 0.0f }, { -1e-40f, 0.0f }, { -0.0f, 0.0f }, { 0.0f, 0.0f },
        { inf, 0.0f }, { -inf, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    const int n = static_cast<int> (std::size (cases));

    FloatBuffer buffer (n + 1);
    for (int i = 0; i < n; ++i)
        buffer.data[i] = cases[i].in;
    buffer.data[n] = std::numeric_limits<float>::quiet_NaN(); // beyond n: left alone
    {
        vexa::test::RealtimeGuard guard;
        sanitize_block (buffer, n);
    }
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ (buffer.data[i], cases[i].out) << cases[i].in;
        // Equality cannot tell -0 from +0, so the sign bit is checked as well: a -0.0f input must
        // come out as +0.
        EXPECT_FALSE (std::signbit (buffer.data[i]) && buffer.data[i] == 0.0f) << "negative zero from " << cases[i].in;
    }
    EXPECT_TRUE (std::isnan (buffer.data[n]));
}
}
