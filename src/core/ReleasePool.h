#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace vexa
{
// Keeps every object handed to the audio thread alive until only the pool holds it, then frees
// it on its 1000 ms timer on the message thread, so the audio thread never frees one. One per
// process, reached only through juce::SharedResourcePointer<ReleasePool>; each processor holds
// one such pointer for its whole life.
class ReleasePool : public juce::Timer
{
public:
    ReleasePool();
    ~ReleasePool() override;

    // Any thread but the audio thread. With no processor alive the pool is made and deleted at
    // once, so the object is released right here on the calling thread.
    static void release (std::shared_ptr<void> object);

    void add (std::shared_ptr<void> object);

    // Message thread: frees what only the pool still holds.
    void timerCallback() override;

    int get_num_pooled() const;

private:
    juce::Array<std::shared_ptr<void>> pooled_;
    juce::CriticalSection pool_lock_;
};
}
