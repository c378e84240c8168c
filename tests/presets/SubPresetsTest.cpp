/*
 * Tests SubPresets, which reads and appends parameter snapshots kept as a JSON array in a library
 * file under the user's appdata folder. Each test writes or deletes that file through the fixture,
 * then builds fresh SubPresets instances over it, so every result reflects the disk and not one
 * instance's memory. Reading filters entries by group and parses their id and value pairs.
 * is_valid decides which entries count. add appends with CRLF line ends, and when the library
 * cannot be read it keeps a .bak copy of the bytes, or, if no copy can be made, leaves the file
 * untouched.
 */
#include "presets/SubPresets.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// The fixture gives every test one library path and helpers to put raw text there and to parse it
// back without going through SubPresets.
class SubPresetsTest : public test::UserFoldersTest
{
protected:
    juce::File library() const { return folders().appdata().getChildFile ("Ombrex/user_sub_presets.txt"); }
    void write (const juce::String& text) const
    {
        // The parent folder is created first, so writing the library works in a fresh user folder
        // that has no such directory yet.
        library().getParentDirectory().createDirectory();
        library().replaceWithText (text);
    }
    // Parses the raw file rather than calling read(), so tests can see entries that read() would
    // filter out, such as the non-array object kept at index 0.
    juce::var stored() const { return juce::JSON::parse (library().loadFileAsString()); }
};

// Every preset built here is in the "ADSR" group; the aggregate order is group, name, ids, values,
// as the "no group" case below spells out.
SubPreset preset (const juce::String& name, juce::StringArray ids, juce::Array<double> values)
{
    return { "ADSR", name, ids, values };
}
}

TEST_F (SubPresetsTest, ReadsTheEntriesOfOneGroupInFileOrder)
{
    // Of the seven entries, four are dropped: "adsr" and "LFO" name other groups (the group match
    // is case-sensitive), "not an entry" is no array, and ["ADSR"] has no name. SOFT, ODD and
    // NAMED ONLY remain, in file order.
    write (R"([ ["ADSR", "SOFT", "slider_A", 0.01, "slider_D", 0.5],
                ["adsr", "LOWER", "slider_A", 1],
                ["LFO", "OTHER", "slider_A", 1],
                ["ADSR", "ODD", "slider_A", 0.2, "slider_D"],
                "not an entry", ["ADSR"],
                ["ADSR", "NAMED ONLY"] ])");

    const auto presets = SubPresets (library()).read ("ADSR");
    // Three entries are read, because an entry that carries a name is kept even when it has no id
    // and value pair.
    ASSERT_EQ (presets.size(), 3);
    EXPECT_EQ (presets[0].name, "SOFT");
    EXPECT_EQ (presets[0].param_ids, juce::StringArray ({ "slider_A", "slider_D" }));
    EXPECT_EQ (presets[0].values, juce::Array<double> ({ 0.01, 0.5 }));
    // A lone trailing id has no value and is left out.
    EXPECT_EQ (presets[1].name, "ODD");
    EXPECT_EQ (presets[1].param_ids, juce::StringArray ({ "slider_A" }));
    EXPECT_EQ (presets[1].values, juce::Array<double> ({ 0.2 }));
    // Listed, but not valid: it gets no menu entry.
    EXPECT_EQ (presets[2].name, "NAMED ONLY");
    // It has a name but no values, which the Validity cases below also reject.
    EXPECT_FALSE (presets[2].is_valid());
}

TEST_F (SubPresetsTest, UnreadableLibrariesHoldNothing)
{
    // Empty text, blank text, JSON cut off mid-string, an object instead of an array, and a bare
    // number must each read as no presets.
    for (auto text : { "", "   ", "[ [\"ADSR\", \"CUT", "{ \"ADSR\": 1 }", "17" })
    {
        write (text);
        EXPECT_TRUE (SubPresets (library()).read ("ADSR").isEmpty()) << text;
    }
    // A missing file also reads as empty, with no error.
    library().deleteFile();
    EXPECT_TRUE (SubPresets (library()).read ("ADSR").isEmpty());
}

TEST_F (SubPresetsTest, Validity)
{
    struct Case { const char* what; SubPreset preset; bool valid; };
    // Together the cases give the rule: a preset is valid only with a group, a name, at least one
    // id, as many values as ids, and no empty id.
    const Case cases[] = {
        { "complete", preset ("SOFT", { "slider_A", "slider_D" }, { 0.1, 0.2 }), true },
        { "no name", preset ("", { "slider_A" }, { 0.1 }), false },
        { "no group", { "", "SOFT", { "slider_A" }, { 0.1 } }, false },
        { "no values", preset ("SOFT", {}, {}), false },
        { "more ids than values", preset ("SOFT", { "slider_A", "slider_D" }, { 0.1 }), false },
        { "an empty id", preset ("SOFT", { "slider_A", "" }, { 0.1, 0.2 }), false },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.preset.is_valid(), c.valid) << c.what;
}

TEST_F (SubPresetsTest, AddAppendsToWhatIsOnDiskWithCrLfLines)
{
    // This instance writes first; "other" then appends HARD on its own, and lib's next add must
    // reread the file rather than write back its own older list.
    SubPresets lib (library());
    lib.add (preset ("SOFT", { "slider_A" }, { 0.01 }));

    // Another instance adds meanwhile; this one's next add keeps that entry.
    SubPresets other (library());
    other.add (preset ("HARD", { "slider_A", "slider_R" }, { 0.5, 2.25 }));
    lib.add (preset ("SOFT", { "slider_D" }, { 0.3 }));
    // A preset with no name must not come back from read; the size check below stays at 3.
    lib.add (preset ("", { "slider_D" }, { 0.3 }));

    const auto presets = SubPresets (library()).read ("ADSR");
    ASSERT_EQ (presets.size(), 3);
    EXPECT_EQ (presets[0].name, "SOFT");
    EXPECT_EQ (presets[1].name, "HARD");
    EXPECT_EQ (presets[1].values, juce::Array<double> ({ 0.5, 2.25 }));
    // The second SOFT is appended as a new entry, not merged into the first: equal names do not
    // replace each other.
    EXPECT_EQ (presets[2].param_ids, juce::StringArray ({ "slider_D" }));

    const auto text = library().loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CRLF pair removed no '\n' remains, so each line break in the file is a CRLF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (SubPresetsTest, AddTurnsASingleStoredValueIntoAnArray)
{
    // The library holds one JSON object, not an array.
    write (R"({ "kept": 1 })");
    SubPresets (library()).add (preset ("SOFT", { "slider_A" }, { 0.01 }));

    // add wraps the object into an array as element 0 and appends the new entry after it, so
    // nothing already stored is dropped.
    const auto all = stored();
    ASSERT_TRUE (all.isArray());
    ASSERT_EQ (all.size(), 2);
    EXPECT_EQ ((int) all[0]["kept"], 1);
    EXPECT_EQ (all[1][1].toString(), "SOFT");
    // An entry is stored as [group, name, id, value, ...], so index 3 holds the first value, 0.01.
    EXPECT_EQ ((double) all[1][3], 0.01);
}

// What a crash or a full disk left of the library is not overwritten by the next save.
TEST_F (SubPresetsTest, AddOverAnUnreadableLibraryKeepsItsBytesBesideIt)
{
    // The copy sits beside the library under the same name plus ".bak".
    const auto backup = library().getSiblingFile ("user_sub_presets.txt.bak");
    struct Case { const char* what; const char* content; bool kept; };
    // Only content that cannot be parsed is copied aside and reported as an error; blank text
    // counts as an empty library and an object is wrapped as in the test above, so neither leaves
    // a backup. In every case the new entry is then the last one read.
    const Case cases[] = {
        { "cut short", "[ [\"ADSR\", \"OLD\", \"slider_A\", 0.", true },
        { "not JSON", "\x01 garbage", true },
        { "blank", " \n ", false },
        { "an object, kept inside the array", "{ \"kept\": 1 }", false },
    };
    for (const auto& c : cases)
    {
        write (c.content);
        backup.deleteFile();
        // The returned notice carries is_error and a text, which names the backup file when one
        // was made.
        const auto notice = SubPresets (library()).add (preset ("NEW", { "slider_A" }, { 0.5 }));
        EXPECT_EQ (backup.existsAsFile(), c.kept) << c.what;
        EXPECT_EQ (notice.is_error, c.kept) << c.what;
        if (c.kept)
        {
            EXPECT_EQ (backup.loadFileAsString(), juce::String (c.content)) << c.what;
            EXPECT_TRUE (notice.text.contains ("user_sub_presets.txt.bak")) << notice.text;
        }
        const auto presets = SubPresets (library()).read ("ADSR");
        ASSERT_FALSE (presets.isEmpty()) << c.what;
        EXPECT_EQ (presets.getLast().name, "NEW") << c.what;
    }

    // Without a copy, the unreadable file stays as it was.
    write ("[ [\"ADSR\"");
    backup.deleteFile();
    // A non-empty folder under the backup's name stops the copy; add then writes nothing, and the
    // notice text starts with "Not saved".
    ASSERT_TRUE (backup.getChildFile ("in the way").create());  // a folder with content is not replaced
    const auto notice = SubPresets (library()).add (preset ("NEW", { "slider_A" }, { 0.5 }));
    EXPECT_EQ (library().loadFileAsString(), "[ [\"ADSR\"");
    EXPECT_TRUE (notice.text.startsWith ("Not saved")) << notice.text;
}
}
