/*
 * Delays freeing of objects shared with the audio thread. release finds or creates the
 * process-wide pool and adds the object under its lock. The timer sweeps the array under the same
 * lock and drops each entry that nothing else holds any more.
 */
#include "core/ReleasePool.h"

namespace vexa
{
ReleasePool::ReleasePool()
{
    startTimer (1000);
}

ReleasePool::~ReleasePool()
{
    stopTimer();
}

void ReleasePool::release (std::shared_ptr<void> object)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    pool->add (std::move (object));
}

void ReleasePool::add (std::shared_ptr<void> object)
{
    const juce::ScopedLock lock (pool_lock_);
    pooled_.add (std::move (object));
}

void ReleasePool::timerCallback()
{
    const juce::ScopedLock lock (pool_lock_);

    // Walks backwards, so removing entry i does not shift any entry not yet visited.
    for (int i = pooled_.size(); --i >= 0;)
    {
        // A count of 1 means the pool's own copy is the last owner.
        if (pooled_.getReference (i).use_count() <= 1)
        {
            // Out of the array first: the object's destructor then finds the pool consistent.
            auto last_holder = std::move (pooled_.getReference (i));
            pooled_.remove (i);
        }
    }
}

int ReleasePool::get_num_pooled() const
{
    const juce::ScopedLock lock (pool_lock_);
    return pooled_.size();
}
}
