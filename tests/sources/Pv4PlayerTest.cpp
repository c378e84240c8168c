/*
 * Checks Pv4Player, which plays a grain source through a short-time transform, together with
 * Pv4Stft::keep_for. The tests cover how the transform frame shrinks as the read speed rises, how
 * many bins a purity keeps, that the output pitch follows the key at a fixed position without
 * allocating, and that a negative position reads from the end of the source. Each player gets
 * set_sample_rate before start, and start before render. Every render is given the same key,
 * position and layer weights that start received.
 */
#include "sources/Pv4Player.h"

#include "GrainTestSources.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // Full weight for each of the four layers, passed to every start and render call so that no
    // layer is muted.
    const std::array<float, 4> all_layers { 1.0f, 1.0f, 1.0f, 1.0f };
}

TEST (Pv4Player, FastStartsHalveTheFrameUntilTheReadSpeedIsAtMostOnePointTwo)
{
    // Pitch 250 makes 1.2 x 250 Hz an exact speed of 1.2.
    auto src = test::grain_source (test::tone (0.5, 200), 44100.0, 250.0, 200);
    // index counts the halvings of the 1024 frame. Speed 3 takes two halvings (1024 to 256, with
    // hop 64 and 256 / 2 + 1 = 129 bins). Speed 1000 stops at six halvings, frame 16.
    struct Case { double speed; int index; int frame; int hop; int bins; };
    const Case cases[] = {
        { 1.0, 0, 1024, 256, 513 },
        { 1.2, 0, 1024, 256, 513 },   // strictly greater halves
        { 3.0, 2, 256, 64, 129 },
        { 1000.0, 6, 16, 4, 9 },      // no smaller transform than 16
    };
    Pv4Player player;
    player.set_sample_rate (44100.0);
    for (auto& c : cases)
    {
        // start is called again on the same player for each case, so each call must set the frame
        // from its own pitch rather than keep the one from the previous case.
        player.start (src, 0.0f, (float) (c.speed * 250.0), 0.0f, all_layers);
        EXPECT_EQ (player.stft->index, c.index) << c.speed;
        EXPECT_EQ (player.frame, c.frame) << c.speed;
        EXPECT_EQ (player.hop, c.hop) << c.speed;
        EXPECT_EQ (player.stft->used_bins, c.bins) << c.speed;
    }
}

TEST (Pv4Stft, PurityKeepsOnlyTheStrongestBins)
{
    struct Case { float purity; int keep; };
    const Case cases[] = { { 0.0f, 512 }, { 0.25f, 24 }, { 0.5f, 4 }, { 0.6f, 3 }, { 1.0f, 3 }, { std::nanf (""), 512 } };
    for (auto& c : cases)
        EXPECT_EQ (Pv4Stft::keep_for (c.purity), c.keep) << c.purity;
}

TEST (Pv4Player, PitchFollowsTheKeyAtAStillPositionWithoutAllocating)
{
    // The source is analysed at 220.5 Hz, so the keys 165, 441 and 882 Hz ask for pitch ratios of
    // about 0.75, 2 and 4.
    auto src = test::grain_source (test::tone (1.0, 200), 44100.0, 220.5, 200);
    for (double key : { 165.0, 441.0, 882.0 })
    {
        Pv4Player player;
        player.set_sample_rate (44100.0);
        std::vector<float> out (44096);
        {
            // start and the whole render loop run inside the guard, so any allocation made by
            // either of them is caught.
            test::RealtimeGuard guard;
            player.start (src, 0.0f, (float) key, 0.4f, all_layers);
            for (size_t i = 0; i < out.size(); i += 32)
                player.render (out.data() + i, 32, 0.0f, (float) key, 0.4f, all_layers);
        }
        // The first 4410 samples (0.1 s) are left out, so the pitch is measured only on the tail.
        const std::vector<float> tail (out.begin() + 4410, out.end());
        // The error in cents is 1200 × log2(measured / key), and it must lie within 5 cents.
        EXPECT_NEAR (1200.0 * std::log2 (test::measured_hz (tail, 44100.0) / key), 0.0, 5.0) << key;
    }
}

TEST (Pv4Player, ANegativePositionReadsFromTheEnd)
{
    // A 1 s tone built with a third argument of 0.5; this case relies on the second half of that
    // tone being silent.
    auto src = test::grain_source (test::tone (1.0, 200, 0.5), 44100.0, 220.5, 200);
    Pv4Player player;
    player.set_sample_rate (44100.0);
    // -0.25 is 0.75 of the source: the silent half.
    std::vector<float> out (8192);
    player.start (src, 0.0f, 220.5f, -0.25f, all_layers);
    player.render (out.data(), (int) out.size(), 0.0f, 220.5f, -0.25f, all_layers);
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::abs (v));
    EXPECT_LT (peak, 1e-4f);

    // peak is not reset here, but the first check has already held it below 1e-4, so the 0.3 bound
    // can only be met by this second render.
    player.start (src, 0.0f, 220.5f, 0.25f, all_layers);
    player.render (out.data(), (int) out.size(), 0.0f, 220.5f, 0.25f, all_layers);
    for (float v : out)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.3f);
}
}
