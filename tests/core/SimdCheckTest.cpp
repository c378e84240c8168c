/*
 * Tests the SIMD capability checks. cpu_simd_level maps a CpuFeatures record to the name of its
 * highest standard, and the describe functions build the log header texts. simd_self_test_failed
 * runs the checks once, keeping counts and the outcome in the shared simd_test_state, and writes
 * one static log line. SimdSelfTest clears that shared state per test, restores it afterwards and
 * reads static lines back from the plugin log file.
 */
#include "core/PluginLog.h"
#include "core/SimdCheck.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vexa
{
TEST (SimdCheck, NamesTheBestStandardThatTheProcessorReports)
{
    // up_to sets sse for any level from 0 up, then ladder entries 0 through level; up_to(2) sets
    // sse, sse2, sse3 and ssse3, while up_to(-1) sets nothing.
    auto up_to = [] (int level)
    {
        platform::CpuFeatures f;
        bool* ladder[] = { &f.sse2, &f.sse3, &f.ssse3, &f.sse41, &f.sse42, &f.avx, &f.avx2 };
        f.sse = level >= 0;
        for (int i = 0; i <= level && i < 7; ++i)
            *ladder[i] = true;
        return f;
    };
    platform::CpuFeatures neon;
    neon.neon = true;

    struct Case { platform::CpuFeatures features; const char* expected; };
    // Each case expects the highest flag set; a record with only neon is named "NEON", and one
    // with no flags "unknown".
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
    EXPECT_EQ (describe_plugin_simd(), "Plugin variant expects CPU with SSE using 4 floats per instruction. ");
    EXPECT_EQ (describe_cpu_simd(), "CPU supports SIMD with " + cpu_simd_level() + " standard.");
    // Every x86-64 processor has SSE.
    EXPECT_TRUE (cpu_supports_plugin_simd());
    EXPECT_EQ (describe_simd_compatibility(), "CPU is compatible with the plugin variant.");
}
}

namespace vexa
{
namespace
{
    // Each test starts from a process that has not run the self-test and leaves the real
    // process state as it found it.
    class SimdSelfTest : public test::UserFoldersTest
    {
    protected:
        void SetUp() override
        {
            test::UserFoldersTest::SetUp();
            // The real state is saved before clearing it, so TearDown can put it back for later
            // tests.
            saved_ = simd_test_state();
            simd_test_state() = {};
            // The log is created after the state is cleared, so the self-test it triggers starts
            // from scratch.
            log_ = std::make_unique<PluginLog>();
        }

        void TearDown() override
        {
            // The log goes before the state is restored, so nothing it does on the way out touches
            // the restored state.
            log_.reset();
            simd_test_state() = saved_;
            test::UserFoldersTest::TearDown();
        }

        // The texts of the static lines written so far.
        juce::StringArray static_lines() const
        {
            juce::StringArray result;
            // Keeps only the text after the static marker of each log line.
            for (auto& line : juce::StringArray::fromLines (log_->get_log_file().loadFileAsString()))
                if (line.contains (" [ STATIC ] (-) "))
                    result.add (line.fromFirstOccurrenceOf (" [ STATIC ] (-) ", false, false));
            return result;
        }

    private:
        SimdTestState saved_;
        std::unique_ptr<PluginLog> log_;
    };
}

TEST_F (SimdSelfTest, APassingRunLogsOneSummaryOncePerProcess)
{
    EXPECT_FALSE (simd_self_test_failed());
    EXPECT_EQ (simd_test_state().simd_check_count, 23);
    // A passing run logs a single summary line with the check count.
    EXPECT_EQ (static_lines(), juce::StringArray ("Performed 23 SIMD checks w/o any issue."));

    // A second processor only reads the outcome.
    EXPECT_FALSE (simd_self_test_failed());
    // A second call reads the stored outcome: the count stays at 23, and no second line is
    // written.
    EXPECT_EQ (simd_test_state().simd_check_count, 23);
    EXPECT_EQ (static_lines().size(), 1);
}

TEST_F (SimdSelfTest, AFailedCheckIsLoggedByNameAndSuppressesTheSummary)
{
    // A failed check returns false and logs its name followed by a row of 52 '#'.
    EXPECT_FALSE (check_simd (false, "limits 1 test "));
    EXPECT_EQ (static_lines(), juce::StringArray ("ERROR: error when running SIMD check: limits 1 test  "
                                                  + juce::String::repeatedString ("#", 52)));

    EXPECT_TRUE (simd_self_test_failed());
    // The count is one more than a passing run's, so the regular checks still ran after the
    // failure.
    EXPECT_EQ (simd_test_state().simd_check_count, 24); // the remaining checks still ran
    EXPECT_EQ (static_lines().size(), 1);               // all passed, yet no summary

    // Later calls report the stored failure without running the checks again.
    EXPECT_TRUE (simd_self_test_failed());
    EXPECT_EQ (simd_test_state().simd_check_count, 24);
}

using SimdSelfTestThread = SimdSelfTest;

// Hosts may create instances on several threads at once: the self-test still runs once.
TEST_F (SimdSelfTestThread, InstancesStartingTogetherRunTheChecksOnce)
{
    constexpr int rounds = 200;
    constexpr int starters = 4;
    for (int round = 0; round < rounds; ++round)
    {
        // Each round clears the state so the self-test runs anew.
        simd_test_state() = {};
        std::atomic<int> waiting { starters };
        std::atomic<int> failed { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < starters; ++t)
            threads.emplace_back ([&]
            {
                // Each thread counts itself in, then spins until all four are ready, so their
                // calls start at about the same time.
                --waiting;
                while (waiting.load() > 0) {}
                failed += simd_self_test_failed() ? 1 : 0;
            });
        for (auto& t : threads)
            t.join();

        EXPECT_EQ (failed.load(), 0) << round;
        EXPECT_TRUE (simd_test_state().simd_test_done) << round;
        // A count of 23 rather than a multiple of it shows the checks ran only once despite four
        // callers.
        ASSERT_EQ (simd_test_state().simd_check_count, 23) << round;
    }
    // The state is cleared every round, so the log gets exactly one summary per round.
    EXPECT_EQ (static_lines().size(), rounds) << "one summary per run";
}
}
