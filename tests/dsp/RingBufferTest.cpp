/*
 * Tests the ring buffer's sizing. A requested size rounds up to the next power of two, with a
 * minimum of 1, and mask, mask_f and the storage size follow from it. Resizing keeps existing
 * samples at their indices, zeroes the new ones and sets the write index back to 0.
 */
#include "dsp/RingBuffer.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (RingBuffer, SizeIsTheNextPowerOfTwoAndNeverEmpty)
{
    struct Case { int requested, expected; };
    // For example, 2205 rounds up to 4096 and 4097 to 8192. Zero and negative requests give a
    // buffer of size 1.
    const Case cases[] = { { 2205, 4096 }, { 4096, 4096 }, { 4097, 8192 }, { 3, 4 }, { 1, 1 }, { 0, 1 }, { -7, 1 } };
    for (const auto& c : cases)
    {
        RingBuffer ring (c.requested);
        EXPECT_EQ (ring.size, c.expected) << c.requested;
        EXPECT_EQ (ring.mask, c.expected - 1) << c.requested;
        EXPECT_EQ (ring.mask_f, static_cast<float> (c.expected - 1)) << c.requested;
        EXPECT_EQ (ring.data.size(), c.expected) << c.requested;
        EXPECT_EQ (ring.write, 0);
    }

    EXPECT_EQ (RingBuffer().size, 4);
    EXPECT_EQ (RingBuffer (48000.0, 50.0f).size, 4096) << "2400 samples plus a 32-sample block";
    // One second at 44100 Hz is 44100 samples, which rounds up to 65536.
    EXPECT_EQ (RingBuffer (44100.0, 1000.0f).size, 65536);
}

TEST (RingBuffer, ResizingKeepsSamplesInPlaceAndZeroesNewOnes)
{
    RingBuffer ring (8);
    for (int i = 0; i < 8; ++i)
        ring.data.set (i, static_cast<float> (i + 1));
    ring.write = 5;

    // A request of 9 rounds up to 16. The eight old values stay at indices 0..7, the rest are 0,
    // and write goes back to 0.
    ring.set_size (9);
    ASSERT_EQ (ring.size, 16);
    EXPECT_EQ (ring.write, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (ring.data[i], i < 8 ? static_cast<float> (i + 1) : 0.0f) << i;

    // Shrinking to 3 gives 4 entries, and the first four old values are kept.
    ring.set_size (3);
    ASSERT_EQ (ring.data.size(), 4);
    EXPECT_EQ (ring.data[3], 4.0f);
    EXPECT_EQ (ring.data[4], 0.0f) << "an index beyond the storage reads as 0";

    ring.clear();
    for (float x : ring.data)
        EXPECT_EQ (x, 0.0f);
}
}
