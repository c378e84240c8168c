/*
 * Checks WtSpec, a sparse list of partials (bin, real part, imaginary part) over a power-of-two
 * size, and WtEnv, a list of envelope values. Their stored juce::var arrays must round-trip, and
 * malformed arrays must be refused with nullptr. from_peaks must keep only strict local maxima
 * above a threshold, and to_spectrum must write the strongest partials into a dense vector. A
 * stored layer holds four header values (leading value, size, count, colour) followed by three
 * values per partial, strongest first.
 */
#include "sources/WtSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vexa
{
namespace
{
    // Builds a stored layer array: the leading value, size, count n, colour 0, then the given
    // elements. n is not tied to the number of elements, so mismatches can be built on purpose.
    juce::var layer_var (int size, int n, std::initializer_list<juce::var> partial_elements, int magic = 72367789)
    {
        juce::Array<juce::var> a;
        a.add (magic, size, n, 0);
        for (const auto& e : partial_elements)
            a.add (e);
        return a;
    }
}

TEST (WtSpec, StoredFormListsPartialsStrongestFirstWithExactTypes)
{
    // Partials are added out of strength order, so the spec is left unsorted.
    WtSpec spec (1024);
    spec.set_partial (3, 0.1f, 0.0f);
    spec.set_partial (9, 0.6f, -0.8f);   // magnitude 1.0
    spec.set_partial (5, 0.5f, 0.0f);
    spec.set_colour (juce::Colour (0xff336699u));
    EXPECT_FALSE (spec.sorted);

    const auto v = spec.to_var();
    const auto* a = v.getArray();
    ASSERT_NE (a, nullptr);
    // Four header values plus 3 values for each of the 3 partials.
    ASSERT_EQ (a->size(), 4 + 3 * 3);
    EXPECT_TRUE (a->getReference (0).isInt());
    EXPECT_EQ (static_cast<int> (a->getReference (0)), 72367789);
    EXPECT_EQ (static_cast<int> (a->getReference (1)), 1024);
    EXPECT_EQ (static_cast<int> (a->getReference (2)), 3);
    // The colour is stored as an int and cast back to uint32 for the comparison.
    EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (a->getReference (3))), 0xff336699u);
    const int bins[] = { 9, 5, 3 };
    for (int k = 0; k < 3; ++k)
    {
        // The bin is stored as an int, and the real and imaginary parts as doubles.
        EXPECT_TRUE (a->getReference (4 + 3 * k).isInt());
        EXPECT_TRUE (a->getReference (5 + 3 * k).isDouble());
        EXPECT_TRUE (a->getReference (6 + 3 * k).isDouble());
        EXPECT_EQ (static_cast<int> (a->getReference (4 + 3 * k)), bins[k]) << k;
    }
    // Element 6 is the imaginary part of the strongest partial (bin 9), widened from the float
    // −0.8.
    EXPECT_DOUBLE_EQ (static_cast<double> (a->getReference (6)), -0.8f);

    const auto back = WtSpec::from_var (v);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->size, 1024);
    EXPECT_EQ (back->colour, juce::Colour (0xff336699u));
    ASSERT_EQ (back->partials.size(), 3u);
    EXPECT_EQ (back->partials[0].bin, 9);
    // Exact equality holds because float to double to float gives back the same float.
    EXPECT_EQ (back->partials[0].im, -0.8f);
    EXPECT_TRUE (back->sorted);
}

TEST (WtSpec, ReaderRejectsMalformedLayers)
{
    const juce::var partial[] = { 7, 0.5, 0.0 };
    // The cases fit these rules. Sizes must be powers of two from 8 to 65536. The count must match
    // exactly three elements per partial after the header, with no overflow: 0x55555555 × 3
    // overflows an int. Each real and imaginary part must be finite and fit in a float.
    struct Case { const char* name; juce::var v; bool accepted; };
    const Case cases[] = {
        { "size 1024", layer_var (1024, 1, { partial[0], partial[1], partial[2] }), true },
        { "size 8, the smallest", layer_var (8, 0, {}), true },
        { "size 65536, the largest", layer_var (65536, 0, {}), true },
        { "size 1000 is not a power of two", layer_var (1000, 0, {}), false },
        { "size 0", layer_var (0, 0, {}), false },
        { "size 1", layer_var (1, 0, {}), false },
        { "size 2", layer_var (2, 0, {}), false },
        { "size 2^17", layer_var (1 << 17, 0, {}), false },
        { "size 2^28", layer_var (1 << 28, 0, {}), false },
        { "negative size", layer_var (-1024, 0, {}), false },
        { "negative count", layer_var (1024, -1, {}), false },
        { "one element too many", layer_var (1024, 1, { partial[0], partial[1], partial[2], 0 }), false },
        { "one element too few", layer_var (1024, 1, { partial[0], partial[1] }), false },
        { "count overflowing the element total", layer_var (1024, 0x55555555, {}), false },
        { "wrong magic", layer_var (1024, 0, {}, 72367788), false },
        { "three elements", juce::Array<juce::var> { 72367789, 1024, 0 }, false },
        { "not an array", juce::var ("layer"), false },
        { "void", juce::var(), false },
        { "NaN real part", layer_var (1024, 1, { 7, std::nan (""), 0.0 }), false },
        { "infinite imaginary part", layer_var (1024, 1, { 7, 0.5, -HUGE_VAL }), false },
        { "real part too large for a float", layer_var (1024, 1, { 7, 1.0e300, 0.0 }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WtSpec::from_var (c.v) != nullptr, c.accepted) << c.name;

    // A repeated bin keeps the partial read last.
    const auto twice = WtSpec::from_var (layer_var (1024, 2, { 7, 0.9, 0.0, 7, 0.2, 0.1 }));
    ASSERT_NE (twice, nullptr);
    ASSERT_EQ (twice->partials.size(), 1u);
    EXPECT_FLOAT_EQ (twice->partials[0].re, 0.2f);
    EXPECT_FLOAT_EQ (twice->partials[0].im, 0.1f);
}

TEST (WtSpec, PeaksAreStrictLocalMaximaAboveTheThreshold)
{
    // A peak must be strictly above the threshold and strictly above every bin up to two places
    // away on each side. The first and last bins never count. The size is the largest power of two
    // that is at most the input length, so a 9-value input gives size 8 and its bin 8 is dropped.
    struct Case { const char* name; std::vector<float> m; float threshold; int size; std::vector<int> bins; };
    const Case cases[] = {
        { "bin 1 beats bins 0, 0, 2, 3", { 0, 1, 0, 0, 0, 0, 0, 0 }, 0.0f, 8, { 1 } },
        { "edges never count", { 5, 0, 0, 0, 0, 0, 0, 5 }, 0.0f, 8, {} },
        { "two bins away must also be lower", { 0, 0, 2, 0, 3, 0, 0, 0 }, 0.0f, 8, { 4 } },
        { "a plateau is no peak", { 0, 0, 2, 2, 0, 0, 0, 0 }, 0.0f, 8, {} },
        { "threshold is strict", { 0, 0, 0.5f, 0, 0, 0.6f, 0, 0 }, 0.5f, 8, { 5 } },
        { "a 9-bin spectrum drops its last bin", { 0, 0, 0, 0, 0, 0, 0, 0, 9 }, 0.0f, 8, {} },
        { "strongest first", { 0, 1, 0, 0, 3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0 }, 0.0f, 16, { 4, 7, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto spec = WtSpec::from_peaks (c.m, c.threshold);
        EXPECT_EQ (spec->size, c.size) << c.name;
        std::vector<int> bins;
        for (const auto& p : spec->partials)
            bins.push_back (p.bin);
        // The bins must come out strongest first: 4 (3), 7 (2), 1 (1).
        EXPECT_EQ (bins, c.bins) << c.name;
        EXPECT_TRUE (spec->sorted);
    }
    // 1025 magnitudes give a size of 1024.
    EXPECT_EQ (WtSpec::from_peaks (std::vector<float> (1025), 0.0f)->size, 1024);
}

TEST (WtSpec, SpectrumUsesTheStrongestPartials)
{
    WtSpec spec (64);
    // Bins 3, 6, …, 30 get magnitudes 1 to 10, and bin 100 gets 50 although it lies beyond size
    // 64: 11 partials in all, with bin 100 the strongest.
    for (int k = 1; k <= 10; ++k)
        spec.set_partial (k * 3, static_cast<float> (k), 0.0f);   // bin 30 strongest
    spec.set_partial (100, 50.0f, 0.0f);                           // outside the layer: skipped

    // Counts the entries that are not zero.
    const auto count_written = [] (const std::vector<std::complex<float>>& s)
    {
        int n = 0;
        for (auto x : s)
            n += x != std::complex<float> {};
        return n;
    };

    struct Case { const char* name; std::function<std::vector<std::complex<float>>()> make; int written; };
    // A float below 1 takes that fraction of the 11 partials (0.5 gives 5, and 0.05 still gives
    // one). The float 3 and the ints take that many partials. They are taken strongest first, so
    // bin 100 uses up one slot and is then skipped: 5 → 4, 1 → 0, 3 → 2, 20 → 10, 2 → 1 written.
    const Case cases[] = {
        { "fraction 0.5 of 11", [&] { return spec.to_spectrum (0.5f); }, 4 },   // 5 strongest, bin 100 skipped
        { "fraction 0.05 gives one", [&] { return spec.to_spectrum (0.05f); }, 0 }, // the strongest is bin 100
        { "limit 3", [&] { return spec.to_spectrum (3.0f); }, 2 },
        { "count 20 of 11", [&] { return spec.to_spectrum (20); }, 10 },
        { "count 2", [&] { return spec.to_spectrum (2); }, 1 },
    };
    for (const auto& c : cases)
    {
        const auto s = c.make();
        ASSERT_EQ (s.size(), 64u) << c.name;
        EXPECT_EQ (count_written (s), c.written) << c.name;
    }
    // The written entry holds the partial's own value: bin 30 with 10 + 0i.
    EXPECT_EQ (spec.to_spectrum (2)[30], std::complex<float> (10.0f, 0.0f));

    WtSpec empty (16);
    // A spec with no partials writes nothing.
    EXPECT_EQ (count_written (empty.to_spectrum (0.5f)), 0);
}

TEST (WtEnv, StoredFormAndRejections)
{
    WtEnv env;
    env.values = { 0.0f, 0.25f, 1.0f };
    const auto v = env.to_var();
    // The stored form is the leading value, the count 3, then one double per value: 2 + 3 = 5
    // elements.
    ASSERT_EQ (v.size(), 5);
    EXPECT_EQ (static_cast<int> (v[0]), 525354);
    EXPECT_EQ (static_cast<int> (v[1]), 3);
    EXPECT_TRUE (v[3].isDouble());
    const auto back = WtEnv::from_var (v);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->values, env.values);

    struct Case { const char* name; juce::var v; };
    // Each rejection breaks one rule: the count must equal the number of values that follow, the
    // leading value must match, and the input must be an array with at least two elements.
    const Case rejected[] = {
        { "count one too high", juce::Array<juce::var> { 525354, 2, 0.5 } },
        { "negative count", juce::Array<juce::var> { 525354, -1 } },
        { "wrong magic", juce::Array<juce::var> { 525355, 0 } },
        { "one element", juce::Array<juce::var> { 525354 } },
        { "not an array", juce::var (525354) },
    };
    for (const auto& c : rejected)
        EXPECT_EQ (WtEnv::from_var (c.v), nullptr) << c.name;
    // A count of 0 with no values is accepted.
    EXPECT_NE (WtEnv::from_var (juce::Array<juce::var> { 525354, 0 }), nullptr);
}
}
