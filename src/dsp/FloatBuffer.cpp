/*
 * Implements owning and viewing float channels and their block operations. Each copy and add first
 * checks whether the two byte ranges overlap. Without overlap it uses memcpy or restrict loops
 * that may be vectorised; with overlap it uses a plain forward loop. Moves hand over the pointer
 * and the ownership flag and leave the source empty, so _release frees each owned array once.
 */
#include "dsp/FloatBuffer.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace vexa
{
namespace
{
    // True when [a, a + n) and [b, b + n) share a sample.
    bool _ranges_overlap (const float* a, const float* b, int n) noexcept
    {
        // Compared as integers, since the built-in < on pointers into unrelated arrays gives an
        // unspecified result. Example: a at 0x1000 and b at 0x1008 with n = 4 span 16 bytes each;
        // 0x1000 < 0x1018 and 0x1008 < 0x1010, so they overlap.
        const auto pa = reinterpret_cast<std::uintptr_t> (a);
        const auto pb = reinterpret_cast<std::uintptr_t> (b);
        const auto bytes = static_cast<std::uintptr_t> (n) * sizeof (float);
        return pa < pb + bytes && pb < pa + bytes;
    }

    void _copy (float* dst, const float* src, int n) noexcept
    {
        if (n <= 0 || dst == src)
            return;

        if (! _ranges_overlap (dst, src, n))
        {
            std::memcpy (dst, src, static_cast<std::size_t> (n) * sizeof (float));
            return;
        }

        // Forward order: with dst one past src, each element takes the value just written before
        // it, so every element ends as the original src[0].
        for (int i = 0; i < n; ++i)
            dst[i] = src[i];
    }

    void _add (float* dst, const float* src, int n) noexcept
    {
        if (n <= 0)
            return;

        if (_ranges_overlap (dst, src, n))
        {
            for (int i = 0; i < n; ++i)
                dst[i] += src[i];
            return;
        }

        // The restrict qualifiers promise that the ranges do not alias, which the overlap test has
        // just established.
        float* __restrict d = dst;
        const float* __restrict s = src;
        for (int i = 0; i < n; ++i)
            d[i] += s[i];
    }
}

FloatBuffer::FloatBuffer (int n)
    : data (new float[n]()), size (n), channels (data), owns (true)
{
}

FloatBuffer::~FloatBuffer()
{
    _release();
}

FloatBuffer FloatBuffer::view (float* samples, int n) noexcept
{
    FloatBuffer b;
    b.data = samples;
    b.size = n;
    b.channels = samples;
    b.owns = false;
    return b;
}

FloatBuffer::FloatBuffer (FloatBuffer&& other) noexcept
    : data (std::exchange (other.data, nullptr)),
      size (std::exchange (other.size, 0)),
      channels (data),
      owns (std::exchange (other.owns, false))
{
    // channels took this object's data in the initialiser list, which works because data is
    // declared before it; the source keeps neither pointer.
    other.channels = nullptr;
}

FloatBuffer& FloatBuffer::operator= (FloatBuffer&& other) noexcept
{
    if (this != &other)
    {
        // Frees an owned array first; the self check stops a self-move from freeing the data it
        // would then take.
        _release();
        data = std::exchange (other.data, nullptr);
        size = std::exchange (other.size, 0);
        channels = data;
        owns = std::exchange (other.owns, false);
        other.channels = nullptr;
    }
    return *this;
}

void FloatBuffer::_release() noexcept
{
    if (owns)
        delete[] data;
    data = nullptr;
    channels = nullptr;
    size = 0;
    owns = false;
}

void FloatBuffer::copy_from (const FloatBuffer& src, int n) noexcept
{
    _copy (data, src.data, n);
}

void FloatBuffer::copy_to (FloatBuffer& dst, int n) const noexcept
{
    _copy (dst.data, data, n);
}

void FloatBuffer::copy_from_raw (const float* src, int n) noexcept
{
    _copy (data, src, n);
}

void FloatBuffer::add_raw (const float* src, int n) noexcept
{
    _add (data, src, n);
}

void FloatBuffer::add_with_gain (const FloatBuffer& src, float gain, int n) noexcept
{
    if (n <= 0)
        return;

    if (_ranges_overlap (data, src.data, n))
    {
        for (int i = 0; i < n; ++i)
            data[i] += src.data[i] * gain;
        return;
    }

    // 16 at a time, then 4, then one by one: the compiler turns the fixed-length inner loops
    // into vector instructions.
    float* __restrict d = data;
    const float* __restrict s = src.data;
    int i = 0;
    // Example: n = 23 runs one block of 16, one of 4, then 3 singly.
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 16; ++k)
            d[i + k] += s[i + k] * gain;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k)
            d[i + k] += s[i + k] * gain;
    for (; i < n; ++i)
        d[i] += s[i] * gain;
}

void FloatBuffer::clip (int n) noexcept
{
    // Written with comparisons only, so that a NaN reaches the output unchanged.
    for (int i = 0; i < n; ++i)
    {
        const float x = data[i];
        data[i] = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    }
}

void add_buffer (FloatBuffer& dst, const FloatBuffer& src, int n) noexcept
{
    _add (dst.data, src.data, n);
}

StereoBuffer::StereoBuffer (int n)
    : left (n), right (n), channels { left.data, right.data }
{
}

StereoBuffer::StereoBuffer (FloatBuffer&& l, FloatBuffer&& r) noexcept
    : left (std::move (l)), right (std::move (r)), channels { left.data, right.data }
{
}

StereoBuffer StereoBuffer::view (float* left_samples, float* right_samples, int n) noexcept
{
    return StereoBuffer (FloatBuffer::view (left_samples, n), FloatBuffer::view (right_samples, n));
}

StereoBuffer::StereoBuffer (StereoBuffer&& other) noexcept
    : left (std::move (other.left)), right (std::move (other.right)), channels { left.data, right.data }
{
    // The moved FloatBuffers keep the same array addresses, so this object's channels already
    // point correctly; the source's pointers are cleared to match its now empty channels.
    other.channels[0] = other.channels[1] = nullptr;
}

StereoBuffer& StereoBuffer::operator= (StereoBuffer&& other) noexcept
{
    if (this != &other)
    {
        left = std::move (other.left);
        right = std::move (other.right);
        channels[0] = left.data;
        channels[1] = right.data;
        other.channels[0] = other.channels[1] = nullptr;
    }
    return *this;
}
}
