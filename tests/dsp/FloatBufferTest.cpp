/*
 * Checks a float sample buffer that either owns a zeroed allocation or views memory it does not
 * own, and a two-channel wrapper made of two such buffers. Each arithmetic operation runs on
 * misaligned views and must equal a scalar formula exactly for every length, zero and negative
 * included, without touching its source. Overlapping ranges must act like a forward
 * element-by-element loop, and clip must pass NaN through. Moves must hand the allocation and the
 * channel pointers over so that nothing is freed twice or leaked.
 */
#include "dsp/FloatBuffer.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace vexa
{
namespace
{
    // Fills start + step * i, so ramp (3, 1, 0.5) gives 1, 1.5, 2; n must not be negative, since
    // it is cast to a size.
    std::vector<float> ramp (int n, float start, float step)
    {
        std::vector<float> v (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t> (i)] = start + step * static_cast<float> (i);
        return v;
    }
}

// Copying is ruled out and moving must not throw, so an allocation never ends up with two owners.
static_assert (! std::is_copy_constructible_v<FloatBuffer> && ! std::is_copy_assignable_v<FloatBuffer>);
static_assert (std::is_nothrow_move_constructible_v<FloatBuffer> && std::is_nothrow_move_assignable_v<FloatBuffer>);
static_assert (! std::is_copy_constructible_v<StereoBuffer> && std::is_nothrow_move_constructible_v<StereoBuffer>);

TEST (FloatBuffer, OwningBufferIsZeroedAndDoublesAsChannelArray)
{
    for (int n : { 0, 1, 32, 1000 })
    {
        FloatBuffer b (n);
        EXPECT_EQ (b.size, n);
        EXPECT_TRUE (b.owns);
        EXPECT_NE (b.data, nullptr) << "n = 0 still owns an (empty) allocation";
        // A single buffer's channel array is its own sample pointer, so it can stand where an
        // array of channels is expected.
        EXPECT_EQ (b.channels, b.data);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (b.data[i], 0.0f) << i;
    }
    EXPECT_THROW (FloatBuffer (-1), std::bad_alloc);
}

TEST (FloatBuffer, OperationsMatchTheScalarFormulaForEveryLength)
{
    // 40 samples fit the longest run of 35: the destination view at offset 3 is 37 long and the
    // source view is 36 long.
    constexpr int capacity = 40;
    using Op = std::function<void (FloatBuffer& dst, FloatBuffer& src, int n)>;
    using Ref = std::function<float (float dst, float src)>;
    // Each case pairs an operation with the value one destination sample should get from its old
    // value and the matching source sample; copy_to is called on the source with the destination
    // as argument.
    struct Case { const char* name; Op op; Ref ref; };
    const Case cases[] = {
        { "copy_from", [] (auto& d, auto& s, int n) { d.copy_from (s, n); }, [] (float, float s) { return s; } },
        { "copy_to", [] (auto& d, auto& s, int n) { s.copy_to (d, n); }, [] (float, float s) { return s; } },
        { "copy_from_raw", [] (auto& d, auto& s, int n) { d.copy_from_raw (s.data, n); }, [] (float, float s) { return s; } },
        { "add_buffer", [] (auto& d, auto& s, int n) { add_buffer (d, s, n); }, [] (float d, float s) { return d + s; } },
        { "add_raw", [] (auto& d, auto& s, int n) { d.add_raw (s.data, n); }, [] (float d, float s) { return d + s; } },
        { "add_with_gain 0.37", [] (auto& d, auto& s, int n) { d.add_with_gain (s, 0.37f, n); },
          [] (float d, float s) { return d + s * 0.37f; } },
        { "add_with_gain 0", [] (auto& d, auto& s, int n) { d.add_with_gain (s, 0.0f, n); }, [] (float d, float) { return d; } },
        { "apply_gain -1.5", [] (auto& d, auto&, int n) { d.apply_gain (-1.5f, n); }, [] (float d, float) { return d * -1.5f; } },
        { "apply_gain 1", [] (auto& d, auto&, int n) { d.apply_gain (1.0f, n); }, [] (float d, float) { return d; } },
        { "clip", [] (auto& d, auto&, int n) { d.clip (n); },
          [] (float d, float) { return d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d); } },
    };

    // The destination ramp climbs from -1.7 to -1.7 + 39 * 0.093 = 1.927, so clip meets values
    // past both limits.
    const auto dst_values = ramp (capacity, -1.7f, 0.093f);
    const auto src_values = ramp (capacity, 0.31f, -0.047f);

    for (const auto& c : cases)
    {
        // Lengths around the 16/4/1 steps, and offsets that break any alignment.
        for (int n : { -3, 0, 1, 3, 4, 5, 16, 21, 32, 35 })
        {
            for (int offset : { 0, 1, 3 })
            {
                FloatBuffer dst (capacity), src (capacity);
                dst.copy_from_raw (dst_values.data(), capacity);
                src.copy_from_raw (src_values.data(), capacity);
                auto dst_view = FloatBuffer::view (dst.data + offset, capacity - offset);
                // The source starts at (offset + 1) % 4, that is 1, 2 and 0 for offsets 0, 1 and
                // 3, so the two views never share an alignment.
                auto src_view = FloatBuffer::view (src.data + (offset + 1) % 4, capacity - 4);
                const std::vector<float> src_before (src.data, src.data + capacity);

                {
                    test::RealtimeGuard guard;
                    c.op (dst_view, src_view, n);
                }

                for (int i = 0; i < capacity; ++i)
                {
                    // k indexes the view: with offset 3 and n 5 only dst.data[3] to dst.data[7]
                    // change, and for n 0 or -3 nothing does.
                    const int k = i - offset;
                    const float before = dst_values[static_cast<size_t> (i)];
                    const float expected = (k >= 0 && k < n) ? c.ref (before, src_view.data[k]) : before;
                    ASSERT_EQ (dst.data[i], expected) << c.name << " n=" << n << " offset=" << offset << " i=" << i;
                }
                ASSERT_EQ (std::vector<float> (src.data, src.data + capacity), src_before) << c.name << " changed its source";
            }
        }
    }
}

TEST (FloatBuffer, OverlappingRangesAreHandledElementByElementInIncreasingOrder)
{
    constexpr int n = 24;
    struct Case { const char* name; int dst_offset, src_offset; bool with_gain; };
    const Case cases[] = {
        { "copy, destination behind source", 0, 1, false },
        { "copy, destination ahead of source", 1, 0, false },
        { "copy, same range", 2, 2, false },
        { "add_with_gain, destination behind source", 0, 3, true },
        { "add_with_gain, destination ahead of source", 3, 0, true },
        { "add_with_gain, same range", 1, 1, true },
    };

    for (const auto& c : cases)
    {
        auto memory = ramp (n + 8, 0.5f, 0.25f);
        auto expected = memory;
        // The expected memory is built in place with the same forward loop, so a read that
        // overlaps an earlier write sees the new value.
        for (int i = 0; i < n; ++i)
        {
            auto& d = expected[static_cast<size_t> (c.dst_offset + i)];
            const float s = expected[static_cast<size_t> (c.src_offset + i)];
            d = c.with_gain ? d + s * 0.5f : s;
        }

        auto dst = FloatBuffer::view (memory.data() + c.dst_offset, n);
        auto src = FloatBuffer::view (memory.data() + c.src_offset, n);
        if (c.with_gain)
            dst.add_with_gain (src, 0.5f, n);
        else
            src.copy_to (dst, n);

        EXPECT_EQ (memory, expected) << c.name;
    }

    // The raw copy follows the same rule.
    auto memory = ramp (n + 1, 1.0f, 1.0f);
    // Copying the ramp 1, 2, 3 ... one step ahead onto itself makes each element take its already
    // overwritten neighbour, so all 25 values end as 1.
    FloatBuffer::view (memory.data() + 1, n).copy_from_raw (memory.data(), n);
    for (float x : memory)
        EXPECT_EQ (x, 1.0f) << "a forward element-by-element copy repeats the first sample";
}

TEST (FloatBuffer, ClipKeepsNaNAndLimitsInfinities)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    float samples[] = { -inf, -2.0f, -1.0f, -0.25f, 0.0f, 1.0f, 1.0000001f, 7.0f, inf, nan };
    // Only nine expected values, since NaN never compares equal and is checked on its own.
    const float expected[] = { -1.0f, -1.0f, -1.0f, -0.25f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    FloatBuffer::view (samples, 10).clip (10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (samples[i], expected[i]) << i;
    EXPECT_TRUE (std::isnan (samples[9]));
}

TEST (FloatBuffer, ViewsAndMovedFromBuffersNeverFreeTheSamples)
{
    std::vector<float> host (8, 0.75f);
    {
        auto v = FloatBuffer::view (host.data() + 2, 4);
        EXPECT_FALSE (v.owns);
        EXPECT_EQ (v.channels, host.data() + 2);
        // Gain 2 turns the four viewed 0.75 values into 1.5, and the host must still hold them
        // after the view is gone.
        v.apply_gain (2.0f, 4);
    }
    EXPECT_EQ (host, (std::vector<float> { 0.75f, 0.75f, 1.5f, 1.5f, 1.5f, 1.5f, 0.75f, 0.75f }));

    // Under ASan a double free or a leak here fails the run.
    FloatBuffer a (16);
    a.data[3] = 4.0f;
    float* const samples = a.data;
    FloatBuffer b (std::move (a));
    EXPECT_EQ (b.data, samples);
    EXPECT_EQ (b.channels, samples);
    EXPECT_TRUE (b.owns);
    EXPECT_EQ (b.size, 16);
    EXPECT_FALSE (a.owns);
    EXPECT_EQ (a.data, nullptr);

    FloatBuffer c (2);
    // Moving into a buffer that owns 2 samples must release those and repoint channels to the 16
    // samples taken over.
    c = std::move (b);
    EXPECT_EQ (c.data[3], 4.0f);
    EXPECT_EQ (c.channels, c.data);
    c = FloatBuffer::view (host.data(), 8);
    EXPECT_FALSE (c.owns);
}

TEST (StereoBuffer, ChannelPointersFollowTheChannelsThroughMoves)
{
    StereoBuffer s (32);
    EXPECT_EQ (s.left.size, 32);
    EXPECT_EQ (s.right.size, 32);
    EXPECT_NE (s.left.data, s.right.data);
    EXPECT_EQ (s.channels[0], s.left.data);
    EXPECT_EQ (s.channels[1], s.right.data);

    float* const l = s.left.data;
    float* const r = s.right.data;
    // The channel pointers keep leading to the same two allocations, not into the moved-from
    // object, whose first pointer is cleared.
    StereoBuffer moved (std::move (s));
    EXPECT_EQ (moved.channels[0], l);
    EXPECT_EQ (moved.channels[1], r);
    EXPECT_EQ (s.channels[0], nullptr);

    StereoBuffer target (4);
    target = std::move (moved);
    EXPECT_EQ (target.channels[0], l);
    EXPECT_EQ (target.channels[1], r);
    EXPECT_EQ (target.left.size, 32);

    std::vector<float> host_l (10), host_r (10);
    auto v = StereoBuffer::view (host_l.data() + 5, host_r.data() + 5, 5);
    EXPECT_FALSE (v.left.owns);
    EXPECT_FALSE (v.right.owns);
    EXPECT_EQ (v.channels[0], host_l.data() + 5);
    EXPECT_EQ (v.channels[1], host_r.data() + 5);
    EXPECT_EQ (v.right.size, 5);
}
}
