#include "core/SortHelper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <random>

namespace vexa
{
// The comparison table ships inside the plug-in as a JUCE unit test; it must pass.
TEST (SortHelper, BuiltInComparisonTestPasses)
{
    juce::UnitTest* built_in = nullptr;
    for (auto* t : juce::UnitTest::getAllTests())
        if (t->getName() == "SortHelperTest")
            built_in = t;
    ASSERT_NE (built_in, nullptr);
    EXPECT_EQ (built_in->getCategory(), "");

    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTests ({ built_in });
    ASSERT_EQ (runner.getNumResults(), 1);
    EXPECT_EQ (runner.getResult (0)->subcategoryName, "patch name comparison");
    EXPECT_EQ (runner.getResult (0)->failures, 0);
    EXPECT_EQ (runner.getResult (0)->passes, 19);
}

TEST (SortHelper, NamesCompareByTextAndTrailingNumber)
{
    struct Case { const char* a; const char* b; bool a_first; bool b_first; };
    const Case cases[] = {
        { "bass 10", "BASS 10", false, false },     // case does not count
        { "Pad 99", "Pad 100", true, false },
        { "A9", "A10", true, false },
        { "Syn(2)", "SYN2", false, false },          // parentheses vanish first
        { "5", "A 1", true, false },                 // a bare number has an empty prefix
        { "SYN 1", "SYN1", true, false },            // equal numbers: the blank sorts before the digit
        { "take007", "take7", true, false },         // equal values: the full texts decide
        { "Lead 99999999999999999999", "Lead 100000000000000000000", true, false }, // longer than 64 bits
        { "Lead 0", "Lead", false, true },
        { "  Pad  ", "Pad", false, false },
        { "X", "X", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SortHelper::compare_names (c.a, c.b), c.a_first) << c.a << " / " << c.b;
        EXPECT_EQ (SortHelper::compare_names (c.b, c.a), c.b_first) << c.b << " / " << c.a;
    }
}

class SortHelperFiles : public test::UserFoldersTest {};

TEST_F (SortHelperFiles, FilesSortByNameWithoutExtension)
{
    const auto dir = folders().root();
    juce::Array<juce::File> files;
    for (auto* name : { "Lead 10.ombrex", "lead 2.wav", "(Bass).ombrex", "Arp.x", "Lead 1" })
        files.add (dir.getChildFile (name));

    SortHelper::sort (files);

    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    EXPECT_EQ (names.joinIntoString ("|"), "Arp.x|(Bass).ombrex|Lead 1|lead 2.wav|Lead 10.ombrex");
}

// "A 1" < "A 2" < "A -1" < "A 1": the sort must still keep every item and finish.
TEST (SortHelper, SortSurvivesAComparisonThatIsNotTransitive)
{
    juce::Array<juce::String> names;
    const char* cycle[] = { "A 1", "A 2", "A -1", "b", "A 10" };
    for (int i = 0; i < 2000; ++i)
        names.add (cycle[i % 5]);

    std::mt19937 random (7);
    std::shuffle (names.begin(), names.end(), random);

    SortHelper::sort (names, [] (const juce::String& s) { return s; });

    ASSERT_EQ (names.size(), 2000);
    for (auto* name : cycle)
    {
        int count = 0;
        for (const auto& n : names)
            count += n == name ? 1 : 0;
        EXPECT_EQ (count, 400) << name;
    }
}
}
