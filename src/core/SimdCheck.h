#pragma once

#include "platform/Cpu.h"

// Names of the processor's SIMD level and of the plug-in's SIMD variant, for the log header,
// and the once-per-process self-test of the engine's four-lane vector operations. The
// descriptions: any thread but the audio thread. The self-test and its state: message thread.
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

// Process-wide outcome of the self-test, all zero until it runs. Nothing but the log depends on
// it: the plug-in works on either way.
struct SimdTestState
{
    bool simd_test_done = false;   // the self-test has run in this process
    bool simd_test_failed = false; // set by the first failed check, never cleared
    int simd_check_count = 0;      // checks run so far
};
SimdTestState& simd_test_state();

// Counts one check; a failed one writes the static error line "error when running SIMD
// check: " + name and marks the process as failed. Returns passed.
bool check_simd (bool passed, const juce::String& name);

// Runs the 23 checks in their fixed order, all of them even after a failure, then logs
// "Performed <count> SIMD checks w/o any issue." unless a check of this process has failed.
void run_simd_self_test();

// Runs the self-test when no caller of this process has yet; answers whether any check failed.
bool simd_self_test_failed();
}
