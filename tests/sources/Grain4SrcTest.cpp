/*
 * Tests Grain4Src built from a stored Grain4Set and an NMFSet. An unusable analysis leaves the
 * source empty with null psola and pv. A valid one yields eight variants, where later variants
 * keep only the partials that the set's spectra name.
 */
#include "sources/Grain4Src.h"

#include "GrainTestSources.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (Grain4Src, AnUnusableAnalysisLeavesTheSourceEmpty)
{
    // A valid 2000-sample set with marks every 200 samples; each case below spoils one field of a
    // fresh copy.
    auto valid = [] {
        Grain4Set g;
        g.layers.assign (4, std::vector<float> (2000, 0.1f));
        g.sample_rate = 44100.0;
        g.pitch = 220.5;
        g.duration = 2000.0 / 44100.0;
        g.cycle_marks = { 0, 200, 400 };
        return g;
    };
    struct Case { const char* what; std::function<void (Grain4Set&)> spoil; bool empty; };
    const Case cases[] = {
        { "valid", [] (Grain4Set&) {}, false },
        { "three layers", [] (Grain4Set& g) { g.layers.pop_back(); }, true },
        { "unequal layers", [] (Grain4Set& g) { g.layers[2].resize (1000); }, true },
        { "rate 0", [] (Grain4Set& g) { g.sample_rate = 0.0; }, true },
        { "pitch NaN", [] (Grain4Set& g) { g.pitch = std::nan (""); }, true },
        { "two marks", [] (Grain4Set& g) { g.cycle_marks = { 0, 200 }; }, true },
        { "marks that do not ascend", [] (Grain4Set& g) { g.cycle_marks = { 0, 0, 0 }; }, true },
    };
    NMFSet set (true);
    for (auto& c : cases)
    {
        Grain4Set g = valid();
        c.spoil (g);
        Grain4Src src (g.to_var(), set);
        EXPECT_EQ (src.is_empty(), c.empty) << c.what;
        // Emptiness and null psola and pv always go together.
        EXPECT_EQ (src.psola == nullptr, c.empty) << c.what;
        EXPECT_EQ (src.pv == nullptr, c.empty) << c.what;
    }
    EXPECT_TRUE (Grain4Src (juce::var(), set).is_empty());
}

TEST (Grain4Src, VariantsKeepOnlyThePartialsOfTheLayerSpectrum)
{
    // The layer spectrum names one partial at bin 10 of 1024 (a 2048-sample frame at 44100 Hz:
    // 215.3 Hz); the signal holds that tone plus one at bin 100.
    std::vector<float> x (8192);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 10.0 * (double) i / 2048.0)
             + 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (double) i / 2048.0);
    Grain4Set g;
    g.layers.assign (4, x);
    g.sample_rate = 44100.0;
    g.pitch = 215.3;
    g.duration = 8192.0 / 44100.0;
    // Marks 205 samples apart, so the psola median period is 205.
    g.cycle_marks = { 0, 205, 410, 615 };
    NMFSet set (true);
    // Every layer spectrum names only bin 10.
    for (auto& spec : set.specs)
        spec->set_partial (10, 1.0f, 0.0f);

    Grain4Src src (g.to_var(), set);
    ASSERT_EQ (src.variants.size(), 8u);
    // The first variant's first layer holds 10 tables.
    EXPECT_EQ (src.variants[0][0]->get_count(), 10);
    EXPECT_EQ (src.psola->median, 205.0f);

    // Correlates samples 2048 to 6143 with a bin-frequency cosine and sine and scales by 1/2048,
    // so a full-scale sine of amplitude 0.5 at that bin gives about 0.5.
    auto energy_at = [] (const std::vector<float>& y, double bin) {
        double re = 0.0, im = 0.0;
        for (size_t i = 2048; i < 6144; ++i)
        {
            re += y[i] * std::cos (2.0 * juce::MathConstants<double>::pi * bin * (double) i / 2048.0);
            im += y[i] * std::sin (2.0 * juce::MathConstants<double>::pi * bin * (double) i / 2048.0);
        }
        return std::hypot (re, im) / 2048.0;
    };
    // Layer 1, first table of variant 0 (unfiltered) and of variant 7.
    const auto& plain = src.variants[0][1]->tables[0]->data;
    const auto& pure = src.variants[7][1]->tables[0]->data;
    EXPECT_NEAR (energy_at (plain, 100.0), 0.5, 0.01);
    // One bin of a windowed tone keeps only part of its level at each pass; the other tone goes.
    EXPECT_GT (energy_at (pure, 10.0), 0.05);
    EXPECT_LT (energy_at (pure, 100.0), 0.01 * energy_at (pure, 10.0));
    // Each of the seven later variants adds at least 2048 samples.
    EXPECT_GE (pure.size(), plain.size() + 7 * 2048) << "each variant adds the transform's tail";
}
}
