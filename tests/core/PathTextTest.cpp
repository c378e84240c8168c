/*
 * Checks the path-text helpers that split a path into file name, base name and extension, compare
 * two paths, and test whether a file lies inside a folder. Some cases differ between Windows and
 * other platforms.
 */
#include "core/PathText.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (PathText, NamePartsFollowThePlatformSeparator)
{
    // Only the platform's own separator ends the folder part. With a leading dot, the whole name
    // is the extension, and only the last dot splits a double extension.
    struct Case { const char* path; const char* name; const char* base; const char* ext; };
    const Case cases[] = {
        { "/presets/Pads/Warm.ombrex", "Warm.ombrex", "Warm", ".ombrex" },
        { "/presets/v1.2/noext", "noext", "noext", "" },          // a dot in a folder name is no extension
        { "/presets/.hidden", ".hidden", "", ".hidden" },
        { "relative/x.tar.gz", "x.tar.gz", "x.tar", ".gz" },
        { "Warm.ombrex", "Warm.ombrex", "Warm", ".ombrex" },
       #if ! JUCE_WINDOWS
        { "/presets/Pads\\Warm.ombrex", "Pads\\Warm.ombrex", "Pads\\Warm", ".ombrex" }, // a backslash is a name character here
       #else
        { "C:\\presets\\Pads\\Warm.ombrex", "Warm.ombrex", "Warm", ".ombrex" },
       #endif
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (file_name (c.path), juce::String (c.name)) << c.path;
        EXPECT_EQ (base_name (c.path), juce::String (c.base)) << c.path;
        EXPECT_EQ (extension (c.path), juce::String (c.ext)) << c.path;
    }
}

// Case is ignored only where the file system ignores it, so the File overload gives opposite
// answers on Windows and elsewhere.
TEST (PathText, SamePathIgnoresCaseOnlyWhereTheFileSystemDoes)
{
    EXPECT_TRUE (same_path (juce::String ("/a/Bass.ombrex"), juce::String ("/a/Bass.ombrex")));
    EXPECT_FALSE (same_path (juce::String ("/a/Bass.ombrex"), juce::String ("/a/Bass.ombre")));
   #if JUCE_WINDOWS
    EXPECT_TRUE (same_path (juce::File ("C:\\a\\BASS.ombrex"), juce::File ("c:\\A\\bass.OMBREX"))); // Windows only
   #else
    EXPECT_FALSE (same_path (juce::File ("/a/BASS.ombrex"), juce::File ("/a/bass.ombrex"))); // two files on Linux
   #endif
}

TEST (PathText, LiesBelowComparesFoldersAsSamePathDoes)
{
    struct Case { const char* file; const char* folder; bool below; };
    // Below means strictly inside. A trailing separator on the folder still matches, but the
    // folder itself does not, nor does a sibling whose name merely starts the same way.
    const Case cases[] = {
        { "/presets/User/Leads/a.ombrex", "/presets/User", true },
        { "/presets/User/a.ombrex", "/presets/User/", true },
        { "/presets/User", "/presets/User", false },
        { "/presets/UserExtra/a.ombrex", "/presets/User", false },
        { "/presets/USER/a.ombrex", "/presets/User", ! juce::File::areFileNamesCaseSensitive() },
        { "/a.ombrex", "", false },
    };
    for (const auto& c : cases)
    {
        // An empty folder text becomes a default File, and the test expects nothing to lie below
        // it.
        const auto folder = juce::String (c.folder).isEmpty() ? juce::File() : juce::File (c.folder);
        EXPECT_EQ (lies_below (juce::File (c.file), folder), c.below) << c.file << " in " << c.folder;
    }
}
}
