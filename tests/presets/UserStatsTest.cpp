#include "presets/UserStats.h"

#include "core/InstanceLog.h"
#include "core/Paths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
using UserStatsTest = test::UserFoldersTest;

TEST_F (UserStatsTest, CountsUnderTheFirstTwoWords)
{
    UserStats stats;
    for (const char* name : { "Change ADSR attack", "Change ADSR release and sustain level", "Add  tag", "Undo", "" })
        stats.count (name);
    EXPECT_EQ (stats.as_lines (stats),
               juce::StringArray ({ " : 1", "Add : 1", "Change ADSR: 2", "Undo : 1" }));
}

TEST_F (UserStatsTest, SaveMergesIntoTheFileOrReplacesAnUnreadableOne)
{
    test::InstanceLog log;
    const auto file = get_user_product_dir().getChildFile ("use_stats.txt");
    UserStats run;
    run.count ("Change ADSR attack");
    run.count ("Change ADSR decay");
    run.count ("Add tag X");

    struct Case
    {
        juce::String before;
        bool readable;
        juce::StringArray after;
    };
    const Case cases[] = {
        { "", false, { "Add tag: 1", "Change ADSR: 2" } },
        { "[6327822, [\"Change ADSR\", \"Zoom in\"], [5, 1]]", true, { "Add tag: 1", "Change ADSR: 7", "Zoom in: 1" } },
        { "[6327822, [\"Change ADSR\", \"Zoom in\"], [5]]", false, { "Add tag: 1", "Change ADSR: 2" } },
        { "[1, [], []]", false, { "Add tag: 1", "Change ADSR: 2" } },
    };
    for (const auto& c : cases)
    {
        file.replaceWithText (c.before);
        const int complaints = log.count_lines_containing ("Cant read global user stats, save session stats.");
        UserStats::save (run);
        const auto [stored, ok] = UserStats::from_var (juce::JSON::parse (file.loadFileAsString()));
        ASSERT_TRUE (ok) << c.before;
        EXPECT_EQ (UserStats::as_lines (stored), c.after) << c.before;
        EXPECT_EQ (log.count_lines_containing ("Cant read global user stats, save session stats."), complaints + (c.readable ? 0 : 1));
    }
}
}
