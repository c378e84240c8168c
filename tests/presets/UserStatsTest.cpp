/*
 * Tests UserStats, which counts user actions under a key made of the first two space-separated
 * words of their names, formats the counts as "key: count" lines sorted by key, merges a run's
 * counts into a stats file in the user product folder, and logs counts under a title. save adds
 * the run's counts to those stored when the file can be read; otherwise it copies non-empty
 * content to a .bak file, writes the run's counts alone and logs one complaint.
 */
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
    // Keys join the first two words with a space even when the second is missing or empty: "Undo"
    // gives "Undo ", "Add  tag" (two spaces) gives "Add " and an empty name gives " ", which is
    // why those lines show a space before the colon. Both "Change ADSR ..." names fall under
    // "Change ADSR", giving 2.
    EXPECT_EQ (stats.as_lines (stats),
               juce::StringArray ({ " : 1", "Add : 1", "Change ADSR: 2", "Undo : 1" }));
}

TEST_F (UserStatsTest, SaveMergesIntoTheFileOrReplacesAnUnreadableOne)
{
    test::InstanceLog log;
    // The stats file that save reads and writes.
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
    // A readable file is a three-element array whose name list and count list line up; the run's
    // counts are added to it, so "Change ADSR" becomes 5 + 2 = 7 and "Zoom in" keeps its 1. A
    // count list shorter than the name list and the "[1, [], []]" content are both treated as
    // unreadable, like empty text, and leave only the run's counts.
    const Case cases[] = {
        { "", false, { "Add tag: 1", "Change ADSR: 2" } },
        { "[6327822, [\"Change ADSR\", \"Zoom in\"], [5, 1]]", true, { "Add tag: 1", "Change ADSR: 7", "Zoom in: 1" } },
        { "[6327822, [\"Change ADSR\", \"Zoom in\"], [5]]", false, { "Add tag: 1", "Change ADSR: 2" } },
        { "[1, [], []]", false, { "Add tag: 1", "Change ADSR: 2" } },
    };
    const auto backup = file.getSiblingFile ("use_stats.txt.bak");
    for (const auto& c : cases)
    {
        file.replaceWithText (c.before);
        backup.deleteFile();
        const int complaints = log.count_lines_containing ("Cant read global user stats, save session stats.");
        UserStats::save (run);
        // Unreadable counts are kept aside, never lost.
        EXPECT_EQ (backup.existsAsFile(), ! c.readable && c.before.isNotEmpty()) << c.before;
        if (backup.existsAsFile())
        {
            EXPECT_EQ (backup.loadFileAsString(), c.before);
        }
        EXPECT_FALSE (file.loadFileAsString().replace ("\r\n", "").containsChar ('\n')) << "CR LF line ends";
        // from_var returns the counts and whether they were readable; the file save wrote must
        // always read back.
        const auto [stored, ok] = UserStats::from_var (juce::JSON::parse (file.loadFileAsString()));
        ASSERT_TRUE (ok) << c.before;
        EXPECT_EQ (UserStats::as_lines (stored), c.after) << c.before;
        // Each unreadable file, the empty one included, adds exactly one complaint line to the
        // log.
        EXPECT_EQ (log.count_lines_containing ("Cant read global user stats, save session stats."), complaints + (c.readable ? 0 : 1));
    }
}

TEST_F (UserStatsTest, LogWritesTitleEntriesInKeyOrderAndTheHyphenLine)
{
    test::InstanceLog log;
    UserStats stats;
    // With no counts, log writes only the title and the closing hyphen line.
    UserStats::log (stats, "session");
    stats.count ("Zoom in");
    stats.count ("Add tag Bass");
    stats.count ("Add tag Lead");
    UserStats::log (stats, "global");
    // "Add tag Bass" and "Add tag Lead" share the key "Add tag" and log as 2, and it comes before
    // "Zoom in" in key order.
    EXPECT_EQ (log.static_texts(), juce::StringArray ({ "User Stats: session", "-----------", "User Stats: global",
                                                        "Add tag: 2", "Zoom in: 1", "-----------" }));
}
}
