#include "core/MessageThreadHold.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vexa
{
// This test's thread is the message thread and pumps; another thread holds it.
TEST (MessageThreadHoldThreadTest, MessagesPostedWhileHeldRunOnlyAfterTheRelease)
{
    std::atomic<bool> posted_ran { false };
    std::atomic<bool> ran_while_held { true };
    std::atomic<bool> holder_knew { false };
    std::atomic<bool> done { false };

    std::thread other ([&]
    {
        MessageThreadHold hold;
        if (hold.hold (10000))
        {
            holder_knew = MessageThreadHold::is_held_by_this_thread();
            juce::MessageManager::callAsync ([&] { posted_ran = true; });
            // Whatever the message thread would do, it cannot reach the posted call now.
            juce::Thread::sleep (50);
            ran_while_held = posted_ran.load();
        }
        hold.release();
        done = true;
    });
    EXPECT_TRUE (test::pump_until ([&] { return done.load() && posted_ran.load(); }, 20000));
    other.join();

    EXPECT_TRUE (holder_knew.load());
    EXPECT_FALSE (MessageThreadHold::is_held_by_this_thread());
    EXPECT_FALSE (ran_while_held.load());
    EXPECT_TRUE (posted_ran.load());
}

// A message thread that works through a message longer than the time-out (the backlog after a
// build, a slow state switch) comes to the hold in the end: the hold waits for it instead of
// letting the holder go on beside the messages queued before the hold.
TEST (MessageThreadHoldThreadTest, AMessageThreadThatKeepsWorkingIsWaitedForPastTheTimeout)
{
    std::atomic<bool> held { false };
    std::atomic<bool> gave_up { false };
    std::atomic<bool> queued_ran { false };
    std::atomic<bool> queued_ran_first { false };
    std::atomic<bool> done { false };

    // Works, as a long message does, for three times the time-out, or until the holder gave up.
    juce::MessageManager::callAsync ([&]
    {
        const auto start = juce::Time::getMillisecondCounter();
        volatile double work = 0.0;
        while (! gave_up.load() && juce::Time::getMillisecondCounter() - start < 1500)
            for (int i = 0; i < 10000; ++i)
                work = work + std::sqrt ((double) i);
    });
    juce::MessageManager::callAsync ([&] { queued_ran = true; });

    std::thread other ([&]
    {
        MessageThreadHold hold;
        held = hold.hold (500);
        gave_up = ! held.load();
        queued_ran_first = queued_ran.load();
        hold.release();
        done = true;
    });
    EXPECT_TRUE (test::pump_until ([&] { return done.load() && queued_ran.load(); }, 20000));
    other.join();

    EXPECT_TRUE (held.load());
    EXPECT_TRUE (queued_ran_first.load()) << "the holder went on before the messages queued ahead of its hold";
}

// A message thread that does not dispatch (a host keeping it waiting for the holding thread) is
// not waited for past the time-out; the hold that arrives late passes at once. On the message
// thread itself there is nothing to hold.
TEST (MessageThreadHoldThreadTest, ABusyMessageThreadIsNotWaitedForAndTheMessageThreadHoldsNothing)
{
    std::atomic<bool> held { true };
    std::thread other ([&]
    {
        MessageThreadHold hold;
        held = hold.hold (100);
    });
    other.join();  // the message thread waits here, as such a host does
    EXPECT_FALSE (held.load());
    // The hold arrives now, already let go: it must not park the loop.
    std::atomic<bool> after { false };
    juce::MessageManager::callAsync ([&] { after = true; });
    EXPECT_TRUE (test::pump_until ([&] { return after.load(); }, 5000));

    MessageThreadHold here;
    EXPECT_TRUE (here.hold (0));
    EXPECT_FALSE (here.is_held());
    EXPECT_FALSE (MessageThreadHold::is_held_by_this_thread());
}
}
