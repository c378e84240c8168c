#pragma once

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#if OMBREX_WITH_RTSAN
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
#endif

namespace vexa::test
{
// Marks its scope as audio-thread code. With the RealtimeSanitizer runtime linked, any
// allocation, lock or blocking call inside aborts the test with a stack trace; in every
// build, an allocation by this thread inside the scope fails the test.
class RealtimeGuard
{
public:
    RealtimeGuard() noexcept
    {
#if OMBREX_WITH_RTSAN
        __rtsan_realtime_enter();
#endif
    }

    ~RealtimeGuard()
    {
#if OMBREX_WITH_RTSAN
        __rtsan_realtime_exit();
#endif
        EXPECT_EQ (allocations_.allocations(), 0u) << "allocation on the audio path";
    }

    RealtimeGuard (const RealtimeGuard&) = delete;
    RealtimeGuard& operator= (const RealtimeGuard&) = delete;

private:
    ScopedThreadAllocationCount allocations_;
};
}
