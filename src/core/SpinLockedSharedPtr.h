#pragma once

#include "core/ReleasePool.h"

#include <atomic>

namespace vexa
{
// Hands one object at a time from the message thread to the audio thread. The message thread
// calls set, publish and get_latest (they may wait for the spin lock); the audio thread calls
// only get_current, which never waits and never frees. Published objects go to the release pool.
template <typename T>
class SpinLockedSharedPtr
{
public:
    SpinLockedSharedPtr() = default;

    ~SpinLockedSharedPtr()
    {
        pending_.reset();
        current_.reset();
    }

    SpinLockedSharedPtr (const SpinLockedSharedPtr&) = delete;
    SpinLockedSharedPtr& operator= (const SpinLockedSharedPtr&) = delete;

    // The first store, while the audio thread does not read the holder yet: current at once.
    void set (std::shared_ptr<T> object)
    {
        const juce::SpinLock::ScopedLockType lock (lock_);
        ReleasePool::release (object);
        pending_ = object;
        current_ = std::move (object);
        fresh_.store (false, std::memory_order_relaxed);
    }

    // The newest object; the audio thread takes it over at its next successful try.
    void publish (std::shared_ptr<T> object)
    {
        const juce::SpinLock::ScopedLockType lock (lock_);
        if (object != nullptr)
            ReleasePool::release (object);
        pending_ = std::move (object);
        fresh_.store (true, std::memory_order_release);
    }

    // Message thread: the newest object, as the base of the next changed copy.
    std::shared_ptr<T> get_latest() const
    {
        const juce::SpinLock::ScopedLockType lock (lock_);
        return pending_;
    }

    // Message thread: the object the audio thread works on now (for displays of its state).
    std::shared_ptr<T> get_current_locked() const
    {
        const juce::SpinLock::ScopedLockType lock (lock_);
        return current_;
    }

    // Audio thread: one try of the lock to take the newest object over, else the previous one.
    std::shared_ptr<T> get_current() noexcept
    {
        // The flag spares the spin word's read-modify-write on the many passes with nothing new.
        if (fresh_.load (std::memory_order_acquire) && lock_.tryEnter())
        {
            if (pending_ != current_)
                current_ = pending_;
            fresh_.store (false, std::memory_order_relaxed);
            lock_.exit();
        }
        return current_;
    }

    // Audio thread: as get_current, without touching the object's use count (two atomic
    // read-modify-writes a call, which add up on the many calls a pass makes). The pointer is
    // valid until this thread's next take-over, so the caller must not read the holder again
    // (through anything it calls) while it uses the object.
    T* get_current_ptr() noexcept
    {
        if (fresh_.load (std::memory_order_acquire) && lock_.tryEnter())
        {
            if (pending_ != current_)
                current_ = pending_;
            fresh_.store (false, std::memory_order_relaxed);
            lock_.exit();
        }
        return current_.get();
    }

    // Audio thread: the object the last take-over left current, without taking a newer one.
    T* get_adopted_ptr() const noexcept { return current_.get(); }

    // The spin word itself, for callers that must hold off the audio thread's take-over.
    juce::SpinLock& get_lock() const noexcept { return lock_; }

private:
    std::shared_ptr<T> current_;
    std::shared_ptr<T> pending_;
    mutable juce::SpinLock lock_;
    // Set by publish, cleared by the take-over; both under the spin word.
    std::atomic<bool> fresh_ { false };
};
}
