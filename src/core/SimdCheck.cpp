/*
 * Describes the processor's SIMD support and the plug-in's SSE variant for the log, and checks
 * four-lane SSE operations against known results. Every check goes through check_simd, which
 * counts it in the process-wide state from simd_test_state and marks that state failed on a
 * mismatch. simd_self_test_failed is the entry point: the state's once-flag lets the first caller
 * run the whole test, makes concurrent callers wait, and leaves later calls only reading the
 * stored outcome. The anonymous helpers turn vectors into arrays so lanes can be compared exactly.
 */
#include "core/SimdCheck.h"

#include "core/PluginLog.h"
#include "ids/SimdConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>

namespace vexa
{
namespace
{
    const char* const plugin_simd_standard = "SSE";
    constexpr int plugin_simd_floats = 4;
}

juce::String cpu_simd_level (const platform::CpuFeatures& f)
{
    // Ordered best first, so the first present entry wins: features with avx and sse2 set give
    // "AVX". Plain SSE has no entry here, so features with only that flag report "unknown".
    const std::pair<bool, const char*> levels[] = {
        { f.neon, "NEON" }, { f.avx2, "AVX2" },   { f.avx, "AVX" },   { f.sse42, "SSE42" },
        { f.sse41, "SSE41" }, { f.ssse3, "SSSE3" }, { f.sse3, "SSE3" }, { f.sse2, "SSE2" },
    };
    for (auto& [present, name] : levels)
        if (present)
            return name;
    return "unknown";
}

juce::String cpu_simd_level()
{
    return cpu_simd_level (platform::cpu_features());
}

juce::String describe_cpu_simd()
{
    return "CPU supports SIMD with " + cpu_simd_level() + " standard.";
}

juce::String describe_plugin_simd()
{
    return "Plugin variant expects CPU with " + juce::String (plugin_simd_standard) + " using "
           + juce::String (plugin_simd_floats) + " floats per instruction. ";
}

bool cpu_supports_plugin_simd()
{
    return platform::cpu_features().sse;
}

juce::String describe_simd_compatibility()
{
    return cpu_supports_plugin_simd() ? "CPU is compatible with the plugin variant."
                                      : "ERROR - CPU does not support the SIMD standard of the plugin variant.";
}

namespace
{
    using Lanes = std::array<float, 4>;
    using IntLanes = std::array<int, 4>;

    Lanes lanes (__m128 v) noexcept
    {
        // _mm_store_ps needs a 16-byte aligned address, hence the alignas on the local array.
        alignas (16) Lanes out;
        _mm_store_ps (out.data(), v);
        return out;
    }

    IntLanes lanes (__m128i v) noexcept
    {
        alignas (16) IntLanes out;
        _mm_store_si128 (reinterpret_cast<__m128i*> (out.data()), v);
        return out;
    }

    __m128 vec (float a, float b, float c, float d) noexcept
    {
        return _mm_setr_ps (a, b, c, d);
    }

    // The engine's select: 1 in the lanes where the mask is set, 0 elsewhere.
    __m128 iff (__m128 mask) noexcept
    {
        // A comparison leaves each lane all one bits or all zero bits, so the AND yields
        // SIMD_ONE's lane or zero.
        return _mm_and_ps (mask, SIMD_ONE);
    }

    // The engine's absolute value: x - 2x in the negative lanes.
    __m128 absolute (__m128 x) noexcept
    {
        // Worked lane: x = -1 sets the mask, x + x = -2, and -1 - (-2) = 1. Non-negative lanes
        // subtract zero and stay as they are.
        const __m128 negative = _mm_cmplt_ps (x, _mm_setzero_ps());
        return _mm_sub_ps (x, _mm_and_ps (negative, _mm_add_ps (x, x)));
    }

    __m128 limit (__m128 x, __m128 low, __m128 high) noexcept
    {
        // Takes min first, then max, so low wins wherever it exceeds high. For example, -7 becomes
        // min(-7, 3) = -7, then max(-3, -7) = -3.
        return _mm_max_ps (low, _mm_min_ps (x, high));
    }

    bool check_lanes (__m128 v, const Lanes& expected, const char* name)
    {
        return check_simd (lanes (v) == expected, name);
    }

    bool fast_hann_matches_cosine_squared() noexcept
    {
        double largest_difference = 0.0;
        for (int i = 0; i < 200; ++i)
        {
            // x runs from -1.0 to 0.99 in steps of 0.01, and only lane 0 of the window is
            // compared. At x = -1 the reference cos²(-π/2) is about 0, and the largest gap over
            // all 200 samples must stay within 0.012.
            const float x = (float) i * 0.01f - 1.0f;
            const float window = lanes (fast_hann_pm1 (_mm_set1_ps (x)))[0];
            const float cosine = std::cos (x * 3.1415927f * 0.5f);
            largest_difference = std::max (largest_difference, std::abs ((double) window - (double) (cosine * cosine)));
        }
        return largest_difference <= 0.012;
    }
}

SimdTestState& simd_test_state()
{
    static SimdTestState state;
    return state;
}

bool check_simd (bool passed, const juce::String& name)
{
    auto& state = simd_test_state();
    ++state.simd_check_count;
    if (! passed)
    {
        log_static_error ("error when running SIMD check: " + name);
        state.simd_test_failed = true;
    }
    return passed;
}

void run_simd_self_test()
{
    // Perfect squares have exact roots under IEEE square root, so exact equality is demanded.
    const auto roots = lanes (_mm_sqrt_ps (vec (4, 9, 16, 25)));
    const Lanes expected_roots { 2, 3, 4, 5 };
    for (int i = 0; i < 4; ++i)
        check_simd (roots[(size_t) i] == expected_roots[(size_t) i], "sqrt test " + juce::String (i));

    // 4 divided by (2, 1, 0.5, 8) should give (2, 4, 8, 0.5), and each lane of the difference may
    // be off by at most 0.1.
    const auto quotient_error = lanes (_mm_sub_ps (vec (2, 4, 8, 0.5f), _mm_div_ps (_mm_set1_ps (4), vec (2, 1, 0.5f, 8))));
    check_simd (std::all_of (quotient_error.begin(), quotient_error.end(), [] (float e) { return std::abs (e) <= 0.1f; }), "div test 1");

    // Lanes written one by one through memory, as the engine fills its integer vectors.
    alignas (16) IntLanes written {};
    __m128i counters = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i)
    {
        // Each round stores the vector, overwrites lane i and reloads it, so after four rounds the
        // lanes read 100, 101, 102, 103.
        _mm_store_si128 (reinterpret_cast<__m128i*> (written.data()), counters);
        written[(size_t) i] = 100 + i;
        counters = _mm_load_si128 (reinterpret_cast<const __m128i*> (written.data()));
    }
    const auto read_back = lanes (counters);
    for (int i = 0; i < 4; ++i)
        check_simd (read_back[(size_t) i] == 100 + i, "int init check " + juce::String (i));

    // Rounds to nearest under the current rounding mode: 2.7 goes to 3, 1.9 to 2 and 11.2 to 11.
    check_simd (lanes (_mm_cvtps_epi32 (vec (2.0f, 2.7f, 1.9f, 11.2f))) == IntLanes { 2, 3, 2, 11 }, "float to int conversion");

    const __m128 a = vec (1, 2, 2.5f, 3), b = vec (3, 2, 2.4f, 1);
    // With a = (1, 2, 2.5, 3) and b = (3, 2, 2.4, 1), only lane 1 is equal, a is greater in lanes
    // 2 and 3, and a is smaller in lane 0.
    check_lanes (iff (_mm_cmpeq_ps (a, b)), { 0, 1, 0, 0 }, "iff EQ test");
    check_lanes (iff (_mm_cmpneq_ps (a, b)), { 1, 0, 1, 1 }, "iff NEQ test");
    check_lanes (iff (_mm_cmpgt_ps (a, b)), { 0, 0, 1, 1 }, "iff GT test");
    check_lanes (iff (_mm_cmplt_ps (a, b)), { 1, 0, 0, 0 }, "iff LT test");
    check_lanes (iff (_mm_cmpge_ps (a, b)), { 0, 1, 1, 1 }, "iff GTEQ test");
    check_lanes (iff (_mm_cmple_ps (a, b)), { 1, 1, 0, 0 }, "iff LTEQ test");
    check_lanes (_mm_max_ps (a, b), { 3, 2, 2.5f, 3 }, "max test");
    check_lanes (_mm_min_ps (a, b), { 1, 2, 2.4f, 1 }, "min test");

    const __m128 signed_values = vec (-1, 0, 1, 2);
    check_lanes (absolute (signed_values), { 1, 0, 1, 2 }, "abs test");
    check_lanes (_mm_sub_ps (_mm_setzero_ps(), signed_values), { 1, 0, -1, -2 }, "minus test");
    // The truncating conversion goes toward zero, so -0.3 becomes 0 and -2.3 becomes -2.
    check_lanes (_mm_cvtepi32_ps (_mm_cvttps_epi32 (vec (1.7f, 1.3f, -0.3f, -2.3f))), { 1, 1, 0, -2 }, "trunc test");
    check_lanes (limit (vec (-7, -2, 3, 4), _mm_set1_ps (-3), _mm_set1_ps (3)), { -3, -2, 3, 3 }, "limits 1 test ");
    check_simd (fast_hann_matches_cosine_squared(), "fast_hann_pm1");

    const auto& state = simd_test_state();
    if (! state.simd_test_failed)
        log_static ("Performed " + juce::String (state.simd_check_count) + " SIMD checks w/o any issue.");
}

bool simd_self_test_failed()
{
    auto& state = simd_test_state();
    // Concurrent first callers block until the running caller finishes, then all of them read the
    // same flag.
    std::call_once (*state.run_once, [&state]
    {
        run_simd_self_test();
        state.simd_test_done = true;
    });
    return state.simd_test_failed;
}
}
