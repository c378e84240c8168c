/*
 * Reports what the processor supports and how much processor time a thread has used. cpu_features
 * copies JUCE's SystemStats flags, while has_avx, has_avx512 and has_fma ask the processor through
 * GCC builtins and answer false on other compilers or on non-x86 targets; zero_sleep and
 * thread_cpu_seconds wrap POSIX calls.
 */
#include "platform/Cpu.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace vexa::platform
{
CpuFeatures cpu_features()
{
    using S = juce::SystemStats;
    CpuFeatures f;
    f.sse = S::hasSSE();
    f.sse2 = S::hasSSE2();
    f.sse3 = S::hasSSE3();
    f.ssse3 = S::hasSSSE3();
    f.sse41 = S::hasSSE41();
    f.sse42 = S::hasSSE42();
    f.avx = S::hasAVX();
    f.avx2 = S::hasAVX2();
    f.avx512f = S::hasAVX512F();
    f.avx512vl = S::hasAVX512VL();
    f.fma3 = S::hasFMA3();
    f.neon = S::hasNeon();
    return f;
}

bool has_avx() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The builtin's processor data may not be filled in yet when this runs during static
    // initialisation, so it is initialised first.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

bool has_avx512() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    // Both extensions must be present; foundation alone counts as no AVX-512.
    return __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0;
#else
    return false;
#endif
}

bool has_fma() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") != 0;
#else
    return false;
#endif
}

void zero_sleep() noexcept
{
    sched_yield();
}

double thread_cpu_seconds (juce::Thread::ThreadID thread) noexcept
{
    if (thread == nullptr)
        return -1.0;
    clockid_t clock {};
    timespec time {};
    // A failure of either the clock lookup or the clock read gives -1.
    if (pthread_getcpuclockid ((pthread_t) thread, &clock) != 0 || clock_gettime (clock, &time) != 0)
        return -1.0;
    // Example: 2 s and 500000000 ns give 2.5.
    return (double) time.tv_sec + (double) time.tv_nsec * 1.0e-9;
}
}
