#include "presets/FolderObserver.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
struct Report
{
    juce::String kind;  // "added", "changed", "removed", "folder"
    juce::String path;
};

// Collects the observer's reports in arrival order and checks they arrive on the message thread.
struct ReportLog : public Receiver
{
    explicit ReportLog (FolderObserver& observer)
    {
        watch (observer._on_file_added, "added");
        watch (observer._on_file_changed, "changed");
        watch (observer._on_file_removed, "removed");
        watch (observer._on_folder_changed, "folder");
    }

    ~ReportLog() override { unlink_all(); }

    void watch (Signal<juce::File>& signal, const juce::String& kind)
    {
        signal.add_connection (this, [this, kind] (juce::File file)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            reports.push_back ({ kind, file.getFullPathName() });
        });
    }

    int count (const juce::String& kind) const
    {
        return (int) std::count_if (reports.begin(), reports.end(), [&] (const Report& r) { return r.kind == kind; });
    }

    // The reports other than "folder", as "kind path" lines, sorted: the walk order within a
    // folder is the file system's.
    juce::StringArray file_lines() const
    {
        juce::StringArray lines;
        for (const auto& r : reports)
            if (r.kind != "folder")
                lines.add (r.kind + " " + r.path);
        lines.sort (false);
        return lines;
    }

    std::vector<Report> reports;
};

juce::File make_file (const juce::File& file, const juce::String& text = "x")
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

juce::String line (const juce::String& kind, const juce::File& file)
{
    return kind + " " + file.getFullPathName();
}

struct FolderObserverThreadTest : public test::UserFoldersTest
{
    juce::File dir (const juce::String& name) const
    {
        auto folder = folders().root().getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    Atom<bool> closing { false };
};
}

TEST_F (FolderObserverThreadTest, ReportsAdditionsChangesAndRemovalsOnTheMessageThread)
{
    const auto watched = dir ("watched");
    const auto other = dir ("other");
    const auto kept = make_file (watched.getChildFile ("kept.ombrex"));
    const auto renamed = make_file (watched.getChildFile ("Sub/old name.ombrex"));
    const auto in_other = make_file (other.getChildFile ("z.txt"));
    // Modification times have a resolution of one second here: an older time makes the rename
    // below a change however fast the test runs.
    ASSERT_TRUE (renamed.getParentDirectory().setLastModificationTime (juce::Time::getCurrentTime()
                                                                       - juce::RelativeTime::seconds (10)));

    FolderObserver observer (&closing);
    ReportLog log (observer);
    observer.add_folder (watched);
    observer.add_folder (other);
    observer.add_folder (folders().root().getChildFile ("missing"));
    EXPECT_EQ (observer.folders.size(), 2);

    // Pass 1: new entries; hidden ones never show.
    const auto added = make_file (watched.getChildFile ("new.ombrex"));
    make_file (watched.getChildFile (".hidden.ombrex"));
    make_file (watched.getChildFile (".hidden folder/inside.ombrex"));
    const auto pack = watched.getChildFile ("Pack");
    juce::Array<juce::File> pack_files;
    for (auto name : { "1.ombrex", "2.ombrex", "3.ombrex" })
        pack_files.add (make_file (pack.getChildFile (name)));

    juce::StringArray expected { line ("added", added), line ("added", pack) };
    for (const auto& f : pack_files)
        expected.add (line ("added", f));
    expected.sort (false);
    // The first pass may already have run while the files were being made, so the reports may
    // come in one pass or two.
    EXPECT_TRUE (test::pump_until ([&] { return log.file_lines() == expected; }, 8000))
        << log.file_lines().joinIntoString ("\n");
    test::pump_message_loop (100);

    // A new folder comes before its files, and the pass ends with one report naming the watched folder.
    const auto order_of = [&] (const juce::File& f)
    {
        for (size_t i = 0; i < log.reports.size(); ++i)
            if (log.reports[i].path == f.getFullPathName())
                return (int) i;
        return -1;
    };
    for (const auto& f : pack_files)
        EXPECT_LT (order_of (pack), order_of (f));
    EXPECT_EQ (log.reports.back().kind, "folder");
    EXPECT_EQ (log.reports.back().path, watched.getFullPathName());
    EXPECT_LE (log.count ("folder"), 2);

    // Pass 2: a changed time, a rename, a deleted folder and a whole watched folder gone.
    log.reports.clear();
    ASSERT_TRUE (kept.setLastModificationTime (kept.getLastModificationTime() + juce::RelativeTime::seconds (10)));
    const auto new_name = renamed.getSiblingFile ("new name.ombrex");
    ASSERT_TRUE (renamed.moveFileTo (new_name));
    const auto sub = renamed.getParentDirectory();
    ASSERT_TRUE (pack.deleteRecursively());
    ASSERT_TRUE (other.deleteRecursively());

    expected = { line ("changed", kept), line ("changed", sub), line ("removed", renamed), line ("added", new_name),
                 line ("removed", pack), line ("removed", in_other) };
    for (const auto& f : pack_files)
        expected.add (line ("removed", f));
    expected.sort (false);
    EXPECT_TRUE (test::pump_until ([&] { return log.file_lines() == expected; }, 8000))
        << log.file_lines().joinIntoString ("\n");
    test::pump_message_loop (100);
    // Vanished records of every folder are found in the first folder's pass.
    for (const auto& r : log.reports)
        if (r.kind == "folder")
        {
            EXPECT_EQ (r.path, watched.getFullPathName());
        }
    EXPECT_EQ (log.reports.back().kind, "folder");
    EXPECT_EQ (observer.folders.size(), 2);

    closing = true;
}

TEST_F (FolderObserverThreadTest, StopFlagEndsTheJobPromptly)
{
    FolderObserver observer (&closing);
    observer.add_folder (dir ("watched"));
    test::pump_message_loop (300);  // first pass done, the job waits now
    ASSERT_TRUE (observer.pool.contains (&observer));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    closing = true;
    while (observer.pool.contains (&observer) && juce::Time::getMillisecondCounterHiRes() - start < 3000)
        juce::Thread::sleep (5);

    EXPECT_FALSE (observer.pool.contains (&observer));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 400.0);
}

TEST_F (FolderObserverThreadTest, DestructionWithoutTheFlagStillStopsPromptly)
{
    double took = 0;
    {
        auto observer = std::make_unique<FolderObserver> (&closing);
        observer->add_folder (dir ("watched"));
        test::pump_message_loop (200);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        observer.reset();
        took = juce::Time::getMillisecondCounterHiRes() - start;
    }
    EXPECT_LT (took, 400.0);
    EXPECT_FALSE (closing.load());
}
}
