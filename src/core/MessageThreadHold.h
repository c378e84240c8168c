#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace vexa
{
// Keeps the message thread parked between two of its messages while another thread builds or
// takes apart an object whose timers, posted calls and listeners run on the message thread. A
// plug-in format may create, restore and destroy an instance on a host thread while its own
// message thread keeps dispatching (JUCE's LV2 wrapper on Linux does): without the hold, a
// timer tick or a posted call would run on the half-built or half-destroyed instance.
// hold and release: any thread but the message thread, where they do nothing.
class MessageThreadHold
{
public:
    MessageThreadHold() = default;
    ~MessageThreadHold() { release(); }

    MessageThreadHold (const MessageThreadHold&) = delete;
    MessageThreadHold& operator= (const MessageThreadHold&) = delete;

    // Waits until the message thread has worked through the messages queued before this hold and
    // stops at it. A message thread that keeps working is waited for (half a minute at most); one
    // that sits without working for timeout_ms is given up on: a host may keep its message thread
    // waiting for this very thread, and then the caller goes on without the hold. True when the message thread is held, or when
    // there is nothing to hold (this is the message thread, there is none, or this thread holds it
    // already through another hold). A second call changes nothing.
    bool hold (int timeout_ms);
    // Lets the message thread go on; also when the hold is still on its way (it then passes).
    void release();

    bool is_held() const noexcept { return gate_ != nullptr && held_; }

    // Whether the calling thread holds the message thread now: such a thread may do what is
    // otherwise the message thread's, and must never wait for the message thread.
    static bool is_held_by_this_thread() noexcept;

    // Waits, off the message thread, for an event that a message posted there signals, as long as
    // the message thread keeps working (half a minute at most); gives up once it has sat without
    // working for idle_timeout_ms. True when the event came.
    static bool wait_while_message_thread_works (juce::WaitableEvent& event, int idle_timeout_ms);

private:
    struct Gate : public juce::ReferenceCountedObject
    {
        juce::WaitableEvent arrived { true };
        juce::WaitableEvent released { true };
    };

    juce::ReferenceCountedObjectPtr<Gate> gate_;
    bool held_ = false;

    static std::atomic<juce::Thread::ThreadID> holder_;
};
}
