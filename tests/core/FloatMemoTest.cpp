#include "core/FloatMemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vexa
{
namespace
{
// A run of calls against the plain function: the first call (whose key is all zero bits), a
// repeat, a change of either argument alone and a change of the zero's sign must each give
// exactly what the function gives.
TEST (FloatMemo, EveryCallGivesTheFunctionsBitsAcrossRepeatsAndChanges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, float>> calls { { 0.0f, 0.0f }, { 0.0f, 0.0f },   { 0.0f, -1.0f },
                                                       { -0.0f, -1.0f }, { 2.5f, -1.0f }, { 2.5f, 0.3f },
                                                       { 2.5f, 0.3f },   { 1.5f, 0.3f },  { -0.0f, 0.0f },
                                                       { inf, -0.5f },   { 0.7f, 12.0f }, { 0.7f, 12.0f } };
    PowMemo pow_memo;
    Exp2Memo exp2_memo;
    PowerOfTwoMemo two_memo;
    PowerMemo<10> ten_memo;
    for (const auto& [b, x] : calls)
    {
        SCOPED_TRACE (testing::Message() << "pow (" << b << ", " << x << ")");
        EXPECT_TRUE (same_bits (pow_memo (b, x), std::pow (b, x)));
        EXPECT_TRUE (same_bits (exp2_memo (b), std::exp2 (b)));
        EXPECT_TRUE (same_bits (two_memo (x), std::pow (2.0f, x)));
        EXPECT_TRUE (same_bits (ten_memo (b), std::pow (10.0f, b)));
    }
}
}
}
