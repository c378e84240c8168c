/*
 * Tests the stored form of Grain4Set. to_var writes a 10-element var array with a format tag,
 * numbers, the name, float-array layers and the cycle marks as a little-endian int32 block.
 * from_var reads it back, and any unusable form gives the default set. Also checks that
 * float_array_from_var never reads more floats than its block holds.
 */
#include "sources/Grain4Set.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // Four 100-sample layers, layer k ramping up from k; marks 0, 30, 60 lie inside the layers and
    // ascend, and the duration matches 100 samples at 48000 Hz.
    Grain4Set valid_grain_set()
    {
        Grain4Set g;
        for (int k = 0; k < 4; ++k)
        {
            std::vector<float> layer (100);
            for (size_t i = 0; i < layer.size(); ++i)
                layer[i] = static_cast<float> (k) + static_cast<float> (i) * 0.01f;
            g.layers.push_back (layer);
        }
        g.sample_rate = 48000.0;
        g.pitch = 220.0;
        g.duration = 100.0 / 48000.0;
        g.name = "voice.wav";
        g.cycle_marks = { 0, 30, 60 };
        return g;
    }

    // A changed copy: var copies share their array.
    juce::var with_element (const juce::var& v, int index, juce::var element)
    {
        // Cloning first keeps `good` unchanged for the other cases built from it.
        auto copy = v.clone();
        copy.getArray()->set (index, element);
        return copy;
    }

    juce::var marks_block (std::initializer_list<int> marks)
    {
        juce::MemoryBlock block;
        for (int m : marks)
        {
            // Four bytes per mark, in little-endian order on any host.
            const auto le = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (m));
            block.append (&le, 4);
        }
        return block;
    }
}

TEST (Grain4Set, StoredFormRoundTrips)
{
    const auto g = valid_grain_set();
    ASSERT_TRUE (g.is_valid());
    const auto v = g.to_var();
    ASSERT_EQ (v.size(), 10);
    EXPECT_EQ (static_cast<int> (v[0]), 2466621);
    EXPECT_TRUE (v[1].isDouble());
    EXPECT_EQ (v[4].toString(), "voice.wav");
    // Three marks are 12 bytes; byte 4 is the low byte of the second mark, 30.
    ASSERT_TRUE (v[9].isBinaryData());
    ASSERT_EQ (v[9].getBinaryData()->getSize(), 12u);
    EXPECT_EQ ((*v[9].getBinaryData())[4], 30) << "little-endian int32 marks";

    // One layer's own form: a tag, the count 100, a rate of 44100 (not the set's 48000), and 400
    // bytes for 100 four-byte floats.
    const auto& layer = v[6];
    ASSERT_EQ (layer.size(), 4);
    EXPECT_EQ (static_cast<int> (layer[0]), 387598237);
    EXPECT_EQ (static_cast<int> (layer[1]), 100);
    EXPECT_EQ (static_cast<double> (layer[2]), 44100.0);
    EXPECT_EQ (layer[3].getBinaryData()->getSize(), 400u);

    const auto back = Grain4Set::from_var (v);
    EXPECT_TRUE (back.is_valid());
    // Layers must compare exactly equal, so floats come back bit for bit.
    EXPECT_EQ (back.layers, g.layers);
    EXPECT_EQ (back.cycle_marks, g.cycle_marks);
    EXPECT_EQ (back.name, g.name);
    EXPECT_EQ (back.sample_rate, g.sample_rate);
    EXPECT_EQ (back.pitch, g.pitch);
    EXPECT_EQ (back.duration, g.duration);
}

TEST (Grain4Set, InvalidSetsStoreVoidAndUnusableFormsReadAsTheDefault)
{
    auto two_marks = valid_grain_set();
    two_marks.cycle_marks = { 0, 50 };
    // Two marks make the set invalid, and an invalid set stores a void var.
    EXPECT_TRUE (two_marks.to_var().isVoid());

    const auto good = valid_grain_set().to_var();
    auto short_layer = valid_grain_set();
    short_layer.layers[2].resize (99);

    struct Case { const char* name; juce::var v; };
    // Each case changes one element of a valid form; element 7 becomes a 99-sample layer so the
    // layer lengths no longer match.
    const Case defaults[] = {
        { "marks not ascending", with_element (good, 9, marks_block ({ 0, 60, 30 })) },
        { "repeated mark", with_element (good, 9, marks_block ({ 0, 0, 0 })) },
        { "mark beyond the layers", with_element (good, 9, marks_block ({ 0, 30, 100 })) },
        { "negative mark", with_element (good, 9, marks_block ({ -5, 30, 60 })) },
        { "layers of unequal length", with_element (good, 7, float_array_to_var (short_layer.layers[2])) },
        { "wrong tag", with_element (good, 0, 2466622) },
        { "eleven elements", [&] { auto v = good.clone(); v.append (0); return v; }() },
        { "void", juce::var() },
    };
    for (const auto& c : defaults)
    {
        // Every such form reads as the default: no layers, no marks, rate -1 and the default tag.
        const auto g = Grain4Set::from_var (c.v);
        EXPECT_TRUE (g.layers.empty()) << c.name;
        EXPECT_TRUE (g.cycle_marks.empty()) << c.name;
        EXPECT_EQ (g.sample_rate, -1.0) << c.name;
        EXPECT_EQ (g.format_tag, 2466621) << c.name;
        EXPECT_FALSE (g.is_valid()) << c.name;
    }

    // A marks block that is not a multiple of 4 bytes gives no marks.
    juce::MemoryBlock odd (10, true);
    // A 10-byte marks block still lets the layers load but gives no marks, so the set is invalid.
    const auto no_marks = Grain4Set::from_var (with_element (good, 9, odd));
    EXPECT_EQ (no_marks.layers.size(), 4u);
    EXPECT_TRUE (no_marks.cycle_marks.empty());
    EXPECT_FALSE (no_marks.is_valid());
}

TEST (Grain4Set, FloatArrayReaderTakesOnlyWhatTheBlockHolds)
{
    const std::vector<float> samples { 0.5f, -1.25f, 3.0f };
    const auto v = float_array_to_var (samples);
    EXPECT_EQ (float_array_from_var (v), samples);

    struct Case { const char* name; juce::var v; size_t expected; };
    juce::MemoryBlock eight_bytes (8, true);
    // The count read is the stored count bounded by bytes / 4 and by zero: 5 with 8 bytes gives 2,
    // 1 gives 1, -3 gives 0. The first three cases carry tag 0 and still read.
    const Case cases[] = {
        { "count above the block", juce::Array<juce::var> { 0, 5, 0, eight_bytes }, 2 },
        { "count below the block", juce::Array<juce::var> { 0, 1, 0, eight_bytes }, 1 },
        { "negative count", juce::Array<juce::var> { 0, -3, 0, eight_bytes }, 0 },
        { "no block", juce::Array<juce::var> { 387598237, 3, 44100.0, juce::var() }, 0 },
        { "too short", juce::Array<juce::var> { 387598237, 3, 44100.0 }, 0 },
        { "not an array", juce::var (3), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (float_array_from_var (c.v).size(), c.expected) << c.name;
}
}
