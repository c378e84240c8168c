/*
 * Checks the stored form of MSEGPoint. to_var must give a fresh array of four doubles: a fixed
 * first value, then x, y and curve widened from float. from_var must restore every float bit for
 * bit, both from the var directly and after a trip through JUCE's binary var stream. Stored values
 * that are malformed must read as zeros, field by field.
 */
#include "modulation/MSEGPoint.h"

#include "core/FloatBits.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa
{
namespace
{
// Writes the var with writeToStream and parses it back, so the round trip also covers the binary
// stored form. The false flag means the input stream reads out's buffer without copying it, which
// is fine here because out lives until the function returns.
juce::var through_stream (const juce::var& value)
{
    juce::MemoryOutputStream out;
    value.writeToStream (out);
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    return juce::var::readFromStream (in);
}
}

TEST (MSEGPoint, StoredFormIsFourDoublesWithTheExactFloatValues)
{
    struct Case { MSEGPoint point; double x, y, curve; };
    // The x expected for 0.1f is the exact value of that float, not 0.1. This proves the float is
    // widened to double exactly, not rounded through a shorter decimal.
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f }, 0.0, 0.0, 0.0 },
        { { 1.0f, 1.0f, 0.0f }, 1.0, 1.0, 0.0 },
        { { 0.1f, 0.5f, -2.5f }, 0.100000001490116119384765625, 0.5, -2.5 },
    };
    for (const auto& c : cases)
    {
        const auto form = c.point.to_var();
        ASSERT_TRUE (form.isArray());
        ASSERT_EQ (form.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (form[i].isDouble()) << i;  // also a whole curve of 0
        // The first element is the same constant for every point, whatever its fields hold.
        EXPECT_EQ ((double) form[0], 2473187.314);
        EXPECT_EQ ((double) form[1], c.x);
        EXPECT_EQ ((double) form[2], c.y);
        EXPECT_EQ ((double) form[3], c.curve);
    }

    // Every call makes an array of its own.
    const MSEGPoint point { 0.25f, 0.75f, 1.0f };
    auto first = point.to_var();
    const auto second = point.to_var();
    // Writing into first's array must leave second unchanged. If to_var handed out one shared
    // array, second[1] would read 9.
    first.getArray()->set (1, 9.0);
    EXPECT_EQ ((double) second[1], 0.25);
}

TEST (MSEGPoint, RoundTripIsBitExactAlsoThroughAStoredStream)
{
    const float lim_max = std::numeric_limits<float>::max();
    // The values are edge cases where a lossy conversion would show: signed zero, the smallest
    // denormal, the smallest normal, the largest finite values, both infinities and epsilon.
    // same_bits compares bit patterns, so 0.0 and -0.0 count as different.
    const float values[] = { 0.0f, -0.0f, 1.0f, 0.1f, -2.5f, 1.0e-3f, std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(), lim_max, -lim_max,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::epsilon(), 0.333333343f };
    for (auto x : values)
        for (auto curve : { 0.0f, -7.5f, x })
        {
            // Setting y to -x tests the sign of both fields, and curve takes zero, a fixed
            // negative value and the same edge value.
            const MSEGPoint point { x, -x, curve };
            for (const auto& form : { point.to_var(), through_stream (point.to_var()) })
            {
                const auto back = MSEGPoint::from_var (form);
                EXPECT_TRUE (same_bits (back.x, point.x)) << x;
                EXPECT_TRUE (same_bits (back.y, point.y)) << x;
                EXPECT_TRUE (same_bits (back.curve, point.curve)) << x;
            }
        }
}

TEST (MSEGPoint, MalformedStoredPointsReadAsDefaults)
{
    auto object = juce::var (new juce::DynamicObject());
    // This array has the leading constant but only three elements. It must read as all defaults,
    // and it is also used as a nested element below.
    const juce::var three { juce::Array<juce::var> { 2473187.314, 0.5, 0.5 } };

    struct Case { const char* what; juce::var value; float x, y, curve; };
    // Any non-array, and any array shorter than four elements, gives all zeros. In a long enough
    // array, elements 1 to 3 are read one by one: non-numbers give 0, integers and true are
    // converted, elements past the fourth are ignored, and the first element is not checked.
    const Case cases[] = {
        { "void", juce::var(), 0, 0, 0 },
        { "number", juce::var (3.0), 0, 0, 0 },
        { "text", juce::var ("0.5"), 0, 0, 0 },
        { "object", object, 0, 0, 0 },
        { "binary", juce::var (juce::MemoryBlock (16, true)), 0, 0, 0 },
        { "empty array", juce::var (juce::Array<juce::var>()), 0, 0, 0 },
        { "three elements", three, 0, 0, 0 },
        { "text elements", juce::var (juce::Array<juce::var> { 0, "0.5", 0.25, juce::var() }), 0, 0.25f, 0 },
        { "nested arrays", juce::var (juce::Array<juce::var> { 0, three, 1, object }), 0, 1, 0 },
        { "whole numbers and extra elements", juce::var (juce::Array<juce::var> { 0, 1, juce::int64 (-2), true, 99 }), 1, -2, 1 },
        { "unchecked marker", juce::var (juce::Array<juce::var> { "any", 0.5, 0.25, -1.0 }), 0.5f, 0.25f, -1.0f },
    };
    for (const auto& c : cases)
    {
        const auto point = MSEGPoint::from_var (c.value);
        EXPECT_EQ (point.x, c.x) << c.what;
        EXPECT_EQ (point.y, c.y) << c.what;
        EXPECT_EQ (point.curve, c.curve) << c.what;
    }
}
}
