#pragma once

#include "core/Atom.h"
#include "core/Signal.h"

#include <juce_core/juce_core.h>

#include <map>

namespace vexa
{
// Polls a few folder trees on its own background thread (about every 2.5 s) and reports new,
// changed and vanished entries (non-hidden files and folders at any depth) on the message thread.
// It stops when the owner's stop flag turns true, or when it is destroyed; either way the job
// returns within about 100 ms, so the pool never has to kill its thread.
struct FolderObserver : public juce::ThreadPoolJob
{
    explicit FolderObserver (Atom<bool>* stop_flag);
    ~FolderObserver() override;

    FolderObserver (const FolderObserver&) = delete;
    FolderObserver& operator= (const FolderObserver&) = delete;

    // Records the modification time of every entry below an existing folder (no signal) and
    // watches it from then on. Message thread.
    void add_folder (const juce::File& folder);

    JobStatus runJob() override;

    Signal<juce::File> _on_file_added;
    Signal<juce::File> _on_file_removed;
    Signal<juce::File> _on_file_changed;
    Signal<juce::File> _on_folder_changed;  // argument: the watched folder whose pass found a change

    // Guarded by lock: add_folder runs on the message thread while a pass may be running.
    juce::Array<juce::File> folders;
    std::map<juce::File, juce::Time> times;

private:
    void _scan();
    void _record_entries (const juce::File& folder);
    bool _being_destroyed() const;
    bool _should_stop() const;

    juce::CriticalSection lock;
    Atom<bool>* stop_flag = nullptr;
    Atom<bool> quitting { false };
    juce::WaitableEvent wake;

public:
    // Declared last so it is destroyed first, while everything the job touches still exists.
    juce::ThreadPool pool { 1, 0, juce::Thread::Priority::background };
};
}
