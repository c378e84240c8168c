/*
 * Reports the processor's best SIMD level and the SIMD standard the plug-in variant expects, both
 * as fixed sentences for the log header, and tests whether the CPU meets that standard. Every
 * level query reads platform::cpu_features, and the describe functions only wrap the results in
 * text.
 */
#include "processor/SimdCheck.h"

namespace vexa
{
namespace
{
    const char* const plugin_simd_standard = "SSE";
    constexpr int plugin_simd_floats = 4;
}

juce::String cpu_simd_level (const platform::CpuFeatures& f)
{
    // The entries run strongest first and the loop returns the first present one, so a CPU that
    // reports both AVX2 and SSE41 yields "AVX2".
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
    // Compatibility tests only the plain SSE flag, which the level table above does not list.
    return platform::cpu_features().sse;
}

juce::String describe_simd_compatibility()
{
    return cpu_supports_plugin_simd() ? "CPU is compatible with the plugin variant."
                                      : "ERROR - CPU does not support the SIMD standard of the plugin variant.";
}
}
