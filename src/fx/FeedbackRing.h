#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vexa
{
// A small float ring with separate read and write positions: when every sub-block reads n values
// before it writes n, a value comes back exactly `capacity` samples after it was written.
// Threads: made with its owner; read and written on the audio thread.
struct FeedbackRing
{
    FeedbackRing (int size, int delay) : capacity (juce::nextPowerOfTwo (juce::jmax (1, size))), mask (capacity - 1), nominal_delay (delay)
    {
        storage.insertMultiple (0, 0.0f, capacity);
    }

    void clear() noexcept { juce::FloatVectorOperations::clear (storage.getRawDataPointer(), capacity); }

    void write (float value) noexcept
    {
        storage.getRawDataPointer()[write_index] = value;
        write_index = (write_index + 1) & mask;
    }

    float read() noexcept
    {
        read_index &= mask;
        return storage.getRawDataPointer()[read_index++];
    }

    std::int32_t capacity;
    juce::Array<float> storage;
    std::int32_t mask;
    std::int32_t nominal_delay;
    std::int32_t write_index = 0;
    std::int32_t read_index = 0;
};
}
