#include "platform/Cpu.h"

#include <gtest/gtest.h>

namespace vexa
{
// The allocation-free checks must agree with the full feature list.
TEST (Cpu, AvxCheckAgreesWithTheFeatureList)
{
    const auto features = platform::cpu_features();
    EXPECT_EQ (platform::has_avx(), features.avx);
    EXPECT_EQ (platform::has_avx512(), features.avx512f && features.avx512vl);
    EXPECT_EQ (platform::has_fma(), features.fma3);
}
}
