/*
 * Tests cpu_simd_level, which names the best SIMD standard a set of CPU feature flags reports, and
 * the description texts written into the log header. The up_to helper builds x86 feature sets
 * climbing one step at a time, and a separate set holds only the NEON flag.
 */
#include "processor/SimdCheck.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (SimdCheck, NamesTheBestStandardThatTheProcessorReports)
{
    // up_to(level) sets sse for any level of 0 or more, then the first level + 1 steps of the
    // ladder; up_to(2), for instance, sets sse, sse2, sse3 and ssse3 and is named "SSSE3", while
    // up_to(-1) sets nothing and gives "unknown".
    auto up_to = [] (int level)
    {
        platform::CpuFeatures f;
        bool* ladder[] = { &f.sse2, &f.sse3, &f.ssse3, &f.sse41, &f.sse42, &f.avx, &f.avx2 };
        f.sse = level >= 0;
        // The bound of 7 keeps the index inside the ladder for any level.
        for (int i = 0; i <= level && i < 7; ++i)
            *ladder[i] = true;
        return f;
    };
    platform::CpuFeatures neon;
    neon.neon = true;

    struct Case { platform::CpuFeatures features; const char* expected; };
    const Case cases[] = {
        { up_to (6), "AVX2" }, { up_to (5), "AVX" }, { up_to (4), "SSE42" }, { up_to (3), "SSE41" },
        { up_to (2), "SSSE3" }, { up_to (1), "SSE3" }, { up_to (0), "SSE2" }, { up_to (-1), "unknown" },
        { neon, "NEON" },
    };
    for (auto& c : cases)
        EXPECT_EQ (cpu_simd_level (c.features), c.expected);
}

TEST (SimdCheck, DescriptionsForTheLogHeader)
{
    // This text describes what the build expects, not the machine running the test.
    EXPECT_EQ (describe_plugin_simd(), "Plugin variant expects CPU with SSE using 4 floats per instruction. ");
    EXPECT_EQ (describe_cpu_simd(), "CPU supports SIMD with " + cpu_simd_level() + " standard.");
    // Every x86-64 processor has SSE.
    EXPECT_TRUE (cpu_supports_plugin_simd());
    EXPECT_EQ (describe_simd_compatibility(), "CPU is compatible with the plugin variant.");
}
}
