/*
 * Tests PsolaIndex and the cycle-cutting functions beside it. PsolaIndex takes marks and a length,
 * and gives a median, a lookup over 32-sample blocks, and the three marks around a position.
 * Stored marks are cut where they stop rising. segment_cycles, find_cycle_marks and
 * find_whole_period_marks are checked on sines whose period is known, so every expected mark is a
 * multiple of that period.
 */
#include "sources/PsolaIndex.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vexa
{
TEST (PsolaIndex, MedianAndLookupFollowTheMarks)
{
    PsolaIndex index ({ 0, 100, 250 }, 400);
    EXPECT_FLOAT_EQ (index.median, 150.0f);

    // Block b starts at sample 32 b: mark 1 is passed from block 4 (128), mark 2 from block 8 (256).
    const int expected[] = { 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2 };
    // 400 samples in blocks of 32 need 13 entries, the last one starting at 384.
    ASSERT_EQ (index.lookup.size(), std::size (expected));
    for (size_t b = 0; b < index.lookup.size(); ++b)
        EXPECT_EQ (index.lookup[b], expected[b]) << "block " << b;
}

TEST (PsolaIndex, MarksAroundStayInsideTheMarks)
{
    PsolaIndex index ({ 0, 100, 200, 300, 400 }, 500);
    // x is a fraction of the length: 0.3 of 500 is sample 150, whose triple starts at mark 100.
    struct Case { float x; std::array<int, 3> marks; };
    const Case cases[] = {
        { 0.0f, { 0, 100, 200 } },
        { 0.3f, { 100, 200, 300 } },    // sample 150
        { 0.99f, { 200, 300, 400 } },   // the last full triple, never beyond the marks
        { 1.0f, { 200, 300, 400 } },    // beyond the lookup table
        { -0.7f, { 100, 200, 300 } },   // counted from the end: 0.3
        { std::nanf (""), { 0, 100, 200 } },
    };
    // Positions past the end, negative positions and NaN are all expected to give a full triple
    // inside the marks.
    for (auto& c : cases)
        EXPECT_EQ (index.marks_around (c.x), c.marks) << c.x;
}

TEST (PsolaIndex, StoredMarksThatStopAscendingAreCutThere)
{
    struct Case { std::vector<int> marks; std::vector<int> kept; float median; };
    // Marks are kept up to the first one that does not rise, so 0, 100, 50, 300 keeps 0 and 100. A
    // negative first mark keeps none.
    const Case cases[] = {
        { { 0, 0, 0 }, { 0 }, 0.0f },
        { { 0, 100, 50, 300 }, { 0, 100 }, 100.0f },
        { { -5, 10, 20 }, {}, 0.0f },
    };
    for (auto& c : cases)
    {
        PsolaIndex index (c.marks, 400);
        EXPECT_EQ (index.marks, c.kept);
        EXPECT_FLOAT_EQ (index.median, c.median);
        // With fewer than three marks left, any position gives zeros.
        EXPECT_EQ (index.marks_around (0.5f), (std::array<int, 3> { 0, 0, 0 }));
    }
}

TEST (CycleSegmentation, PeriodicSignalIsCutAtEveryPeriod)
{
    std::vector<float> x (1000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) i / 100.0) + 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) i / 50.0);

    // Lags 64 to 128 contain the 100-sample period, so every mark is expected at a multiple of
    // 100.
    const auto [marks, cost] = segment_cycles (x, 64, 128);
    ASSERT_GE (marks.size(), 9u);
    for (size_t k = 0; k < marks.size(); ++k)
        EXPECT_EQ (marks[k], 100 * (int) k) << k;
    // One mark a cycle beyond the last one reached.
    EXPECT_GE (marks.back(), 900);

    // 50 samples are fewer than the smallest lag, so only the mark at 0 is found.
    EXPECT_EQ (segment_cycles (std::vector<float> (50, 0.5f), 64, 128).first, std::vector<int> { 0 });
    // With lags 0 and −3, every sample becomes a mark: 1000 samples give 1001 marks, 0 to 1000.
    EXPECT_EQ (segment_cycles (x, 0, -3).first.size(), x.size() + 1) << "a lag of at least 1 always advances";
}

TEST (CycleSegmentation, FindCycleMarksKeepsTheFirstCandidateUnlessALaterOneIsStrictlyCheaper)
{
    std::vector<float> x (2000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) i / 100.0);

    // 30 searches 30..60 and misses the period; 50 searches 50..100 and finds it at no cost.
    // 100 also finds 100 (cost 0 as well), so it never replaces 50.
    struct Case { std::vector<int> candidates; int first_lag; };
    // Non-positive candidates are expected to give no marks at all.
    const Case cases[] = {
        { { 30, 50 }, 100 },
        { { 50, 100 }, 100 },
        { { 50, 30 }, 100 },
        { { 0, -4 }, -1 },
    };
    for (auto& c : cases)
    {
        const auto marks = find_cycle_marks (x, c.candidates);
        if (c.first_lag < 0)
            EXPECT_TRUE (marks.empty());
        else if (marks.size() < 2)
            ADD_FAILURE() << "too few marks for " << c.candidates[0];
        else
            EXPECT_EQ (marks[1], c.first_lag) << c.candidates[0];
    }
}
TEST (CycleSegmentation, WholePeriodCutsKeepTheirLengthThroughASwellAndADecay)
{
    // Five periods of 80.2 samples make 401, the only count below 512 samples that is nearly whole.
    constexpr double period = 80.2;
    struct Case { const char* what; std::function<double (double)> level; };
    const Case cases[] = {
        { "steady", [] (double) { return 1.0; } },
        { "swelling", [] (double i) { return std::min (1.0, i / 600.0); } },
        { "decaying", [] (double i) { return std::exp (-i / 3000.0); } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x (8000);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * (double) i / period;
            x[i] = (float) (c.level ((double) i) * (std::sin (phase) + 0.3 * std::sin (2.0 * phase + 1.0)));
        }
        // Cuts are whole numbers of periods under 512: 5 × 80.2 = 401.
        const auto [marks, periods] = find_whole_period_marks (x, period, 512);
        EXPECT_EQ (periods, 5) << c.what;
        // 8000 samples fit the marks 0 to 18 × 401 = 7218, which is 19 marks.
        ASSERT_GE (marks.size(), 19u) << c.what;
        for (size_t k = 0; k < marks.size(); ++k)
            EXPECT_EQ (marks[k], 401 * (int) k) << c.what << " mark " << k;
    }

    // A period of 0.5 on a constant signal gives only the mark at 0 and no periods.
    const auto [marks, periods] = find_whole_period_marks (std::vector<float> (100, 1.0f), 0.5, 512);
    EXPECT_EQ (marks, std::vector<int> { 0 });
    EXPECT_EQ (periods, 0);
}
}
