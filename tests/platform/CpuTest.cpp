#include "platform/Cpu.h"

#include <gtest/gtest.h>

namespace vexa
{
// The allocation-free check must agree with the full feature list.
TEST (Cpu, AvxCheckAgreesWithTheFeatureList)
{
    EXPECT_EQ (platform::has_avx(), platform::cpu_features().avx);
}
}
