#pragma once

#include "core/ReleasePool.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

namespace vexa
{
// An engine that the message thread builds and drops while the audio thread may be running it.
// The audio thread takes its own reference for a whole pass; a dropped engine goes to the release
// pool, so its last reference is never let go on the audio thread.
// Threads: set, clear and get on the message thread; try_get on the audio thread only.
template <typename T>
class EngineSlot
{
public:
    EngineSlot() = default;
    ~EngineSlot() = default;

    EngineSlot (const EngineSlot&) = delete;
    EngineSlot& operator= (const EngineSlot&) = delete;

    void set (std::shared_ptr<T> engine)
    {
        std::shared_ptr<T> previous;
        {
            const juce::SpinLock::ScopedLockType lock (lock_);
            previous = std::exchange (engine_, std::move (engine));
        }
        if (previous != nullptr)
            ReleasePool::release (std::move (previous));
    }

    void clear() { set (nullptr); }

    std::shared_ptr<T> get() const
    {
        const juce::SpinLock::ScopedLockType lock (lock_);
        return engine_;
    }

    // One try: empty when there is no engine or the message thread is swapping it right now.
    std::shared_ptr<T> try_get() const noexcept
    {
        if (! lock_.tryEnter())
            return {};
        auto engine = engine_;
        lock_.exit();
        return engine;
    }

    bool is_empty() const { return get() == nullptr; }

private:
    mutable juce::SpinLock lock_;
    std::shared_ptr<T> engine_;
};
}
