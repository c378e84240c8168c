/*
 * Checks resize_lanczos3 on byte images stored row by row with interleaved channels. A flat image
 * keeps its values at any scale. A one-pixel checkerboard halved becomes mid grey away from the
 * borders. Empty or negative sizes, or zero channels, make it return false and leave the target
 * untouched.
 */
#include "platform/ImageResizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{
TEST (ImageResizer, AConstantImageStaysConstantAtAnySizeAndChannelCount)
{
    struct Case { int sw, sh, dw, dh, channels; };
    // The cases cover shrinking, enlarging, shrinking one axis while enlarging the other, a 1x1
    // source and a 1x1 target. Each channel holds its own constant (40, 90, 140, 190), so a
    // mixed-up channel order shows.
    const Case cases[] = { { 16, 16, 8, 8, 4 }, { 10, 7, 33, 21, 3 }, { 100, 3, 7, 9, 1 }, { 1, 1, 5, 4, 4 }, { 64, 64, 1, 1, 1 } };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> src ((size_t) (c.sw * c.sh * c.channels));
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = (uint8_t) (40 + 50 * (int) (i % (size_t) c.channels));
        std::vector<uint8_t> dst ((size_t) (c.dw * c.dh * c.channels), 0);
        ASSERT_TRUE (resize_lanczos3 (src.data(), c.sw, c.sh, dst.data(), c.dw, c.dh, c.channels));
        for (size_t i = 0; i < dst.size(); ++i)
            ASSERT_EQ (dst[i], 40 + 50 * (int) (i % (size_t) c.channels)) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << i;
    }
}

TEST (ImageResizer, HalvingACheckerboardGivesMidGrey)
{
    const int n = 32;
    std::vector<uint8_t> src ((size_t) (n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            src[(size_t) (y * n + x)] = ((x + y) % 2) != 0 ? 255 : 0;
    // Halving 32x32 gives 16x16, 256 bytes. The checkerboard is half 0 and half 255, so its mean
    // is 127.5.
    std::vector<uint8_t> dst ((size_t) (n * n / 4));
    ASSERT_TRUE (resize_lanczos3 (src.data(), n, n, dst.data(), n / 2, n / 2, 1));
    // Away from the borders, where the kernel is cut off.
    for (int y = 4; y < n / 2 - 4; ++y)
        for (int x = 4; x < n / 2 - 4; ++x)
            ASSERT_NEAR (dst[(size_t) (y * n / 2 + x)], 127.5, 2.0) << x << "," << y;
}

TEST (ImageResizer, EmptySizesAndNoChannelsLeaveTheTargetAlone)
{
    uint8_t src[4] = { 1, 2, 3, 4 }, dst[4] = { 9, 9, 9, 9 };
    struct Case { int sw, sh, dw, dh, channels; };
    // In turn: an empty source width, an empty target width, no channels, and a negative source
    // height.
    for (const auto c : { Case { 0, 1, 1, 1, 1 }, Case { 1, 1, 0, 1, 1 }, Case { 1, 1, 1, 1, 0 }, Case { 1, -1, 1, 1, 1 } })
        EXPECT_FALSE (resize_lanczos3 (src, c.sw, c.sh, dst, c.dw, c.dh, c.channels));
    EXPECT_EQ (dst[0], 9);
}
}
