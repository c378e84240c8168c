#include "core/MessageThreadHold.h"

#include "core/PluginLog.h"
#include "platform/Cpu.h"

namespace vexa
{
namespace
{
    // A message thread that works through a long message or a backlog comes to the hold in the
    // end; only one that sits without working (it waits, maybe for the holding thread) is given
    // up on. Working means at least this share of one core over a look.
    constexpr double working_share = 0.05;
    constexpr int look_ms = 50;
    // Not even a working message thread is waited for longer.
    constexpr double longest_wait_ms = 30000.0;

    bool wait_for_arrival (juce::WaitableEvent& arrived, juce::Thread::ThreadID message_thread, int idle_timeout_ms)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto idle_since = start;
        auto look_start = start;
        auto used = platform::thread_cpu_seconds (message_thread);
        for (;;)
        {
            if (arrived.wait ((double) juce::jlimit (0, look_ms, idle_timeout_ms)))
                return true;

            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto used_now = platform::thread_cpu_seconds (message_thread);
            if (used >= 0.0 && used_now >= 0.0 && (used_now - used) * 1000.0 >= working_share * (now - look_start))
                idle_since = now;
            used = used_now;
            look_start = now;
            if (now - idle_since >= (double) idle_timeout_ms || now - start >= longest_wait_ms)
                return false;
        }
    }
}

std::atomic<juce::Thread::ThreadID> MessageThreadHold::holder_ { nullptr };

bool MessageThreadHold::hold (int timeout_ms)
{
    if (gate_ != nullptr)
        return held_;

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager()
        || is_held_by_this_thread())
        return true;

    juce::ReferenceCountedObjectPtr<Gate> gate (new Gate());
    // The parked message keeps the gate alive: it may arrive after the caller gave up waiting.
    if (! juce::MessageManager::callAsync ([gate]
        {
            gate->arrived.signal();
            gate->released.wait();
        }))
        return false;

    gate_ = gate;
    held_ = wait_for_arrival (gate->arrived, mm->getCurrentMessageThread(), timeout_ms);
    if (held_)
        holder_.store (juce::Thread::getCurrentThreadId());
    else
        log_static_error ("The message thread did not come to a hold (" + juce::String (timeout_ms)
                          + " ms without working) - going on without it.");
    return held_;
}

void MessageThreadHold::release()
{
    if (gate_ == nullptr)
        return;
    if (held_)
        holder_.store (nullptr);
    gate_->released.signal();
    gate_ = nullptr;
    held_ = false;
}

bool MessageThreadHold::wait_while_message_thread_works (juce::WaitableEvent& event, int idle_timeout_ms)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return event.wait (0.0);
    return wait_for_arrival (event, mm->getCurrentMessageThread(), idle_timeout_ms);
}

bool MessageThreadHold::is_held_by_this_thread() noexcept
{
    const auto holder = holder_.load();
    return holder != nullptr && holder == juce::Thread::getCurrentThreadId();
}
}
