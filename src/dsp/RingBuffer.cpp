#include "dsp/RingBuffer.h"

#include <cmath>

namespace vexa
{
namespace
{
    // Keeps the power of two representable in an int and never below one sample, so that an
    // owner's masked index always lands inside the storage.
    constexpr int largest_size = 1 << 30;
}

RingBuffer::RingBuffer()
{
    set_size (4);
}

RingBuffer::RingBuffer (double sample_rate, float ms)
{
    set_size_ms (sample_rate, ms);
}

RingBuffer::RingBuffer (int samples)
{
    set_size (samples);
}

void RingBuffer::set_size (int n)
{
    auto v = static_cast<std::uint32_t> (juce::jlimit (1, largest_size, n)) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    size = static_cast<int> (v + 1u);
    mask = size - 1;
    mask_f = static_cast<float> (mask);
    write = 0;
    data.resize (size);
}

void RingBuffer::set_size_ms (double sample_rate, float ms)
{
    const double samples = static_cast<double> (ms) * sample_rate * 0.001 + 32.0;
    set_size (std::isfinite (samples) ? static_cast<int> (juce::jlimit (0.0, static_cast<double> (largest_size), samples)) : 32);
}

void RingBuffer::clear() noexcept
{
    data.fill (0.0f);
}
}
