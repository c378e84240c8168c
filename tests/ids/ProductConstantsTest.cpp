/*
 * Pins the product's text constants and checks the SSE Hann approximation: the exact float bits of
 * its coefficient, exact ends at 0 and ±1, mirror symmetry, and the largest gap to the cosine
 * square over -1..1.
 */
#include "ids/ProductConstants.h"
#include "ids/SharedStrings.h"
#include "ids/SimdConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vexa
{
namespace
{
    float lane0 (__m128 v)
    {
        // Reads the lowest of the four floats.
        return _mm_cvtss_f32 (v);
    }

    float hann (float x)
    {
        // The same x goes into all four lanes and lane 0 is read back.
        return lane0 (fast_hann_pm1 (_mm_set1_ps (x)));
    }
}

TEST (ProductConstants, TextsAreTheProductsOwn)
{
    EXPECT_EQ (PRESET_EXTENSIONS, juce::StringArray (".ombrex"));
    EXPECT_EQ (PRESET_EXTENSION, ".ombrex");
    EXPECT_EQ (PACK_EXTENSION, ".OmbrexPack");
    EXPECT_EQ (PLUGIN_TYPE, juce::Identifier (PLUGIN_ID));
    EXPECT_EQ (PLUGIN_ID, "Korv_Plugin");
    EXPECT_EQ (MAKER_NAME, MAKER_FOLDER_NAME);
    EXPECT_EQ (LOG_FILE_NAME, "Ombrex_logfile.txt");
    EXPECT_EQ (NOSRC, "NOSRC");
}

TEST (SimdConstants, HannCoefficientHasItsExactBitPattern)
{
    float lanes[4];
    // The unaligned store is used because a plain float array need not be 16-byte aligned.
    _mm_storeu_ps (lanes, SIMD_HANN_K);
    for (float lane : lanes)
    {
        unsigned int bits;
        // Copying the bytes reads the float's bit pattern without breaking aliasing rules; every
        // lane must hold the same pattern.
        std::memcpy (&bits, &lane, sizeof (bits));
        EXPECT_EQ (bits, 0x3ED68022u);
    }
}

TEST (SimdConstants, FastHannWindowMeetsItsEndsAndStaysNearTheCosineSquare)
{
    struct Case { float x, expected, tolerance; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { -1.0f, 0.0f, 0.0f },
        { 0.5f, 0.5092f, 0.0001f }, { -0.5f, 0.5092f, 0.0001f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (hann (c.x), c.expected, c.tolerance) << c.x;

    double largest = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        // x runs from -1.00 to 0.99 in steps of 0.01, and each value must equal its mirror bit for
        // bit.
        const float x = (float) i * 0.01f - 1.0f;
        EXPECT_EQ (hann (x), hann (-x)) << x;
        // The reference is cos(πx/2)², e.g. 0.5 at x = 0.5, where the fast window gives about
        // 0.5092.
        const float reference = std::cos (x * 3.1415927f * 0.5f);
        largest = std::max (largest, std::abs ((double) hann (x) - (double) (reference * reference)));
    }
    // The largest gap must sit near 0.0105 and never above 0.012.
    EXPECT_NEAR (largest, 0.0105, 0.0005);
    EXPECT_LE (largest, 0.012);
}
}
