/*
 * Tests SpinLockedSharedPtr, where a writer publishes objects that an audio-thread reader takes
 * over, and the ReleasePool that holds replaced objects until a timer tick frees them. Deletions
 * hands out shared_ptr payloads whose deleter records, under a lock, the freeing thread and the
 * value, so each test can see when and where each object was freed. The HeldPool fixture holds a
 * SharedResourcePointer to the pool for the whole test, so objects wait for a tick, which the
 * tests mostly call by hand. The last test shows that with no pool held, release frees at once on
 * the calling thread.
 */
#include "core/Atom.h"
#include "core/SpinLockedSharedPtr.h"
#include "support/RealtimeGuard.h"
#include "support/TestEnvironment.h"

#include <thread>

namespace vexa
{
namespace
{
    // Payloads whose deleter records on which thread they were freed.
    struct Deletions
    {
        std::shared_ptr<int> make (int value)
        {
            // The deleter captures this, so the Deletions must outlive every payload it made.
            return std::shared_ptr<int> (new int (value), [this] (int* p)
            {
                const juce::ScopedLock lock (guard);
                threads.add (std::this_thread::get_id());
                values.add (*p);
                delete p;
            });
        }

        int count() const
        {
            const juce::ScopedLock lock (guard);
            return values.size();
        }

        juce::CriticalSection guard;
        juce::Array<std::thread::id> threads;
        juce::Array<int> values;
    };

    // A processor's hold on the pool, so that published objects wait for the pool's timer.
    class HeldPool : public ::testing::Test
    {
    protected:
        Deletions deletions;  // outlives the pool, whose entries may still use it
        juce::SharedResourcePointer<ReleasePool> pool;
    };

    using ReleasePoolThreadTest = HeldPool;
    using SpinLockedSharedPtrTest = HeldPool;
}

TEST_F (SpinLockedSharedPtrTest, TheReaderGoesStraightToTheNewestAndTheOlderOnesWaitForTheTick)
{
    SpinLockedSharedPtr<int> holder;
    holder.set (deletions.make (0));
    EXPECT_EQ (*holder.get_current(), 0);

    // Two publishes before any read: the reader will take only the newest, 2.
    holder.publish (deletions.make (1));
    holder.publish (deletions.make (2));
    EXPECT_EQ (*holder.get_latest(), 2);
    {
        test::RealtimeGuard audio_thread;
        // get_current on the audio thread takes over the latest value, 2, and the replaced 0 and 1
        // go to the pool.
        EXPECT_EQ (*holder.get_current(), 2);
    }
    EXPECT_EQ (deletions.count(), 0);

    pool->timerCallback();
    // One tick frees both replaced objects, 1 before 0, while 2 is still current and not freed.
    EXPECT_EQ (deletions.values, juce::Array<int> ({ 1, 0 }));
    EXPECT_EQ (pool->get_num_pooled(), 1);
}

TEST_F (SpinLockedSharedPtrTest, ABusySpinWordKeepsThePreviousObjectForThatRead)
{
    SpinLockedSharedPtr<int> holder;
    holder.set (deletions.make (1));
    holder.publish (deletions.make (2));
    {
        // While the writer holds the spin word, the reader does not wait for it and keeps
        // returning the object it already had.
        const juce::SpinLock::ScopedLockType writer_holds (holder.get_lock());
        test::RealtimeGuard audio_thread;
        EXPECT_EQ (*holder.get_current(), 1);
    }
    // Once the lock is released, the next read takes over the published 2.
    EXPECT_EQ (*holder.get_current(), 2);
}

TEST_F (SpinLockedSharedPtrTest, EmptyObjectsAreHandedOverButNeverPooledByPublish)
{
    SpinLockedSharedPtr<int> holder;
    holder.set (deletions.make (1));
    const int pooled = pool->get_num_pooled();

    // Publishing nullptr adds no pool entry, yet the reader still takes the empty value over.
    holder.publish (nullptr);
    EXPECT_EQ (pool->get_num_pooled(), pooled);
    EXPECT_EQ (holder.get_current(), nullptr);
    EXPECT_EQ (holder.get_latest(), nullptr);

    SpinLockedSharedPtr<int> empty;
    // set on a fresh holder adds a pool entry even for nullptr, unlike publish.
    empty.set (nullptr);
    EXPECT_EQ (pool->get_num_pooled(), pooled + 1);
    // A tick clears every entry; the only object freed is 1, the one replaced by the null publish.
    pool->timerCallback();
    EXPECT_EQ (pool->get_num_pooled(), 0);
    EXPECT_EQ (deletions.values, juce::Array<int> ({ 1 }));
}

TEST_F (SpinLockedSharedPtrTest, AnObjectAWriterStillHoldsStaysPooledUntilDropped)
{
    // The test keeps its own reference, so the pool's entry is not the last owner.
    auto kept = deletions.make (1);
    {
        SpinLockedSharedPtr<int> holder;
        holder.set (kept);
    }
    // Three ticks free nothing while kept still holds the object.
    for (int tick = 0; tick < 3; ++tick)
        pool->timerCallback();
    EXPECT_EQ (deletions.count(), 0);

    kept.reset();
    // With the last outside reference gone, the next tick frees it.
    pool->timerCallback();
    EXPECT_EQ (deletions.count(), 1);
}

// A real reader thread takes objects over while the message thread publishes; every replaced
// object must be freed by the pool's own timer on the message thread.
TEST_F (ReleasePoolThreadTest, ReplacedObjectsAreFreedOnTheMessageThreadNeverByTheReader)
{
    constexpr int published = 200;
    SpinLockedSharedPtr<int> holder;
    holder.set (deletions.make (0));

    Atom<bool> stop { false };
    Atom<int> last_seen { 0 };
    Atom<bool> went_back { false };
    std::thread reader ([&]
    {
        while (! stop.load())
        {
            const auto current = holder.get_current();
            if (current != nullptr)
            {
                // Publishes come in rising order, so a smaller value than the last one seen means
                // the reader went back to an older object.
                if (*current < last_seen.load())
                    went_back = true;
                last_seen = *current;
            }
        }
    });
    const auto reader_id = reader.get_id();

    for (int i = 1; i < published; ++i)
    {
        holder.publish (deletions.make (i));
        // Pumping the message loop every 20 publishes lets the pool's own timer run while
        // publishing goes on.
        if (i % 20 == 0)
            test::pump_message_loop (1);
    }
    // Waiting until the reader has seen the last value means every older object has been replaced
    // before the reader stops.
    while (last_seen.load() != published - 1)
        std::this_thread::yield();
    stop = true;
    reader.join();

    EXPECT_FALSE (went_back.load());
    // The 199 replaced objects, values 0 to 198, must all be freed before pump_until gives up at
    // its limit of 3000.
    EXPECT_TRUE (test::pump_until ([&] { return deletions.count() == published - 1; }, 3000));
    const juce::ScopedLock lock (deletions.guard);
    EXPECT_FALSE (deletions.threads.contains (reader_id));
    for (auto id : deletions.threads)
        EXPECT_EQ (id, std::this_thread::get_id());
    // The newest object, 199, is still held and must not be freed.
    EXPECT_FALSE (deletions.values.contains (published - 1));
}

TEST (ReleasePoolThread, WithoutAProcessorTheObjectIsFreedAtOnceOnTheCallingThread)
{
    Deletions deletions;
    std::thread::id caller;
    std::thread worker ([&]
    {
        caller = std::this_thread::get_id();
        // Nothing holds the pool in this test, so release frees the object right away on the
        // worker thread.
        ReleasePool::release (deletions.make (1));
    });
    worker.join();
    ASSERT_EQ (deletions.count(), 1);
    EXPECT_EQ (deletions.threads[0], caller);
}
}
