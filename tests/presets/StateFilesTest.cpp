/*
 * Tests saving and loading a juce::ValueTree as a binary file, and converting a NamedValueSet to
 * and from a flat var array. Loading checks the root type and reports missing, wrong-type and
 * corrupt files through ok and an error string ending in the file's path, without touching the
 * file. Saving to a place it cannot write returns false, creates nothing and logs why. The
 * NamedValueSet conversion logs malformed input through the static log and keeps the valid pairs.
 */
#include "presets/StateFiles.h"

#include "PresetTestFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// dir() is not created by the fixture: tests that need it create it, and the failed-save test
// relies on its subfolder not existing.
class StateFilesTest : public test::UserFoldersTest
{
protected:
    juce::File dir() const { return folders().root().getChildFile ("files"); }

    // One property and one child with a double value, so a round trip covers nested trees and
    // typed values.
    static juce::ValueTree sample_tree()
    {
        juce::ValueTree root ("SECTION");
        root.setProperty ("name", "Warm", nullptr);
        juce::ValueTree child ("BLOCK");
        child.setProperty ("gain", 0.25, nullptr);
        root.appendChild (child, nullptr);
        return root;
    }
};

// Appends one byte per value, copied from the first byte of the int's storage, so raw file
// contents can be written as lists of chars and small numbers.
juce::MemoryBlock bytes_of (std::initializer_list<int> values)
{
    juce::MemoryBlock data;
    for (auto v : values)
        data.append (&v, 1);
    return data;
}
}

TEST_F (StateFilesTest, SavedTreeLoadsBackWhenTheRootTypeMatches)
{
    dir().createDirectory();
    const auto file = dir().getChildFile ("warm.section");
    // Saving into an existing folder must succeed before loading can be checked.
    ASSERT_TRUE (save_value_tree_to_file (sample_tree(), file));

    bool ok = false;
    // Starts non-empty so the check below shows a successful load clears the error.
    juce::String error = "stale";
    const auto loaded = load_value_tree_from_file (file, "SECTION", ok, error);
    EXPECT_TRUE (ok);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (loaded.isEquivalentTo (sample_tree()));

    // A second save replaces the content completely.
    juce::ValueTree small ("SECTION");
    // The second tree is smaller. Loading equal to it, and not to a mix with the first tree, shows
    // the file was rewritten and not patched.
    ASSERT_TRUE (save_value_tree_to_file (small, file));
    EXPECT_TRUE (load_value_tree_from_file (file, "SECTION", ok, error).isEquivalentTo (small));
}

TEST_F (StateFilesTest, SaveThatCannotWriteReportsFailureAndLeavesNoFile)
{
    test::StaticLog log;
    // Neither 'missing folder' nor its parent exists, and saving does not create folders.
    const auto file = dir().getChildFile ("missing folder/x.section");
    EXPECT_FALSE (save_value_tree_to_file (sample_tree(), file));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (log.has_line_starting ("ERROR: Can't save current state - failed to open " + file.getFullPathName()));
    // The failed save must leave exactly two static log lines, one of them the error checked
    // above.
    EXPECT_EQ (log.lines().size(), 2);

    // A folder in the file's place stays a folder.
    dir().getChildFile ("taken").createDirectory();
    // A folder where the file should go makes saving fail; the folder must not be replaced by a
    // file.
    EXPECT_FALSE (save_value_tree_to_file (sample_tree(), dir().getChildFile ("taken")));
    EXPECT_TRUE (dir().getChildFile ("taken").isDirectory());
}

TEST_F (StateFilesTest, MalformedFilesGiveAClearErrorAndAnInvalidTree)
{
    dir().createDirectory();
    const auto good = test::tree_bytes (sample_tree());

    // The first half of a valid file, so the reader runs out of bytes partway through.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock wrong_magic (good);
    // Per the case table, a changed first byte reads as another root type and gives 'Wrong file
    // format' instead of 'Corrupt file format'.
    wrong_magic[0] = 'X';  // another root type
    // Root type, then two billion properties announced in a few bytes.
    auto huge_properties = bytes_of ({ 'S', 'E', 'C', 'T', 'I', 'O', 'N', 0, 4, 0xff, 0xff, 0xff, 0x7f });
    // One property whose value claims an array of two billion elements.
    auto huge_array = bytes_of ({ 'S', 'E', 'C', 'T', 'I', 'O', 'N', 0, 1, 1, 'a', 0, 1, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 });
    // 23 is the length of the text without its terminating null.
    juce::MemoryBlock text ("not a value tree at all", 23);
    juce::MemoryBlock empty;
    juce::MemoryBlock noise;
    // A fixed seed makes the noise the same bytes on every run, so a failure can be reproduced.
    juce::Random random (7);
    for (int i = 0; i < 4096; ++i)
    {
        const auto byte = (char) random.nextInt (256);
        noise.append (&byte, 1);
    }

    struct Case { const char* what; juce::MemoryBlock data; const char* error_prefix; };
    const Case cases[] = {
        { "truncated", truncated, "Corrupt file format: " },
        { "wrong root type", wrong_magic, "Wrong file format: " },
        { "huge property count", huge_properties, "Corrupt file format: " },
        { "huge array count", huge_array, "Corrupt file format: " },
        { "text", text, "Corrupt file format: " },
        { "empty", empty, "Corrupt file format: " },
        { "noise", noise, "Corrupt file format: " },
    };
    for (const auto& c : cases)
    {
        const auto file = dir().getChildFile (juce::String (c.what) + ".section");
        // Removes a file left by an earlier run; appendData below would otherwise add to it.
        file.deleteFile();
        file.create();  // replaceWithData would delete a file for empty data
        file.appendData (c.data.getData(), c.data.getSize());

        // Starts true so that false afterwards shows the load set it.
        bool ok = true;
        juce::String error;
        const auto tree = load_value_tree_from_file (file, "SECTION", ok, error);
        EXPECT_FALSE (ok) << c.what;
        EXPECT_FALSE (tree.isValid()) << c.what;
        // The error is the prefix followed directly by the full path.
        EXPECT_EQ (error, c.error_prefix + file.getFullPathName()) << c.what;
        EXPECT_EQ (file.getSize(), (juce::int64) c.data.getSize()) << c.what;  // the file is left alone
    }

    bool ok = true;
    juce::String error;
    // A path that does not exist gives an invalid tree and an error naming it.
    EXPECT_FALSE (load_value_tree_from_file (dir().getChildFile ("none"), "SECTION", ok, error).isValid());
    EXPECT_EQ (error, "File does not exist: " + dir().getChildFile ("none").getFullPathName());
    // A directory given as the file is reported with the same 'File does not exist' message.
    EXPECT_FALSE (load_value_tree_from_file (dir(), "SECTION", ok, error).isValid());
    EXPECT_TRUE (error.startsWith ("File does not exist: "));
    EXPECT_FALSE (ok);
}

// Each name/value pair becomes two array elements, name then value, in the set's order: three
// pairs give six elements, with 'CUT' at 0 and 0.5 at 1.
TEST_F (StateFilesTest, NamedValuesRoundTripAsAFlatArray)
{
    juce::NamedValueSet set;
    set.set ("CUT", 0.5);
    set.set ("mode", "low");
    set.set ("on", true);

    const auto flat = named_value_set_to_var (set);
    ASSERT_TRUE (flat.isArray());
    EXPECT_EQ (flat.size(), 6);
    EXPECT_EQ (flat[0].toString(), "CUT");
    EXPECT_EQ ((double) flat[1], 0.5);
    EXPECT_EQ (flat[2].toString(), "mode");

    bool ok = false;
    // Converting back gives an equal set and sets ok.
    EXPECT_EQ (named_value_set_from_var (flat, ok), set);
    EXPECT_TRUE (ok);
    // An empty set still converts to an array, not a void var.
    EXPECT_TRUE (named_value_set_to_var ({}).isArray());
}

// A value that is not an array, or an array of odd length, fails as a whole: ok is false and the
// set is empty. A pair whose name is not a non-empty string is skipped on its own while ok stays
// true, so { "", 2, "kept", 3 } keeps one pair. Each case logs exactly one line.
TEST_F (StateFilesTest, MalformedNamedValuesAreLoggedAndSkipped)
{
    test::StaticLog log;
    struct Case
    {
        const char* what;
        juce::var value;
        bool ok;
        int size;
        const char* line;
    };
    const Case cases[] = {
        { "no array", juce::var ("text"), false, 0, "ERROR: Cant create NamedValueSet from var - is no array nvs=" },
        { "odd size", juce::var (juce::Array<juce::var> { "a", 1, "b" }), false, 0,
          "ERROR: Cant create NamedValueSet from var - invalid size nvs=" },
        { "number as name", juce::var (juce::Array<juce::var> { 1, 2 }), true, 0,
          "ERROR: Invalid entry while creating NamedValueSet from var - not a string name=" },
        { "empty name", juce::var (juce::Array<juce::var> { "", 2, "kept", 3 }), true, 1,
          "ERROR: Invalid entry while creating NamedValueSet from var - not a string name=" },
    };
    for (const auto& c : cases)
    {
        const auto before = log.lines().size();
        // Starts opposite to the expected result, so the check proves the call wrote ok.
        bool ok = ! c.ok;
        const auto set = named_value_set_from_var (c.value, ok);
        EXPECT_EQ (ok, c.ok) << c.what;
        EXPECT_EQ (set.size(), c.size) << c.what;
        // Exactly one new log line per case; the next check reads it by index.
        ASSERT_EQ (log.lines().size(), before + 1) << c.what;
        EXPECT_TRUE (log.lines()[before].startsWith (c.line)) << c.what << ": " << log.lines()[before];
    }

    // A later pair of the same name replaces an earlier one.
    bool ok = false;
    // Pairs are applied in order, so for { "a", 1, "a", 2 } the set ends with a single "a" equal
    // to 2.
    const auto set = named_value_set_from_var (juce::Array<juce::var> { "a", 1, "a", 2 }, ok);
    EXPECT_EQ (set.size(), 1);
    EXPECT_EQ ((int) set["a"], 2);
}
}
