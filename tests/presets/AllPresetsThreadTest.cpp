#include "presets/AllPresets.h"

#include "PresetLibraryKit.h"
#include "core/Paths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using test::names_of;
using test::write_preset;

struct AllPresetsThreadTest : public test::UserFoldersTest
{
    Atom<bool> closing { false };
};

struct Counter : public Receiver
{
    ~Counter() override { unlink_all(); }
    int changes = 0;
};
}

TEST_F (AllPresetsThreadTest, WalksTheRootsThenFollowsTheObserver)
{
    const auto user = get_user_presets_dir();
    const auto factory = get_factory_presets_dir();
    const auto a = write_preset (user.getChildFile ("Leads/a.ombrex"));
    const auto b = write_preset (factory.getChildFile ("b.ombrex"), { "OLD" });
    const auto c = write_preset (get_packs_dir().getChildFile ("Cinematic/Pads/c.ombrex"));
    const auto g1 = write_preset (user.getChildFile ("Gone/g1.ombrex"));
    const auto g2 = write_preset (user.getChildFile ("Gone/g2.ombrex"));
    test::make_file (user.getChildFile ("readme.txt"));
    test::make_file (user.getChildFile ("broken.ombrex"), "not a preset");
    write_preset (user.getChildFile (".hidden/h.ombrex"));

    AllPresets all (&closing);
    auto sorted = names_of (all.get_presets());
    sorted.sort (false);
    EXPECT_EQ (sorted, juce::StringArray ({ "A", "B", "C", "G1", "G2" }));
    // Roots in their order: USER before FACTORY before PACKS.
    EXPECT_LT (all.index_of (g1), all.index_of (b));
    EXPECT_LT (all.index_of (b), all.index_of (c));
    EXPECT_EQ (all.index_of (juce::File (b.getFullPathName().toUpperCase())),
               juce::File::areFileNamesCaseSensitive() ? -1 : all.index_of (b));  // as the file system compares names
    EXPECT_EQ (all.index_of (user.getChildFile ("none.ombrex")), -1);

    Counter counter;
    all._on_change.add_connection (&counter, [&] { ++counter.changes; });

    const int b_index = all.index_of (b);
    const auto added = write_preset (user.getChildFile ("Leads/new.ombrex"));
    test::make_file (user.getChildFile ("Leads/other.txt"));
    test::make_file (user.getChildFile ("Leads/unreadable.ombrex"), "garbage");
    const auto renamed = a.getSiblingFile ("a renamed.ombrex");
    ASSERT_TRUE (a.moveFileTo (renamed));
    write_preset (b, { "NEW" });
    ASSERT_TRUE (b.setLastModificationTime (b.getLastModificationTime() + juce::RelativeTime::seconds (10)));
    ASSERT_TRUE (user.getChildFile ("Gone").deleteRecursively());

    // The changes may be found in one pass or spread over two.
    ASSERT_TRUE (test::pump_until ([&] { return counter.changes >= 6; }, 8000));
    test::pump_message_loop (200);

    // added, renamed (removed + added), changed, two removed: one change signal each.
    EXPECT_EQ (counter.changes, 6);
    const auto& presets = all.get_presets();
    ASSERT_EQ (presets.size(), 4);
    EXPECT_EQ (all.index_of (b), b_index - 3);  // a, g1 and g2 stood before it
    EXPECT_EQ (presets.getReference (all.index_of (b))->tags, juce::StringArray ("NEW"));
    EXPECT_EQ (all.index_of (a), -1);
    EXPECT_EQ (all.index_of (g1), -1);
    EXPECT_EQ (all.index_of (g2), -1);
    // The new file and the renamed one are appended at the end.
    EXPECT_GE (all.index_of (added), 2);
    EXPECT_GE (all.index_of (renamed), 2);

    // A changed file that is not listed stays unlisted until the next full walk.
    all._file_changed (user.getChildFile ("Leads/unreadable.ombrex"));
    EXPECT_EQ (presets.size(), 4);
    write_preset (user.getChildFile ("Leads/unreadable.ombrex"));
    all._file_changed (user.getChildFile ("Leads/unreadable.ombrex"));
    EXPECT_EQ (presets.size(), 4);
    all.reset();
    EXPECT_EQ (all.get_presets().size(), 5);

    closing = true;
}

// Where file names are case-sensitive, two presets whose names differ only in case are two
// entries: a change or removal of one never touches the other's entry.
TEST_F (AllPresetsThreadTest, NamesThatDifferOnlyInCaseAreSeparateEntries)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "file names ignore case on this system";

    const auto user = get_user_presets_dir();
    const auto lower = write_preset (user.getChildFile ("pad.ombrex"), { "LOWER" });
    const auto upper = write_preset (user.getChildFile ("Pad.ombrex"), { "UPPER" });
    AllPresets all (&closing);
    ASSERT_EQ (all.get_presets().size(), 2);

    struct Case { juce::File file; const char* tag; };
    for (const auto& c : { Case { lower, "LOWER" }, Case { upper, "UPPER" } })
    {
        const int i = all.index_of (c.file);
        ASSERT_GE (i, 0) << c.tag;
        EXPECT_EQ (all.get_presets().getReference (i)->file, c.file) << c.tag;
    }

    write_preset (upper, { "CHANGED" });
    all._file_changed (upper);
    EXPECT_EQ (all.get_presets().getReference (all.index_of (lower))->tags, juce::StringArray ("LOWER"));
    EXPECT_EQ (all.get_presets().getReference (all.index_of (upper))->tags, juce::StringArray ("CHANGED"));

    ASSERT_TRUE (upper.deleteFile());
    all._file_removed (upper);
    ASSERT_EQ (all.get_presets().size(), 1);
    EXPECT_EQ (all.get_presets().getReference (0)->file, lower);
    closing = true;
}
}
