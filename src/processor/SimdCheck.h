#pragma once

#include "platform/Cpu.h"

// Names of the processor's SIMD level and of the plug-in's SIMD variant, for the log header.
// Any thread but the audio thread.
namespace vexa
{
// The best standard of the given features, tested from NEON down to SSE2; "unknown" when none.
juce::String cpu_simd_level (const platform::CpuFeatures& features);
juce::String cpu_simd_level();

juce::String describe_cpu_simd();
juce::String describe_plugin_simd();

// The engine computes four floats per SSE instruction.
bool cpu_supports_plugin_simd();
juce::String describe_simd_compatibility();
}
