/*
 * Checks the test harness itself. It confirms that the allocation counter sees allocations made
 * through new and through JUCE, and that ScopedUserFolders redirects HOME and then restores it. It
 * also checks that pump_until lets a queued async call run. In sanitizer builds it checks that
 * RealtimeGuard aborts on an allocation.
 */
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <vector>

namespace vexa::test
{
TEST (Harness, AllocationCounterSeesNewOnEveryPath)
{
    ScopedAllocationCount count;
    auto vec = std::make_unique<std::vector<int>> (100);
    juce::String text ("a string long enough to need its own heap block");
    text << " and more";
    // At least three allocations are expected: the vector object, its 100 ints, and the string's
    // own heap text.
    EXPECT_GE (count.allocations(), 3u);
}

TEST (Harness, UserFoldersAreTemporary)
{
    const auto real_home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    {
        ScopedUserFolders folders;
        EXPECT_TRUE (folders.root().isDirectory());
        EXPECT_TRUE (juce::File (juce::SystemStats::getEnvironmentVariable ("OMBREX_APPDATA_ROOT", {}))
                         .isAChildOf (folders.root()));
        EXPECT_NE (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})), real_home);
    }
    EXPECT_EQ (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})), real_home);
}

TEST (Harness, MessageLoopRunsTimersAndAsyncCalls)
{
    bool called = false;
    juce::MessageManager::callAsync ([&] { called = true; });
    EXPECT_TRUE (pump_until ([&] { return called; }, 1000));
}

#if OMBREX_WITH_RTSAN
TEST (HarnessDeathTest, RealtimeGuardAbortsOnAllocation)
{
    // The threadsafe style re-runs the binary for the death statement, which suits a process that
    // has already started other threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            RealtimeGuard guard;
            auto* leaked = new std::vector<float> (64);
            (void) leaked;
        },
        "Real-time violation");
}
#endif
}
