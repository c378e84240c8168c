/*
 * Watches folder trees from a one-thread pool. add_folder records the current modification time of
 * each entry under a folder. Each run of the job walks every watched folder, compares what it
 * finds with those times, and emits asynchronous signals for new, changed and removed entries,
 * then a folder signal if that walk found anything. The folder array and the time map are shared
 * with the message thread and touched only under lock. Between passes the job waits in short
 * steps, so the stop flag and destruction are noticed quickly.
 */
#include "presets/FolderObserver.h"

namespace vexa
{
namespace
{
// 25 steps of 100 ms give about 2.5 s between passes.
constexpr int wait_steps = 25;
constexpr int wait_step_ms = 100;
constexpr int stop_timeout_ms = 5000;

juce::RangedDirectoryIterator entries_below (const juce::File& folder)
{
    return juce::RangedDirectoryIterator (folder, true, "*",
                                          juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                          juce::File::FollowSymlinks::noCycles);
}
}

FolderObserver::FolderObserver (Atom<bool>* stop_flag_)
    : juce::ThreadPoolJob ("folder observer"), stop_flag (stop_flag_)
{
    // false keeps the pool from deleting the job, which is this object itself.
    pool.addJob (this, false);
}

FolderObserver::~FolderObserver()
{
    quitting = true;
    // Signalling lets a wait in runJob return at once instead of after its full 100 ms.
    wake.signal();
    // The job answers within one wait step; the timeout is a last resort only.
    pool.removeAllJobs (true, stop_timeout_ms);
}

void FolderObserver::add_folder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    const juce::ScopedLock sl (lock);
    // Recording first means the first pass reports only what changes after this call, not every
    // entry already there.
    _record_entries (folder);
    folders.add (folder);
}

void FolderObserver::_record_entries (const juce::File& folder)
{
    for (const auto& entry : entries_below (folder))
        times[entry.getFile()] = entry.getModificationTime();
}

bool FolderObserver::_being_destroyed() const
{
    return quitting.load() || shouldExit();
}

bool FolderObserver::_should_stop() const
{
    return _being_destroyed() || (stop_flag != nullptr && stop_flag->load());
}

juce::ThreadPoolJob::JobStatus FolderObserver::runJob()
{
    _scan();
    if (_should_stop())
        return jobHasFinished;

    for (int step = 0; step < wait_steps; ++step)
    {
        wake.wait (wait_step_ms);
        if (_should_stop())
            return jobHasFinished;
    }

    // The pool runs the job again, which starts the next pass.
    return jobNeedsRunningAgain;
}

void FolderObserver::_scan()
{
    // The lock is held per folder, so add_folder waits for one folder's walk at most.
    for (int index = 0;; ++index)
    {
        const juce::ScopedLock sl (lock);
        // The size is read again under the lock for each index, so a folder added during a pass is
        // walked in that same pass.
        if (index >= folders.size())
            return;

        const auto folder = folders.getReference (index);
        bool changed = false;

        for (const auto& entry : entries_below (folder))
        {
            // Destruction does not wait for a long walk to end.
            if (_being_destroyed())
                return;

            const auto file = entry.getFile();
            const auto time = entry.getModificationTime();
            auto found = times.find (file);

            if (found == times.end())
            {
                times.emplace (file, time);
                _on_file_added.emit_async (file);
                changed = true;
            }
            else if (found->second != time)
            {
                found->second = time;
                _on_file_changed.emit_async (file);
                changed = true;
            }
        }

        // This sweep checks every recorded entry, whichever watched folder it came from, so a
        // deletion is reported on the first folder walk after it happens.
        for (auto it = times.begin(); it != times.end();)
        {
            if (it->first.getFullPathName().isEmpty() || ! it->first.exists())
            {
                _on_file_removed.emit_async (it->first);
                it = times.erase (it);
                changed = true;
            }
            else
            {
                ++it;
            }
        }

        // At most one folder signal per folder per pass, however many entries changed.
        if (changed)
            _on_folder_changed.emit_async (folder);

        if (_should_stop())
            return;
    }
}
}
