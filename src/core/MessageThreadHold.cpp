#include "core/MessageThreadHold.h"

#include "core/PluginLog.h"

namespace vexa
{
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
    held_ = gate->arrived.wait ((double) timeout_ms);
    if (held_)
        holder_.store (juce::Thread::getCurrentThreadId());
    else
        log_static_error ("The message thread did not come to a hold within " + juce::String (timeout_ms)
                          + " ms - going on without it.");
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

bool MessageThreadHold::is_held_by_this_thread() noexcept
{
    const auto holder = holder_.load();
    return holder != nullptr && holder == juce::Thread::getCurrentThreadId();
}
}
