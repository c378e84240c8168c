/*
 * Tests how preset files are found and placed: which folders count as roots, which files are
 * presets, which folders hold presets and in what order files come back. It also checks how a
 * file's root, pack, sub-folders, name and key follow from its path. The tests that use the
 * fixture work in fresh user, factory and packs folders. The factory folder lies under the common
 * product folder.
 */
#include "presets/PresetLocation.h"

#include "PresetTestFiles.h"
#include "core/Paths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
class PresetLocationTest : public test::UserFoldersTest
{
protected:
    juce::File user() const { return get_user_presets_dir(); }
    juce::File factory() const { return get_common_product_dir().getChildFile ("FACTORY"); }
    juce::File packs() const { return get_packs_dir(); }
};
}

TEST_F (PresetLocationTest, RootsListUserFactoryAndPacksByPathIgnoringCase)
{
    // Without packs, the roots are the user folder and then the factory folder. Passing true moves
    // the factory folder after the packs.
    EXPECT_EQ (get_preset_roots (false), juce::Array<juce::File> ({ user(), factory() }));
    EXPECT_FALSE (factory().exists());  // listed, not created

    // Packs are ordered by path ignoring case, so "a" comes before "B", and the dot-folder is not
    // listed.
    packs().getChildFile ("B").createDirectory();
    packs().getChildFile ("a").createDirectory();  // holds no preset: still a root
    packs().getChildFile (".hidden").createDirectory();
    const auto a = packs().getChildFile ("a"), b = packs().getChildFile ("B");

    EXPECT_EQ (get_preset_roots (false), juce::Array<juce::File> ({ user(), factory(), a, b }));
    EXPECT_EQ (get_preset_roots (true), juce::Array<juce::File> ({ user(), a, b, factory() }));

    // The packs folder is one named root, "PACKS", not one entry per pack.
    const auto named = get_named_preset_roots();
    ASSERT_EQ (named.size(), 3);
    EXPECT_EQ (named[0].name, "USER");
    EXPECT_EQ (named[0].folder, user());
    EXPECT_EQ (named[1].name, "FACTORY");
    EXPECT_EQ (named[1].folder, factory());
    EXPECT_EQ (named[2].name, "PACKS");
    EXPECT_EQ (named[2].folder, packs());

    // A deleted user folder comes back with the next call.
    user().deleteRecursively();
    get_named_preset_roots();
    EXPECT_TRUE (user().isDirectory());
}

TEST_F (PresetLocationTest, PresetFilesAreExistingFilesWithTheExactExtension)
{
    const auto dir = user().getChildFile ("kinds");
    test::make_file (dir.getChildFile ("x.ombrex"));
    test::make_file (dir.getChildFile ("X.OMBREX"));
    test::make_file (dir.getChildFile ("x.ombrex.txt"));
    test::make_file (dir.getChildFile ("noext"));
    dir.getChildFile ("a.ombrex").createDirectory();

    struct Case { juce::String path; bool expected; };
    // Only an existing file with exactly the lower-case extension passes. With "ignored" as the
    // second path, the list check gives the same answer as the first path.
    const Case cases[] = {
        { dir.getChildFile ("x.ombrex").getFullPathName(), true },
        { dir.getChildFile ("X.OMBREX").getFullPathName(), false },
        { dir.getChildFile ("x.ombrex.txt").getFullPathName(), false },
        { dir.getChildFile ("noext").getFullPathName(), false },
        { dir.getChildFile ("a.ombrex").getFullPathName(), false },   // a folder
        { dir.getChildFile ("gone.ombrex").getFullPathName(), false }, // missing
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (is_preset_file (juce::File (c.path)), c.expected) << c.path;
        EXPECT_EQ (is_preset_file_list ({ c.path, "ignored" }), c.expected) << c.path;
    }
    EXPECT_FALSE (is_preset_file (juce::File()));
    EXPECT_FALSE (is_preset_file_list ({}));
    // A relative path is not accepted as a preset file.
    EXPECT_FALSE (is_preset_file_list ({ "relative.ombrex" }));
}

TEST_F (PresetLocationTest, PresetFoldersAreRootsAndSubFoldersWithPresetsAtMostOneLevelDown)
{
    test::make_file (user().getChildFile ("top.ombrex"));
    test::make_file (user().getChildFile ("Leads/lead.ombrex"));
    test::make_file (user().getChildFile ("Deep/one/two/x.ombrex"));   // two levels down: not listed
    test::make_file (user().getChildFile ("Mixed/group/x.ombrex"));  // one level down: listed
    test::make_file (user().getChildFile ("Texts/readme.txt"));
    test::make_file (packs().getChildFile ("Cinematic/Pads/pad.ombrex"));

    // The user root and Leads hold presets directly, and Mixed counts through its group folder.
    // Deep is too far down and Texts holds no preset. For the pack, Cinematic/Pads is listed.
    EXPECT_EQ (get_preset_folders(),
               juce::Array<juce::File> ({ user(), user().getChildFile ("Leads"), user().getChildFile ("Mixed"),
                                          packs().getChildFile ("Cinematic/Pads") }));
}

TEST_F (PresetLocationTest, FindPresetFilesKeepsPresetsInNaturalOrder)
{
    const auto dir = user().getChildFile ("Bass");
    for (const char* name : { "Syn 11.ombrex", "Syn 2.ombrex", "notes.txt", "syn 1.ombrex", "Sub/deep.ombrex" })
        test::make_file (dir.getChildFile (name));

    // The natural order ignores case and compares numbers by value, giving syn 1, Syn 2, Syn 11.
    // notes.txt is skipped, and Sub/deep.ombrex counts only when searching recursively.
    const auto flat = find_preset_files (dir, false);
    ASSERT_EQ (flat.size(), 3);
    EXPECT_EQ (flat[0].getFileName(), "syn 1.ombrex");
    EXPECT_EQ (flat[1].getFileName(), "Syn 2.ombrex");
    EXPECT_EQ (flat[2].getFileName(), "Syn 11.ombrex");
    EXPECT_EQ (find_preset_files (dir, true).size(), 4);
    EXPECT_TRUE (find_preset_files (dir.getChildFile ("missing"), true).isEmpty());
}

TEST (StripNumberPrefix, DropsThreeCharactersAfterTwoDigitsOrUnderscores)
{
    struct Case { const char* in; const char* expected; };
    // When the first two characters are digits or underscores and the text is longer than three
    // characters, the first three are dropped. For example, "1_BASS" loses "1_B", while "01_" and
    // "123" stay as they are.
    const Case cases[] = {
        { "01_BASS", "BASS" }, { "1_BASS", "ASS" }, { "__X_Y", "_Y" },
        { "123", "123" },      { "01_", "01_" },    { "A1_X", "A1_X" }, { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (strip_number_prefix (c.in), juce::String (c.expected)) << c.in;
}

TEST_F (PresetLocationTest, LocationsAndKeysAcrossFactoryUserAndPacks)
{
    const auto outside = folders().root().getChildFile ("elsewhere/free.ombrex");

    struct Case
    {
        juce::File file;
        const char* root;
        const char* pack;
        juce::StringArray sub_folders;
        const char* name;
        juce::String key;
    };
    // The name is upper-cased, and one with no usable characters becomes PRESET. Pack keys carry
    // both PACKS and the pack, even for a loose file whose pack is PACKS itself. A file outside
    // every root gets its full path as its key.
    const Case cases[] = {
        { user().getChildFile ("Leads/my lead.ombrex"), "USER", "USER", { "Leads" }, "MY LEAD", "USER:Leads:MY LEAD.ombrex" },
        { user().getChildFile ("top.ombrex"), "USER", "USER", {}, "TOP", "USER:TOP.ombrex" },
        { factory().getChildFile ("BASS/Sub/Deep one.ombrex"), "FACTORY", "FACTORY", { "BASS", "Sub" }, "DEEP ONE",
          "FACTORY:BASS:Sub:DEEP ONE.ombrex" },
        { packs().getChildFile ("Cinematic/Pads/wide.ombrex"), "PACKS", "Cinematic", { "Pads" }, "WIDE",
          "PACKS:Cinematic:Pads:WIDE.ombrex" },
        { packs().getChildFile ("Cinematic/flat.ombrex"), "PACKS", "Cinematic", {}, "FLAT", "PACKS:Cinematic:FLAT.ombrex" },
        { packs().getChildFile ("loose.ombrex"), "PACKS", "PACKS", {}, "LOOSE", "PACKS:PACKS:LOOSE.ombrex" },
        { user().getChildFile ("@#?.ombrex"), "USER", "USER", {}, "PRESET", "USER:PRESET.ombrex" },
        { outside, "", "", {}, "FREE", outside.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        // Each file is created before its location is read.
        test::make_file (c.file);
        const auto location = get_preset_location (c.file);
        EXPECT_EQ (location.root, c.root) << c.file.getFullPathName();
        EXPECT_EQ (location.pack, c.pack) << c.file.getFullPathName();
        EXPECT_EQ (location.sub_folders, c.sub_folders) << c.file.getFullPathName();
        EXPECT_EQ (location.name, c.name) << c.file.getFullPathName();
        EXPECT_EQ (get_preset_key (c.file), c.key);
    }

    // The same name in two roots gives two keys; the key does not depend on the file existing.
    EXPECT_NE (get_preset_key (user().getChildFile ("X.ombrex")), get_preset_key (factory().getChildFile ("X.ombrex")));
    EXPECT_EQ (get_preset_key (user().getChildFile ("later/x.ombrex")), "USER:later:X.ombrex");
}

TEST_F (PresetLocationTest, TutorialPresetsAreExistingFilesBelowTheTutorialsFolder)
{
    const auto tutorials = get_common_product_dir().getChildFile ("TUTORIALS");
    const auto inside = test::make_file (tutorials.getChildFile ("Basics/one.ombrex"));
    // TUTORIALS2 only shares a prefix with the tutorials folder, so it must not count as being
    // inside it.
    const auto sibling = test::make_file (get_common_product_dir().getChildFile ("TUTORIALS2/two.ombrex"));

    EXPECT_TRUE (is_tutorial_preset (inside));
    EXPECT_FALSE (is_tutorial_preset (sibling));
    // Inside the folder but missing, so it is not a tutorial preset, and neither is the folder
    // itself.
    EXPECT_FALSE (is_tutorial_preset (tutorials.getChildFile ("missing.ombrex")));
    EXPECT_FALSE (is_tutorial_preset (tutorials));
    EXPECT_FALSE (is_tutorial_preset (juce::File()));
}
}
