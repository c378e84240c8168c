/*
 * Tests the file helpers: cleaning names, matching and filtering extensions, naturally sorted
 * listings, stepping through a folder with wrap-around, collecting sub-folders, naming the top
 * sub-folder, versioned names, safe child files and atomic writes. The folder tests run in a
 * fixture derived from test::UserFoldersTest, which builds each tree under a "presets" folder of
 * its root. The atomic-write tests also count the folder's entries, so a leftover temporary file
 * would fail them. The last test limits the file size to simulate a full disk.
 */
#include "core/FileHelpers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace vexa
{
TEST (MakeLegalFileName, StripsForbiddenCharactersCutsAndFallsBack)
{
    // Three spaces and 42 x's make 45 characters; the cut to 40 keeps the spaces and 37 x's, and
    // trimming leaves 37, as checked below.
    const juce::String forty_five = "   " + juce::String::repeatedString ("x", 42);
    const juce::String fifty = "Name" + juce::String::repeatedString ("y", 46);
    // Each e-acute takes two bytes in UTF-8, so 45 of them are 90 bytes; the expected first 40
    // characters show the limit counts characters.
    const juce::String wide = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 45); // 45 x e-acute

    struct Case { juce::String in, fallback, expected; };
    // The "/////" case is 43 characters: cutting first would keep only 35 z's, so the expected 38
    // z's prove the forbidden characters are removed before the cut.
    const Case cases[] = {
        { "My: Preset?", "PRESET", "My Preset" },
        { "///", "UNKNOWN", "UNKNOWN" },
        { "  ", "UNKNOWN", "UNKNOWN" },
        { "", "PRESET", "PRESET" },
        { "\"#@,;:<>*^|?\\/", "X", "X" },                 // all 14 forbidden characters
        { "a\"b#c@d,e;f:g<h>i*j^k|l?m\\n/o", "X", "abcdefghijklmno" },
        { "Keep. all-other_chars+ (1)", "X", "Keep. all-other_chars+ (1)" },
        { forty_five, "X", juce::String::repeatedString ("x", 37) }, // cut to 40, then trimmed
        { fifty, "X", fifty.substring (0, 40) },
        { wide, "X", wide.substring (0, 40) },             // counted in characters, not bytes
        { "   ", " Fallback ", "Fallback" },               // the fallback is trimmed too
        { "/////" + juce::String::repeatedString ("z", 38), "X", juce::String::repeatedString ("z", 38) }, // removed before the cut
       #if ! JUCE_WINDOWS
        // A leading dot would hide the file from every listing.
        { ".hidden", "X", "hidden" },
        { "..", "PRESET", "PRESET" },
        { " . .x", "PRESET", "x" },
        { "../../etc/passwd", "PRESET", "etcpasswd" },
       #endif
    };

    for (const auto& c : cases)
        EXPECT_EQ (make_legal_file_name (c.in, c.fallback), c.expected) << c.in;

    EXPECT_EQ (make_legal_file_name (forty_five, "X").length(), 37);
}

TEST (FileExtensions, AudioFilesAndPatterns)
{
    EXPECT_EQ (audio_file_extensions().joinIntoString (" "), ".wav .aiff .aif .flac .ogg .mp3 .wmf");

    struct Case { const char* path; bool audio; };
    // Only the final extension counts, compared without case: "Kick.wav.bak" fails, and "Kickwav"
    // has no dot before "wav".
    const Case audio[] = {
        { "/s/Kick.WAV", true }, { "/s/Kick.wav.bak", false }, { "/s/Kick.aif", true },
        { "/s/Kick.aiff", true }, { "/s/Kick.Flac", true }, { "/s/Kickwav", false }, { "/s/Kick.wmf", true },
    };
    for (const auto& c : audio)
        EXPECT_EQ (is_audio_file (juce::File (c.path)), c.audio) << c.path;

    struct PatternCase { const char* path; const char* pattern; bool matches; };
    // A pattern may be written as ".wav" or "*.wav", and "*.*" matches any extension, but "**.wav"
    // is not accepted.
    const PatternCase patterns[] = {
        { "/s/Kick.WAV", ".wav", true }, { "/s/Kick.WAV", "*.wav", true }, { "/s/Kick.mp3", "*.*", true },
        { "/s/Kick.mp3", "*.wav", false }, { "/s/Kickwav", ".wav", false }, { "/s/Kick.wav", "**.wav", false },
    };
    for (const auto& c : patterns)
        EXPECT_EQ (matches_extension_pattern (c.path, c.pattern), c.matches) << c.path << " " << c.pattern;

    // Unlike a pattern, each entry here is compared as written but without case, so "*.ombrex"
    // matches nothing and an empty list matches nothing.
    EXPECT_TRUE (has_one_of_extensions ("/s/a.OMBREX", { ".txt", ".ombrex" }));
    EXPECT_FALSE (has_one_of_extensions ("/s/a.ombrex", { "*.ombrex" })); // texts are matched as they stand
    EXPECT_FALSE (has_one_of_extensions ("/s/a.ombrex", {}));
}

TEST (FileExtensions, FilterKeepsOrderAndListsEachFileOnce)
{
    const juce::Array<juce::File> files { juce::File ("/s/b.wav"), juce::File ("/s/a.txt"), juce::File ("/s/c.WAV") };

    // Here an empty list means no filter and returns every file in order, unlike
    // has_one_of_extensions.
    EXPECT_EQ (filter_by_extensions (files, {}), files);
    // ".WAV" and ".wav" both match c.WAV, yet it appears once, after b.wav as in the input.
    EXPECT_EQ (filter_by_extensions (files, { ".wav", ".WAV" }),
               (juce::Array<juce::File> { juce::File ("/s/b.wav"), juce::File ("/s/c.WAV") }));
    EXPECT_TRUE (filter_by_extensions (files, { ".mp3" }).isEmpty());
}

class FileHelpersFolder : public test::UserFoldersTest
{
protected:
    juce::File dir() const { return folders().root().getChildFile ("presets"); }

    // Parent folders are created first, so a relative path such as "Sub/x.ombrex" builds its
    // folder; failures are reported but the file is still returned.
    juce::File make (const juce::String& relative, const juce::String& text = "x") const
    {
        const auto file = dir().getChildFile (relative);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::String path (const juce::String& relative) const { return dir().getChildFile (relative).getFullPathName(); }

    // Relative paths joined with "|" let a whole order be compared as one string.
    static juce::String names (const juce::Array<juce::File>& files, const juce::File& base)
    {
        juce::StringArray out;
        for (const auto& f : files)
            out.add (f.getRelativePathFrom (base));
        return out.joinIntoString ("|");
    }
};

TEST_F (FileHelpersFolder, ListsVisibleFilesInNaturalOrder)
{
    for (auto* name : { "Lead 10.ombrex", "Lead 2.ombrex", "Bass.ombrex", "notes.txt", ".hidden.ombrex",
                        "Sub/x.ombrex", ".git/y.ombrex" })
        make (name);

    // Natural order puts "Lead 2" before "Lead 10". The hidden file, the hidden folder and the
    // sub-folder are left out of the flat listing.
    EXPECT_EQ (names (find_files_sorted (dir(), false), dir()), "Bass.ombrex|Lead 2.ombrex|Lead 10.ombrex|notes.txt");
    // The recursive search takes Sub/x but not .git/y, so hidden folders are skipped while
    // recursing.
    EXPECT_EQ (names (find_files_with_extensions (dir(), true, { ".ombrex" }), dir()),
               "Bass.ombrex|Lead 2.ombrex|Lead 10.ombrex|Sub/x.ombrex");
    EXPECT_EQ (find_files_sorted (dir(), true, false).size(), 5);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE (find_files_sorted (dir().getChildFile ("missing"), true).isEmpty());
}

TEST_F (FileHelpersFolder, SteppingThroughAFolderWraps)
{
    for (auto* name : { "Bass.ombrex", "Lead 2.ombrex", "Lead 10.ombrex", "notes.txt" })
        make (name);
    make ("empty/readme.txt");

    struct Case { const char* what; juce::String result, expected; };
    // The "large steps" case steps -4 from Bass at index 0 among three .ombrex files; -4 wraps to
    // index 2, which is Lead 10.
    const Case cases[] = {
        { "next of the last wraps to the first", next_file_in_folder (path ("Lead 10.ombrex"), ".ombrex"), path ("Bass.ombrex") },
        { "previous of the first wraps to the last", previous_file_in_folder (path ("Bass.ombrex"), ".ombrex"), path ("Lead 10.ombrex") },
        { "next in natural order", next_file_in_folder (path ("Lead 2.ombrex"), "*.ombrex"), path ("Lead 10.ombrex") },
        { "previous in natural order", previous_file_in_folder (path ("Lead 10.ombrex"), ".ombrex"), path ("Lead 2.ombrex") },
        { "a file of another type gives the first (next)", next_file_in_folder (path ("notes.txt"), ".ombrex"), path ("Bass.ombrex") },
        { "a file of another type gives the first (previous)", previous_file_in_folder (path ("notes.txt"), ".ombrex"), path ("Bass.ombrex") },
        { "a missing file gives the first", next_file_in_folder (path ("Gone.ombrex"), ".ombrex"), path ("Bass.ombrex") },
        { "several extensions", next_file_in_folder (path ("Lead 10.ombrex"), juce::StringArray { ".ombrex", ".txt" }), path ("notes.txt") },
        { "no matching file: unchanged", next_file_in_folder (path ("empty/readme.txt"), ".ombrex"), path ("empty/readme.txt") },
        { "missing folder: unchanged", previous_file_in_folder (path ("nowhere/a.ombrex"), ".ombrex"), path ("nowhere/a.ombrex") },
        { "relative path: unchanged", next_file_in_folder ("Bass.ombrex", ".ombrex"), "Bass.ombrex" },
        { "large steps wrap too", neighbour_file_in_folder (path ("Bass.ombrex"), { ".ombrex" }, -4), path ("Lead 10.ombrex") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.result, c.expected) << c.what;

    make ("single/Only.ombrex");
    // With one matching file, the next file is that file itself.
    EXPECT_EQ (next_file_in_folder (path ("single/Only.ombrex"), ".ombrex"), path ("single/Only.ombrex"));
}

TEST_F (FileHelpersFolder, SubfoldersComeLevelByLevelPerFolder)
{
    // Creating these files makes six visible folders: A, A/A1, A/A1/A1x, A/A2, B and B/B1; .hidden
    // is expected to be skipped.
    for (auto* name : { "A/A1/A1x/f", "A/A2/f", "B/B1/f", ".hidden/f" })
        make (name);

    juce::Array<juce::File> found;
    collect_subfolders (found, dir(), true);
    const auto order = juce::StringArray::fromTokens (names (found, dir()), "|", "");
    ASSERT_EQ (order.size(), 6) << order.joinIntoString ("|");

    // The scan order of a folder is the file system's; the nesting rule is fixed.
    const auto first = order[0], second = order[1];
    EXPECT_TRUE ((first == "A" && second == "B") || (first == "B" && second == "A"));
    const auto index = [&] (const char* name) { return order.indexOf (name); };
    if (first == "A")
    {
        EXPECT_GT (index ("B/B1"), index ("A/A1/A1x")); // all of A's collection before B's
    }
    else
    {
        EXPECT_LT (index ("B/B1"), index ("A/A1"));
    }
    // Both direct sub-folders of A must come before A's grandchild.
    EXPECT_LT (std::max (index ("A/A1"), index ("A/A2")), index ("A/A1/A1x")); // A's direct sub-folders first

    juce::Array<juce::File> direct { juce::File ("/kept") };
    collect_subfolders (direct, dir(), false);
    // The non-recursive call adds only A and B after the kept entry: 1 + 2 = 3.
    EXPECT_EQ (direct.size(), 3);
    EXPECT_EQ (direct[0], juce::File ("/kept")); // appends, never clears
}

TEST_F (FileHelpersFolder, SymbolicLinkLoopsEndTheScan)
{
    make ("A/f.ombrex");
    make ("B/g.ombrex");
    const auto link = [&] (const juce::File& target, const char* at) {
        return symlink (target.getFullPathName().toRawUTF8(), dir().getChildFile (at).getFullPathName().toRawUTF8());
    };
    // The links form cycles (A/up back to the root, A/toB and B/toA between the folders); symlink
    // returns 0 on success.
    ASSERT_EQ (link (dir(), "A/up"), 0);
    ASSERT_EQ (link (dir().getChildFile ("B"), "A/toB"), 0);
    ASSERT_EQ (link (dir().getChildFile ("A"), "B/toA"), 0);

    juce::Array<juce::File> found;
    collect_subfolders (found, dir(), true);
    for (auto* name : { "A", "B", "A/up", "A/toB", "B/toA" })
        EXPECT_TRUE (found.contains (dir().getChildFile (name))) << name;
    // The links are listed as folders, but the bounds of 12 folders and 8 files show the scan does
    // not follow the cycles over and over.
    EXPECT_LT (found.size(), 12);

    const auto files = find_files_sorted (dir(), true);
    EXPECT_TRUE (files.contains (dir().getChildFile ("B/g.ombrex")));
    EXPECT_LT (files.size(), 8);
}

TEST_F (FileHelpersFolder, SubfolderListSortsByPathIgnoringCase)
{
    for (auto* name : { "b/f", "A/f", "c/f", "file" })
        make (name);
    // Folders sort by path without case, so A, b, c, and the plain file "file" is left out.
    EXPECT_EQ (names (list_subfolders (dir(), true), dir()), "A|b|c");
    EXPECT_EQ (list_subfolders (dir(), false).size(), 3);
}

TEST (TopSubfolderName, NamesTheFolderDirectlyBelow)
{
    const juce::File root ("/presets/USER PRESETS");
    juce::String deep_100, deep_101;
    // The loop adds 99 folders d1..d99, so the file sits 100 levels below root; deep_101 adds
    // d100, one level too deep.
    for (int i = 1; i < 100; ++i)
        deep_100 << "d" << i << "/";
    deep_101 = deep_100 + "d100/";

    struct Case { juce::File file; const char* expected; };
    // "USER PRESETS 2" starts with the root's path as text, but it is a sibling folder, so a plain
    // prefix match would give a wrong "Pads".
    const Case cases[] = {
        { root.getChildFile ("Pads/Warm/a.ombrex"), "Pads" },
        { root.getChildFile ("Pads/a.ombrex"), "Pads" },
        { root.getChildFile ("a.ombrex"), "" },
        { juce::File ("/elsewhere/Pads/a.ombrex"), "" },
        { juce::File ("/presets/USER PRESETS 2/Pads/a.ombrex"), "" },   // a sibling whose name starts alike
        { root.getChildFile (deep_100 + "a.ombrex"), "d1" },            // 100 levels below
        { root.getChildFile (deep_101 + "a.ombrex"), "" },              // 101 levels below
       #if ! JUCE_WINDOWS
        { juce::File ("/presets/user presets/Pads/a.ombrex"), "" },     // another folder on Linux
       #endif
    };

    for (const auto& c : cases)
        EXPECT_EQ (top_subfolder_name (root, c.file), juce::String (c.expected)) << c.file.getFullPathName();
}

TEST_F (FileHelpersFolder, NextFreeVersionedFile)
{
    struct Case { juce::StringArray existing; const char* file; const char* expected; };
    // A trailing number is read and then raised past taken names: Lead 9 with Lead 10 present
    // gives Lead 11, and take007 reads as 7 and leads to take7.
    const Case cases[] = {
        { {}, "Bass.ombrex", "Bass 2.ombrex" },
        { { "Bass 2.ombrex" }, "Bass.ombrex", "Bass 3.ombrex" },
        { { "Lead 9.ombrex", "Lead 10.ombrex" }, "Lead 9.ombrex", "Lead 11.ombrex" },
        { { "take007.ombrex" }, "take007.ombrex", "take7.ombrex" },
        { {}, "Bass2.ombrex", "Bass2.ombrex" },
        { { "Bass2.ombrex" }, "Bass2.ombrex", "Bass3.ombrex" },
        { { "Notes" }, "Notes", "Notes 2" },
        { { "Pad 2.ombrex/" }, "Pad.ombrex", "Pad 3.ombrex" },          // a folder takes the name too
        { { "x99999999999999999999999.ombrex" }, "x99999999999999999999999.ombrex", nullptr }, // no overflow
    };

    int round = 0;
    for (const auto& c : cases)
    {
        // Each case gets its own numbered folder, so files made for one case cannot block names in
        // another.
        const auto folder = dir().getChildFile (juce::String (++round));
        ASSERT_TRUE (folder.createDirectory());
        // A name ending in "/" is created as a folder, so a folder can take a versioned name as
        // well as a file.
        for (const auto& name : c.existing)
            ASSERT_TRUE (name.endsWith ("/") ? folder.getChildFile (name.dropLastCharacters (1)).createDirectory()
                                             : folder.getChildFile (name).create());

        const auto result = next_free_versioned_file (folder.getChildFile (c.file));
        EXPECT_EQ (result.getParentDirectory(), folder) << c.file;
        EXPECT_FALSE (result.exists()) << c.file;
        // The huge number case checks only that the result is new and stays in the folder; its
        // name is not checked.
        if (c.expected != nullptr)
        {
            EXPECT_EQ (result.getFileName(), juce::String (c.expected)) << c.file;
        }
    }
}

TEST_F (FileHelpersFolder, SafeChildFileStaysDirectlyInsideTheFolder)
{
    struct Case { juce::String name, ext, expected; };
    // "." and ".." reduce to nothing and fall back to UNNAMED; backslashes and slashes are
    // removed, so "..\\..\\evil" leaves "evil" with no leading dots.
    const Case cases[] = {
        { "My: Preset?", ".ombrex", "My Preset.ombrex" },
        { "", ".ombrex", "UNNAMED.ombrex" },
        { ".", ".synsetup", "UNNAMED.synsetup" },
        { "..", ".synsetup", "UNNAMED.synsetup" },
        { "  ..  ", "", "UNNAMED" },
        { "../../etc/passwd", ".ombrex", "etcpasswd.ombrex" },
        { "..\\..\\evil", ".ombrex", "evil.ombrex" },
        { "~root", ".ombrex", "~root.ombrex" },             // not the home folder of a user
        { "Pads/Warm", "", "PadsWarm" },
    };

    for (const auto& c : cases)
    {
        const auto child = safe_child_file (dir(), c.name, c.ext);
        EXPECT_EQ (child.getParentDirectory(), dir()) << c.name;
        EXPECT_EQ (child.getFileName(), c.expected) << c.name;
    }

    // With no folder there is no valid child, so the result is an empty File.
    EXPECT_EQ (safe_child_file (juce::File(), "a", ".ombrex"), juce::File());
    EXPECT_EQ (safe_child_file (dir(), "a", "/../../b"), juce::File()); // never outside, whatever the extension
}

TEST_F (FileHelpersFolder, AtomicWriteReplacesTheFileOrLeavesItAlone)
{
    const auto target = make ("Bass.ombrex", "old");
    const auto block = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    ASSERT_TRUE (write_file_atomically (target, block ("new contents")));
    EXPECT_EQ (target.loadFileAsString(), "new contents");

    const auto fresh = dir().getChildFile ("Fresh.ombrex");
    // An empty block still creates the file, with size 0.
    ASSERT_TRUE (write_file_atomically (fresh, {}));
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_EQ (fresh.getSize(), 0);

    const auto folder_in_the_way = dir().getChildFile ("Folder.ombrex");
    ASSERT_TRUE (folder_in_the_way.createDirectory());
    // A folder at the target path makes the write fail and must be left as a folder.
    EXPECT_FALSE (write_file_atomically (folder_in_the_way, block ("x")));
    EXPECT_TRUE (folder_in_the_way.isDirectory());

    EXPECT_FALSE (write_file_atomically (dir().getChildFile ("missing/a.ombrex"), block ("x")));
    // A missing parent folder and an empty File both fail instead of creating anything.
    EXPECT_FALSE (write_file_atomically (juce::File(), block ("x")));

    // Nothing but the files written above: no temporary file is left behind.
    EXPECT_EQ (dir().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 3);
}

// A full disk, simulated by a file-size limit: a short write at the final flush and a failing
// large write must both report failure and keep the previous file.
TEST_F (FileHelpersFolder, AtomicWriteFailureKeepsThePreviousFile)
{
    const auto target = make ("Bass.ombrex", "previous sound");

    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // makes the write fail with an error instead.
    const auto previous_handler = std::signal (SIGXFSZ, SIG_IGN);

    for (const size_t size : { (size_t) 10000, (size_t) 200000 })
    {
        rlimit limited = previous;
        // 4096 bytes is below both sizes written, 10000 and 200000, so each write must fail.
        limited.rlim_cur = 4096;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        juce::MemoryBlock data (size, true);
        const auto ok = write_file_atomically (target, data);

        // The limit is restored before the checks, so a failed expectation does not leave later
        // file operations in this process limited.
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &previous), 0);
        EXPECT_FALSE (ok) << size;
        EXPECT_EQ (target.loadFileAsString(), "previous sound") << size;
        // Only Bass.ombrex may remain, so the partly written temporary file must have been
        // removed.
        EXPECT_EQ (dir().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << size;
    }

    // The previous handler is restored so other tests keep the default SIGXFSZ behaviour.
    std::signal (SIGXFSZ, previous_handler);
}
}
