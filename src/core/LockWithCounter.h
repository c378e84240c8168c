#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vexa
{
// The state lock of one plug-in instance: keeps structural edits of the state tree and
// whole-state copies apart. Re-entrant; a thread that enters twice counts twice. Never taken
// on the audio thread. Fits juce::GenericScopedLock.
struct LockWithCounter
{
    void enter() const noexcept
    {
        lock.enter();
        ++count;
    }

    void exit() const noexcept
    {
        --count;
        lock.exit();
    }

    juce::CriticalSection lock;
    // Holds currently taken; informative only.
    mutable std::atomic<int> count { 0 };
};

using ScopedStateLock = juce::GenericScopedLock<LockWithCounter>;
}
