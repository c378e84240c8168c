#pragma once

#include "platform/Cpu.h"

#include <memory>
#include <mutex>

// Names of the processor's SIMD level and of the plug-in's SIMD variant, for the log header,
// and the once-per-process self-test of the engine's four-lane vector operations. The
// descriptions: any thread but the audio thread. simd_self_test_failed: any thread but the audio
// thread.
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
// it: the plug-in works on either way. Its fields are written only by the one run of the
// self-test (or by a check called directly).
struct SimdTestState
{
    bool simd_test_done = false;   // the self-test has run in this process
    bool simd_test_failed = false; // set by the first failed check, never cleared
    int simd_check_count = 0;      // checks run so far
    // Instances may be created on several threads at once; only the first runs the self-test and
    // the others wait for its outcome. A fresh state comes with a fresh flag.
    std::shared_ptr<std::once_flag> run_once = std::make_shared<std::once_flag>();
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
