#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// Power-of-two delay storage shared by every delay line. Owners write data[write] and then advance
// write = (write + 1) & mask; the sample d steps back is data[(write - 1 - d) & mask].
// Threads: sized by its owner's constructor or prepare (allocates); read and written on the audio thread.
struct RingBuffer
{
    RingBuffer();
    RingBuffer (double sample_rate, float ms);
    explicit RingBuffer (int samples);

    // Capacity = the smallest power of two >= n; kept samples stay in place, new ones are zero.
    void set_size (int n);
    // Room for ms at the sample rate plus one 32-sample block.
    void set_size_ms (double sample_rate, float ms);
    void clear() noexcept;

    int size = 0;
    int mask = -1;
    float mask_f = -1.0f;
    int write = 0;
    juce::Array<float> data;
};
}
