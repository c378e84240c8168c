#pragma once

#include <juce_core/juce_core.h>

// CPU facts that the Windows build read from the processor directly. Any thread but the audio thread.
namespace vexa::platform
{
struct CpuFeatures
{
    bool sse = false, sse2 = false, sse3 = false, ssse3 = false, sse41 = false, sse42 = false;
    bool avx = false, avx2 = false, avx512f = false, avx512vl = false, fma3 = false, neon = false;
};

CpuFeatures cpu_features();

// Whether the processor and the system run AVX instructions. Asks the processor directly, without
// allocating: any thread, also while static objects are being made.
bool has_avx() noexcept;
// The same for AVX-512 foundation with the vector-length extension (128- and 256-bit forms of its
// instructions), and for fused multiply-add.
bool has_avx512() noexcept;
bool has_fma() noexcept;

// Gives the rest of the time slice to other threads, as Windows' Sleep (0) does.
void zero_sleep() noexcept;

// The processor time a running thread of this process has used so far, in seconds; -1 when the
// system does not tell. A thread that waits uses none, a thread that works keeps adding to it.
double thread_cpu_seconds (juce::Thread::ThreadID thread) noexcept;
}
