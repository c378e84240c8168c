/*
 * Tests creating, installing and recognising preset packs: a pack is a zip made from a preset
 * folder into the rendered-audio folder, installed into an upper-case subfolder of the packs
 * folder, and recognised by its path. The helpers support the tests in three ways. tree_of
 * snapshots a folder as a map from relative path to content, so a test can compare it before and
 * after a call and prove nothing else changed. entry_names lists a pack's entries in sorted order.
 * write_pack builds zip packs from in-memory entries, including symbolic link entries. Every test
 * runs in the UserFoldersTest fixture and puts its source folders and downloads under that
 * fixture's root.
 */
#include "presets/PresetPacks.h"

#include "core/Paths.h"
#include "presets/PresetTestFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace vexa
{
namespace
{
using PresetPacksTest = test::UserFoldersTest;
using test::make_file;

// Everything below the folder but the log, hidden files and links included: path -> content,
// "<dir>" or the link's target.
std::map<juce::String, juce::String> tree_of (const juce::File& folder)
{
    // Relative paths as keys make snapshots of the same folder comparable with the map's
    // operator==, and the ordered map prints a stable listing when a comparison fails.
    std::map<juce::String, juce::String> tree;
    // The search is recursive and does not follow links, so a link is recorded by its target
    // instead of being entered. A link to a folder elsewhere therefore cannot pull that folder's
    // files into the snapshot, while a newly created link still shows up as a change.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (! f.getFileName().contains ("_logfile"))
            tree[f.getRelativePathFrom (folder)] = f.isSymbolicLink() ? "<link:" + f.getNativeLinkedTarget() + ">"
                                               : f.isDirectory()   ? juce::String ("<dir>")
                                                                   : f.loadFileAsString();
    return tree;
}

// Opens the pack as a zip and returns its entry names sorted, so tests can compare the set of
// entries whatever order the writer stored them in.
juce::StringArray entry_names (const juce::File& pack)
{
    juce::ZipFile zip (pack);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    // The argument asks for a case-insensitive sort. That is why the expected listing puts
    // 'a.ombrex' before 'Leads/...' and 'Leads/D.OMBREX' after 'Leads/c.ombrex'.
    names.sort (true);
    return names;
}

// One entry to write into a test pack: name is its path inside the archive. When link_to is empty,
// content is stored as UTF-8. Otherwise content is ignored and the entry comes from a symbolic
// link to link_to.
struct Entry
{
    juce::String name;
    juce::String content;
    juce::String link_to = {};  // a symbolic link entry when set
};

// Builds a zip at file from entries and returns file. Each link entry is read from a real link on
// disk, made in a 'links' folder beside the pack. That folder stays between calls and appears in
// snapshots of the root, so tests take their 'before' snapshot after writing the pack.
juce::File write_pack (const juce::File& file, const std::vector<Entry>& entries)
{
    const auto links = file.getSiblingFile ("links");
    links.createDirectory();
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
    {
        if (e.link_to.isNotEmpty())
        {
            // A name not yet taken in the links folder, so links made for earlier entries or
            // earlier cases are never overwritten.
            const auto link = links.getNonexistentChildFile ("link", "");
            juce::File::createSymbolicLink (link, e.link_to, true);
            // Compression level 0: the entry is stored as it is.
            builder.addFile (link, 0, e.name);
        }
        else
        {
            // The final true makes the stream keep its own copy of the UTF-8 bytes, which lets the
            // builder read them later at writeToStream; the builder takes ownership of the stream.
            builder.addEntry (new juce::MemoryInputStream (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8(), true), 0,
                              e.name, juce::Time::getCurrentTime());
        }
    }
    // The output stream cannot open a file whose folder is missing, as with a first pack in a
    // fresh Downloads folder.
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // A FileOutputStream opened on an existing file writes at its end. Rewinding and truncating
    // makes writing a pack of an existing name a full rewrite, with no old bytes left behind.
    out.setPosition (0);
    out.truncate();
    // gtest's ASSERT macros only work in functions returning void, so a failed write is reported
    // with EXPECT and the file is still returned.
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return file;
}
}

TEST_F (PresetPacksTest, CreatesAPackOfThePresetsWithOneLevelOfSubFolders)
{
    const auto p = folders().root().getChildFile ("source/P");
    make_file (p.getChildFile ("a.ombrex"), "A");
    make_file (p.getChildFile ("Leads/b.ombrex"), "B");
    make_file (p.getChildFile ("Leads/Bright/c.ombrex"), "C");
    make_file (p.getChildFile ("Leads/Bright/D.OMBREX"), "D");
    make_file (p.getChildFile ("notes.txt"));
    make_file (p.getChildFile (".hidden.ombrex"));
    make_file (p.getChildFile (".hid/e.ombrex"));
    // The user's own folder and files of that name in the rendered-audio folder.
    const auto rendered = get_rendered_wavs_dir();
    make_file (rendered.getChildFile ("P/mine.wav"), "mine");
    make_file (rendered.getChildFile ("P.OmbrexPack"), "an older pack");

    // Two runs show that creating the pack again replaces the earlier pack of that name, including
    // a user's file already there, and gives the same entries.
    for (int run = 0; run < 2; ++run)
    {
        const auto result = create_pack (p);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.pack_file, rendered.getChildFile ("P.OmbrexPack"));
        EXPECT_EQ (entry_names (result.pack_file).joinIntoString (" "), "a.ombrex Leads/b.ombrex Leads/c.ombrex Leads/D.OMBREX");

        juce::ZipFile zip (result.pack_file);
        // A missing entry would make getEntry's result unusable here, so the listing check above
        // must pass first; ASSERT_NE stops the run if no stream was made.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*zip.getEntry ("Leads/c.ombrex")));
        ASSERT_NE (in, nullptr);
        EXPECT_EQ (in->readEntireStreamAsString(), "C");
    }
    // Only the pack was added; nothing of the user's went.
    EXPECT_EQ (tree_of (rendered), (std::map<juce::String, juce::String> {
        { "P", "<dir>" }, { "P/mine.wav", "mine" }, { "P.OmbrexPack", rendered.getChildFile ("P.OmbrexPack").loadFileAsString() } }));
}

// For every input that cannot become a pack, the result must have an empty pack_file and an error
// with the given start and end. The whole root tree must also stay exactly as it was, including a
// 'PACK STAGING' folder that holds someone else's file.
TEST_F (PresetPacksTest, FailedCreationReportsWhyAndLeavesEveryFileInPlace)
{
    const auto source = folders().root().getChildFile ("source");
    // The top-level a.ombrex does not clash with anything. Leads/X1/a.ombrex and Leads/X2/a.ombrex
    // both flatten to Leads/a.ombrex, which is the duplicate the error must end with.
    const auto dup = source.getChildFile ("P");
    make_file (dup.getChildFile ("a.ombrex"));
    make_file (dup.getChildFile ("Leads/X1/a.ombrex"));
    make_file (dup.getChildFile ("Leads/X2/a.ombrex"));
    const auto empty = source.getChildFile ("Empty");
    make_file (empty.getChildFile ("readme.txt"));
    const auto a_file = make_file (source.getChildFile ("single.ombrex"));
    const auto rendered = get_rendered_wavs_dir();
    make_file (rendered.getChildFile ("P/mine.wav"), "mine");
    make_file (rendered.getChildFile ("P.OmbrexPack"), "an older pack");
    // A folder of this name already in the rendered folder; the snapshot comparison shows a failed
    // creation neither removes nor changes it.
    make_file (rendered.getChildFile ("PACK STAGING/keep.txt"), "not ours");

    struct Case
    {
        juce::File folder;
        juce::String error_start;
        juce::String error_end;
    };
    // The duplicate error names the clashing path under the rendered-audio folder. The root '/'
    // has an empty file name and is refused for that.
    const Case cases[] = {
        { dup, "Duplicate preset file name: " + rendered.getFullPathName(), "/Leads/a.ombrex" },
        { a_file, "This is not a directory of presets.", "" },
        { source.getChildFile ("missing"), "This is not a directory of presets.", "" },
        { empty, "The directory does not contain any preset.", "" },
        { juce::File ("/"), "Can't make a Pack of a folder without a name: /", "" },
    };
    for (const auto& c : cases)
    {
        // A fresh snapshot per case, so each case is judged only on what its own call changed.
        const auto before = tree_of (folders().root());
        const auto result = create_pack (c.folder);
        EXPECT_EQ (result.pack_file, juce::File()) << c.folder.getFullPathName();
        EXPECT_TRUE (result.error.startsWith (c.error_start) && result.error.endsWith (c.error_end))
            << c.folder.getFullPathName() << ": " << result.error;
        EXPECT_EQ (tree_of (folders().root()), before) << c.folder.getFullPathName();
    }
}

// The pack file's name without extension, in upper case ('Deep Pads' gives 'DEEP PADS'), names the
// folder the pack installs into. Entries overwrite files of the same path and may create
// subfolders, other files stay, and __MACOSX entries are not written.
TEST_F (PresetPacksTest, InstallsIntoTheUpperCaseFolderOverwritingOnlyWhatThePackHolds)
{
    const auto packs = get_packs_dir();
    make_file (packs.getChildFile ("DEEP PADS/a.ombrex"), "old a");
    make_file (packs.getChildFile ("DEEP PADS/keep.ombrex"), "kept");
    const auto pack = write_pack (folders().root().getChildFile ("Downloads/Deep Pads.OmbrexPack"),
                                  { { "a.ombrex", "new a" }, { "Sub/b.ombrex", "b" }, { "__MACOSX/._a.ombrex", "junk" } });

    // An empty error string means the pack was installed.
    EXPECT_EQ (import_pack (pack), "");
    EXPECT_EQ (tree_of (packs), (std::map<juce::String, juce::String> { { "DEEP PADS", "<dir>" },
                                                                         { "DEEP PADS/a.ombrex", "new a" },
                                                                         { "DEEP PADS/keep.ombrex", "kept" },
                                                                         { "DEEP PADS/Sub", "<dir>" },
                                                                         { "DEEP PADS/Sub/b.ombrex", "b" } }));

    // The extension must match exactly, so this lower-case name is refused as not a pack file even
    // though it exists.
    const auto not_a_pack = make_file (folders().root().getChildFile ("Downloads/Deep Pads.ombrexpack"));
    EXPECT_EQ (import_pack (not_a_pack), "The file '" + not_a_pack.getFullPathName() + "' is not a pack file.");
    // Right extension but not a zip: reading it yields no entries, and import reports that.
    const auto broken = make_file (folders().root().getChildFile ("Downloads/Broken.OmbrexPack"), "not a zip archive");
    EXPECT_EQ (import_pack (broken), "The pack '" + broken.getFullPathName() + "' holds no files or can't be read.");
    // A failed install leaves no folder named after the pack.
    EXPECT_FALSE (packs.getChildFile ("BROKEN").exists());
}

// Every case must fail with a message that names the pack file and the reason, and must leave the
// root tree unchanged. In most cases a valid entry comes first, so the whole pack has to be
// checked before any file is written.
TEST_F (PresetPacksTest, HostilePacksAreRefusedBeforeAnythingIsWritten)
{
    const auto downloads = folders().root().getChildFile ("Downloads");
    const auto packs = get_packs_dir();
    const auto outside = folders().root().getChildFile ("outside");
    outside.createDirectory();
    // A pack named 'Linked' would install into 'LINKED', which this link points outside the packs
    // folder; the last case expects that refusal.
    juce::File::createSymbolicLink (packs.getChildFile ("LINKED"), outside.getFullPathName(), true);

    struct Case
    {
        const char* what;
        juce::String file_name;
        std::vector<Entry> entries;
        const char* message_part;
    };
    // Placed before the bad entry in most cases, so writing it first would show up as a change in
    // the snapshot.
    const Entry good { "good.ombrex", "fine" };
    // In the pack-name cases, the stem left after removing '.OmbrexPack' is '' for '.OmbrexPack',
    // '.' for '..OmbrexPack' and '..' for '...OmbrexPack'; none of these can name a folder to
    // install into.
    const Case cases[] = {
        { "parent step", "Evil.OmbrexPack", { good, { "../evil.ombrex", "x" } }, "'../evil.ombrex' is refused" },
        { "deeper parent step", "Evil.OmbrexPack", { good, { "Sub/../../../evil.ombrex", "x" } }, "is refused" },
        { "backslash parent step", "Evil.OmbrexPack", { good, { "..\\evil.ombrex", "x" } }, "is refused" },
        { "absolute path", "Evil.OmbrexPack", { good, { outside.getChildFile ("evil.ombrex").getFullPathName(), "x" } }, "is refused" },
        { "home folder", "Evil.OmbrexPack", { good, { "~/evil.ombrex", "x" } }, "is refused" },
        { "dot entry", "Evil.OmbrexPack", { good, { ".", "x" } }, "is refused" },
        { "empty entry", "Evil.OmbrexPack", { good, { "", "x" } }, "is refused" },
        { "symbolic link", "Evil.OmbrexPack", { good, { "link", "", outside.getFullPathName() } }, "symbolic link" },
        { "link then a file through it", "Evil.OmbrexPack", { { "Sub", "", outside.getFullPathName() }, { "Sub/x.ombrex", "x" } },
          "symbolic link" },
        { "empty pack name", ".OmbrexPack", { good }, "can't be installed" },
        { "dot pack name", "..OmbrexPack", { good }, "can't be installed" },
        { "dot-dot pack name", "...OmbrexPack", { good }, "can't be installed" },
        { "pack folder is a link", "Linked.OmbrexPack", { good }, "can't be installed" },
    };
    for (const auto& c : cases)
    {
        // Writing the pack also adds its link files under Downloads, before the snapshot is taken.
        const auto pack = write_pack (downloads.getChildFile (c.file_name), c.entries);
        const auto before = tree_of (folders().root());
        const auto error = import_pack (pack);
        EXPECT_TRUE (error.contains (c.message_part)) << c.what << ": " << error;
        // Besides the reason, each message must name the full path of the pack that was refused.
        EXPECT_TRUE (error.contains (pack.getFullPathName())) << c.what << ": " << error;
        EXPECT_EQ (tree_of (folders().root()), before) << c.what;
        // The next case writes its own pack under the same name.
        pack.deleteFile();
    }
}

// A path counts as a pack only when it names an existing regular file with exactly the
// '.OmbrexPack' extension. A different case, a folder, a missing file, an extra extension, an
// empty path and a bare relative name all fail.
TEST_F (PresetPacksTest, PackFilesAreExistingFilesWithTheExactExtension)
{
    const auto root = folders().root();
    const auto pack = make_file (root.getChildFile ("x.OmbrexPack"));
    make_file (root.getChildFile ("x.ombrexpack"));
    root.getChildFile ("folder.OmbrexPack").createDirectory();
    make_file (root.getChildFile ("x.OmbrexPack.zip"));

    struct Case
    {
        juce::String path;
        bool expected;
    };
    const Case cases[] = {
        { pack.getFullPathName(), true },
        { root.getChildFile ("x.ombrexpack").getFullPathName(), false },
        { root.getChildFile ("folder.OmbrexPack").getFullPathName(), false },
        { root.getChildFile ("missing.OmbrexPack").getFullPathName(), false },
        { root.getChildFile ("x.OmbrexPack.zip").getFullPathName(), false },
        { "", false },
        { "x.OmbrexPack", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (is_pack_file (c.path), c.expected) << c.path;
        // Pairing each path with a valid pack checks that a list passes only when every path in it
        // is a pack: one bad path makes the list false.
        EXPECT_EQ (is_pack_file_list ({ c.path, pack.getFullPathName() }), c.expected) << c.path;
    }
    EXPECT_TRUE (is_pack_file (pack));
    EXPECT_FALSE (is_pack_file (juce::File()));
    // An empty list is not a list of packs.
    EXPECT_FALSE (is_pack_file_list ({}));
}
}
