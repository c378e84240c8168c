/*
 * Tests preset collections, which are stored as text files of preset keys, and the group that
 * holds several of them and follows changes made by another instance. Each collection file sits in
 * the collections folder as NAME.txt, with one key per line joined by CRLF. The tests read and
 * write these files directly and compare the exact stored text after each add, remove or save.
 * Groups come from make_group with five fixed names and are given the address of the fixture's
 * closing flag. Every test that makes a group sets that flag to true at its end.
 */
#include "presets/PresetCollection.h"

#include "PresetLibraryKit.h"
#include "core/Paths.h"
#include "presets/PresetLocation.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{
namespace
{
// Adds helpers on top of the user folders fixture for user preset paths, raw collection text and a
// five-collection group.
struct PresetCollectionThreadTest : public test::UserFoldersTest
{
    // Resolves a path below the user presets folder, and slashes give sub-folders, as in "Leads/my
    // lead.ombrex". The file is not created.
    juce::File user_preset (const juce::String& path) const { return get_user_presets_dir().getChildFile (path); }

    // Reads what is on disk, not the in-memory keys, so a test sees only what a save has written.
    static juce::String file_text (const PresetCollection& c) { return c.file.loadFileAsString(); }

    std::shared_ptr<PresetCollectionGroup> make_group()
    {
        // The group is built with the address of the fixture's closing flag, so the flag must be a
        // fixture member and not a local.
        auto group = std::make_shared<PresetCollectionGroup> (&closing);
        // The order matters: has_collection ("SET 3") is expected to give 3, and get_collection_at
        // (5) to give nullptr.
        for (auto name : { "FAVED", "SET 1", "SET 2", "SET 3", "SET 4" })
            group->add_collection (name);
        return group;
    }

    // Set to true at the end of each test that made a group.
    Atom<bool> closing { false };
};

// Collects the collection names reported to it. The destructor calls unlink_all, and that body
// runs before the names member is destroyed.
struct Names : public Receiver
{
    ~Names() override { unlink_all(); }
    juce::StringArray names;
};
}

TEST_F (PresetCollectionThreadTest, FileFormatAndMembership)
{
    const auto lead = test::write_preset (user_preset ("Leads/my lead.ombrex"));
    const auto pad = test::write_preset (user_preset ("pad.ombrex"));

    PresetCollection faved ("FAVED");
    EXPECT_EQ (faved.file, get_collections_dir().getChildFile ("FAVED.txt"));
    EXPECT_TRUE (faved.keys.isEmpty());

    // The lead's key matches, which shows that the file name is upper-cased while the sub-folder
    // keeps its case. The factory key stays a member even though no such file exists.
    faved.file.replaceWithText ("USER:Leads:MY LEAD.ombrex\r\nFACTORY:PADS:WARM PAD.ombrex");
    EXPECT_TRUE (faved.contains (lead));
    EXPECT_FALSE (faved.contains (pad));

    faved.add (pad, true);
    // The second add of the same preset stores nothing more, so the key appears once.
    faved.add (pad, true);
    EXPECT_EQ (file_text (faved), "USER:Leads:MY LEAD.ombrex\r\nFACTORY:PADS:WARM PAD.ombrex\r\nUSER:PAD.ombrex");

    // Removing a preset that is not a member leaves the stored text as it was.
    faved.remove (user_preset ("not a member.ombrex"), true);
    EXPECT_EQ (file_text (faved), "USER:Leads:MY LEAD.ombrex\r\nFACTORY:PADS:WARM PAD.ombrex\r\nUSER:PAD.ombrex");

    // Both keys go in one call and are saved, so only the factory key is left.
    faved.remove_files ({ lead, pad });
    EXPECT_EQ (file_text (faved), "FACTORY:PADS:WARM PAD.ombrex");
    faved.keys.clear();
    // Saving an empty key list still leaves the file in place, with a size of zero.
    faved.save();
    EXPECT_TRUE (faved.file.existsAsFile());
    EXPECT_EQ (faved.file.getSize(), 0);

    // An unsaved preset is a member in memory only.
    EXPECT_FALSE (faved.contains (juce::File()));
    // With an empty File the member is added in memory while the file stays at zero bytes,
    // although save is true.
    faved.add (juce::File(), true);
    EXPECT_TRUE (faved.contains (juce::File()));
    EXPECT_EQ (faved.file.getSize(), 0);
    // Toggling an existing member removes it again.
    faved.toggle_member (juce::File());
    EXPECT_FALSE (faved.contains (juce::File()));
}

// Changes held in memory reach the file with the next saving change, whatever was asked in
// between; a change made on top of nothing unsaved still starts from what another instance
// stored in the meantime.
TEST_F (PresetCollectionThreadTest, ASavingChangeKeepsTheChangesNotYetSaved)
{
    // outside stands for another instance replacing the file; its save field is not read.
    enum Kind { add, remove, add_files, remove_files, ask, outside };
    struct Op { Kind kind; const char* preset; bool save; };
    struct Case { const char* what; std::vector<Op> ops; const char* stored; };
    // Each case starts from A and B stored. Kept keys stay in their order and new keys are
    // appended. For example, in "add, question, then saving add", asking about a does not lose the
    // unsaved x, so the save writes A, B, X, Y.
    const Case cases[] = {
        { "add, then saving add", { { add, "x", false }, { add, "y", true } }, "USER:A.ombrex\r\nUSER:B.ombrex\r\nUSER:X.ombrex\r\nUSER:Y.ombrex" },
        { "remove, then saving add", { { remove, "a", false }, { add, "y", true } }, "USER:B.ombrex\r\nUSER:Y.ombrex" },
        { "add, then saving remove", { { add, "x", false }, { remove, "a", true } }, "USER:B.ombrex\r\nUSER:X.ombrex" },
        { "add, then bulk add", { { add, "x", false }, { add_files, "y", true } }, "USER:A.ombrex\r\nUSER:B.ombrex\r\nUSER:X.ombrex\r\nUSER:Y.ombrex" },
        { "remove, then bulk remove", { { remove, "a", false }, { remove_files, "b", true } }, "" },
        { "add, question, then saving add", { { add, "x", false }, { ask, "a", false }, { add, "y", true } }, "USER:A.ombrex\r\nUSER:B.ombrex\r\nUSER:X.ombrex\r\nUSER:Y.ombrex" },
        { "outside write, then saving add", { { outside, "z", true }, { add, "y", true } }, "USER:Z.ombrex\r\nUSER:Y.ombrex" },
    };
    for (const auto& c : cases)
    {
        const auto file = get_collections_dir().getChildFile ("SET 3.txt");
        // Each case restores the two-key file and makes a fresh collection, so no case sees
        // another's state.
        ASSERT_TRUE (file.replaceWithText ("USER:A.ombrex\r\nUSER:B.ombrex"));
        PresetCollection set ("SET 3");
        for (const auto& op : c.ops)
        {
            // The names are lower case and the keys come out upper-cased, so "x" gives
            // USER:X.ombrex. The file need not exist.
            const auto preset = user_preset (juce::String (op.preset) + ".ombrex");
            switch (op.kind)
            {
                case add: set.add (preset, op.save); break;
                case remove: set.remove (preset, op.save); break;
                case add_files: set.add_files ({ preset }); break;
                case remove_files: set.remove_files ({ preset }); break;
                case ask: EXPECT_TRUE (set.contains (preset)) << c.what; break;
                // This collection holds nothing unsaved at this point, so the next saving add must
                // start from Z rather than from A and B.
                case outside: file.replaceWithText ("USER:Z.ombrex"); break;
            }
        }
        EXPECT_EQ (file.loadFileAsString(), c.stored) << c.what;
    }
}

TEST_F (PresetCollectionThreadTest, ReadingLines)
{
    struct Case
    {
        const char* text;
        juce::StringArray keys;
    };
    // CRLF, LF and CR each end a line. A trailing break gives an empty last key, so "\r\n\r\n"
    // gives three empty keys while an empty file gives none.
    const Case cases[] {
        { "", {} },
        { "a", { "a" } },
        { "a\r\nb", { "a", "b" } },
        { "a\nb\rc", { "a", "b", "c" } },
        { "a\r\n", { "a", "" } },
        { "\r\n\r\n", { "", "", "" } },
    };
    PresetCollection c ("SET 1");
    for (const auto& cs : cases)
    {
        c.file.replaceWithText (cs.text);
        c.load();
        // The failure message shows the line breaks escaped so that the case can be told apart.
        EXPECT_EQ (c.keys, cs.keys) << juce::String (cs.text).replace ("\r", "\\r").replace ("\n", "\\n");
    }
    // A missing file loads as an empty list and does not keep the previous case's keys.
    c.file.deleteFile();
    c.load();
    EXPECT_TRUE (c.keys.isEmpty());
}

TEST_F (PresetCollectionThreadTest, GroupLookupRenameAndRemoval)
{
    const auto old_file = test::write_preset (user_preset ("old.ombrex"));
    const auto new_file = user_preset ("new.ombrex");
    const auto other = test::write_preset (user_preset ("other.ombrex"));

    // Written before the group exists: changes must keep these members.
    get_collections_dir().getChildFile ("SET 2.txt").replaceWithText ("USER:OTHER.ombrex\r\nUSER:OLD.ombrex");

    auto group = make_group();
    EXPECT_EQ (group->collections.size(), 5);
    // A name that is already present adds nothing, so the count stays 5.
    group->add_collection ("FAVED");
    EXPECT_EQ (group->collections.size(), 5);
    // Lookup gives the index in creation order, matches case exactly, and gives -1 when the name
    // is absent.
    EXPECT_EQ (group->has_collection ("SET 3"), 3);
    EXPECT_EQ (group->has_collection ("set 3"), -1);
    EXPECT_EQ (group->get_collection_at (5), nullptr);
    EXPECT_EQ (group->get_collection ("SET 4")->name, "SET 4");
    EXPECT_FALSE (group->get_collection ("SET 4")->file.exists());  // written only by a save

    group->get_collection ("FAVED")->set_member (old_file, true);
    // The old key is replaced where it stood in every collection. SET 2 was loaded from the file
    // written before the group, so OTHER stays first and NEW takes OLD's place.
    group->rename_in_all (old_file, new_file);

    const auto text_of = [] (const juce::String& name)
    { return get_collections_dir().getChildFile (name + ".txt").loadFileAsString(); };
    EXPECT_EQ (text_of ("FAVED"), "USER:NEW.ombrex");
    EXPECT_EQ (text_of ("SET 2"), "USER:OTHER.ombrex\r\nUSER:NEW.ombrex");
    EXPECT_EQ (text_of ("SET 1"), "");

    // Only the matching key leaves SET 2; NEW stays.
    group->remove_from_all (other);
    EXPECT_EQ (text_of ("SET 2"), "USER:NEW.ombrex");
    closing = true;
}

TEST_F (PresetCollectionThreadTest, AnotherInstanceSavingIsReloadedAndReported)
{
    // Only changes of files that exist are followed; a file that appears is not handled.
    // Modification times have a resolution of one second here, so the earlier state is made older.
    const auto set_1 = get_collections_dir().getChildFile ("SET 1.txt");
    set_1.replaceWithText ("");
    set_1.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10));
    // Two groups over the same folder stand for two instances: ours only listens and theirs
    // writes.
    auto ours = make_group();
    auto theirs = make_group();
    const auto preset = test::write_preset (user_preset ("shared.ombrex"));

    Names changed;
    ours->_on_collection_changed.add_connection (&changed, [&] (juce::String name) { changed.names.add (name); });

    // This changes SET 1.txt on disk from the other group; ours must reload it and report "SET 1".
    theirs->get_collection ("SET 1")->set_member (preset, true);

    // Pumps messages until a name arrives, with a limit of 8000.
    ASSERT_TRUE (test::pump_until ([&] { return ! changed.names.isEmpty(); }, 8000));
    // Exactly one report, naming only SET 1.
    EXPECT_EQ (changed.names, juce::StringArray ("SET 1"));
    EXPECT_TRUE (ours->get_collection ("SET 1")->contains_key ("USER:SHARED.ombrex"));
    closing = true;
}

// Where file names are case-sensitive, "set 1.txt" is not the file of "SET 1": its changes
// reload nothing, while a change of "SET 2.txt" made at the same time is reported.
TEST_F (PresetCollectionThreadTest, OnlyTheCollectionsOwnFileReloadsIt)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "file names ignore case on this system";

    // Both files are made ten seconds old so that the writes below surely get a newer modification
    // time.
    const auto older = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (10);
    const auto set_2 = get_collections_dir().getChildFile ("SET 2.txt");
    const auto look_alike = get_collections_dir().getChildFile ("set 1.txt");
    for (const auto& f : { set_2, look_alike })
    {
        ASSERT_TRUE (f.replaceWithText (""));
        f.setLastModificationTime (older);
    }
    auto group = make_group();
    Names changed;
    group->_on_collection_changed.add_connection (&changed, [&] (juce::String name) { changed.names.add (name); });

    // The look-alike is written first and SET 2 second. After SET 2 is reported, 200 more of
    // pumping gives any report for the look-alike time to arrive.
    ASSERT_TRUE (look_alike.replaceWithText ("USER:STRAY.ombrex"));
    ASSERT_TRUE (set_2.replaceWithText ("USER:KEPT.ombrex"));

    ASSERT_TRUE (test::pump_until ([&] { return changed.names.contains ("SET 2"); }, 8000));
    test::pump_message_loop (200);
    // Only SET 2 may be reported, and SET 1 must not have taken the look-alike's key.
    EXPECT_EQ (changed.names, juce::StringArray ("SET 2"));
    EXPECT_FALSE (group->get_collection ("SET 1")->contains_key ("USER:STRAY.ombrex"));
    closing = true;
}
}
