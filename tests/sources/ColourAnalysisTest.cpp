/*
 * Checks the colour analysis against an embedded table of reference profiles and hues. The table
 * is read into a HueList, either directly or, on the first colour_of_spectrum call, into the
 * shared list, which is read once per process. A truncated table must give an empty list.
 * Saturation and brightness follow peakiness and the spectral centroid. mel_band_profile folds a
 * spectrum into 20 bands that stop at 22050 Hz, and a spectrum shaped like a stored profile takes
 * that profile's hue.
 */
#include "sources/ColourAnalysis.h"

#include "core/PluginLog.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace vexa
{
TEST (ColourAnalysis, EmbeddedTableHoldsItsReferenceRows)
{
    // The exact byte size pins the embedded table, so a changed table fails here before the row
    // checks.
    EXPECT_EQ (BinaryData::protos_binSize, 12608);
    HueList list;
    load_hue_list (list);
    ASSERT_EQ (list.hues.size(), 150u);
    ASSERT_EQ (list.prototypes[0].size(), 20u);

    struct Row { size_t index; std::vector<float> profile; float hue; };
    const Row rows[] = {
        { 0, { 0.147f, 1, 0.179f, 0.0589f, 0.179f, 0.0157f, 0.0404f, 0.0224f, 0.00528f, 0.00148f, 0.00133f, 0.00197f,
               0.0021f, 0.000458f, 0.000289f, 0.000186f, 0.000139f, 0.000403f, 0.0001f, 0.000124f }, 0.3333f },
        { 2, { 1, 0.25f, 0.204f, 0.075f, 0.0285f, 0.0911f, 0.0191f, 0.0272f, 0.0123f, 0.00678f, 0.006f, 0.00468f,
               0.00363f, 0.00333f, 0.00222f, 0.00141f, 0.000992f, 0.000691f, 0.000455f, 0.00155f }, 0.0944f },
    };
    for (const auto& r : rows)
    {
        for (size_t b = 0; b < 20; ++b)
            EXPECT_NEAR (list.prototypes[r.index][b], r.profile[b], r.profile[b] * 5e-3f) << r.index << " band " << b;
        EXPECT_NEAR (list.hues[r.index], r.hue, 1e-4f);
    }
}

TEST (ColourAnalysis, TheFirstAnalysisLoadsTheTableOnce)
{
    // The log file outlives each test, so reads are counted as a difference from before this test.
    const auto loads = []
    {
        juce::StringArray lines;
        lines.addLines (plugin_log().get_log_file().loadFileAsString());
        int n = 0;
        for (const auto& line : lines)
            n += line.contains ("Read binary with 150 prototypes.") ? 1 : 0;
        return n;
    };
    const int before = loads();
    // Another test in the same process may already have filled the shared list; then no new read
    // line is expected.
    const bool first = shared_hue_list().hues.empty();
    const std::vector<float> s (64, 1.0f);
    colour_of_spectrum (s, 44100.0);
    colour_of_spectrum (s, 44100.0);
    EXPECT_EQ (shared_hue_list().hues.size(), 150u);
    EXPECT_EQ (loads() - before, first ? 1 : 0);
}

TEST (ColourAnalysis, TruncatedTableLoadsNothing)
{
    HueList list;
    // Only the first 1000 bytes are given; the load must drop everything rather than keep the rows
    // it could read.
    juce::MemoryInputStream in (BinaryData::protos_bin, 1000, false);
    list.load (in);
    EXPECT_TRUE (list.hues.empty());
    EXPECT_TRUE (list.prototypes.empty());
}

TEST (ColourAnalysis, SaturationAndBrightnessFollowPeakinessAndCentroid)
{
    std::vector<float> zeros (1024, 0.0f), bin0 (1024, 0.0f), flat (1024, 1.0f), high (1024, 0.0f);
    bin0[0] = 1.0f;
    high[1000] = 1.0f;
    struct Case { const char* what; const std::vector<float>& s; float sat, brightness, c; };
    const Case cases[] = {
        { "silence", zeros, 1.0f, 0.4f, 0.0f },
        { "peak at bin 0", bin0, 1.0f, 0.9f, 1.0f },
        { "flat", flat, 0.0f, 0.4f, 0.217f },
        { "one high peak", high, 1.0f, 0.4f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto colour = colour_of_spectrum (c.s, 44100.0);
        EXPECT_NEAR (colour.getSaturation(), c.sat, 0.01f) << c.what;
        EXPECT_NEAR (colour.getBrightness(), c.brightness, 0.01f) << c.what;
        // A single peak at bin 0 gives centroid01 1, while one at bin 1000 gives 0, the same as
        // silence.
        EXPECT_NEAR (centroid01 (c.s, 44100.0), c.c, 1e-3f) << c.what;
        EXPECT_EQ (colour.getFloatAlpha(), 1.0f);
    }
    EXPECT_NEAR (peak_ratio (flat), 1.0f, 0.01f);
    // The step is at its midpoint, 0.5, at half the width: 0.35 of 0.7.
    EXPECT_NEAR (raised_cosine_step (0.35f, 0.7f), 0.5f, 1e-6f);
}

TEST (ColourAnalysis, ProfileStopsAtTheTopOfTheAudioBand)
{
    // At 56320 Hz bin i of 1024 lies at 27.5 i Hz: bin 801 is the last at or below 22050 Hz.
    std::vector<float> s (1024, 0.0f);
    // 802 × 27.5 = 22055 Hz, just above the band, so the profile must stay all zero.
    s[802] = 1.0f;
    auto p = mel_band_profile (s, 56320.0);
    EXPECT_EQ (*std::max_element (p.begin(), p.end()), 0.0f);
    s[801] = 0.5f;
    s[10] = 0.25f;
    p = mel_band_profile (s, 56320.0);
    // The profile is scaled to its peak: bin 801 (0.5) in the top band becomes 1, and bin 10
    // (0.25) becomes 0.5.
    EXPECT_EQ (p[19], 1.0f);
    // Bin 10 lies at 275 Hz; its band is 20 × mel(275) / mel(22050), truncated.
    EXPECT_EQ (p[(size_t) (20.0 * mel_of (275.0) / mel_of (22050.0))], 0.5f);
}

TEST (ColourAnalysis, SpectrumShapedLikeAPrototypeTakesItsHue)
{
    HueList table;
    load_hue_list (table);
    colour_of_spectrum (std::vector<float> (8, 0.0f), 44100.0);   // fills the shared list
    for (size_t row : { size_t { 0 }, size_t { 2 }, size_t { 77 } })
    {
        std::vector<float> s (1024);
        for (size_t i = 0; i < s.size(); ++i)
        {
            const double f = (double) i * 22050.0 / 1024.0;
            // Each bin takes the value of the mel band its frequency falls in, clamped to band 19,
            // so the spectrum reproduces the row's profile.
            s[i] = table.prototypes[row][(size_t) std::min (19, (int) (20.0 * mel_of (f) / mel_of (22050.0)))];
        }
        EXPECT_NEAR (hue_from_spectrum (s, 44100.0), table.hues[row], 1e-5f) << row;
    }
}
}
