/*
 * Tests the grain player on sources from test::grain_source, which marks sine tones every period.
 * Each test calls prepare, then start, then render in blocks, with set_params moving the read
 * position between blocks. The tests cover several behaviours: pitch follows the key under a
 * position sweep, and the grain width. They also cover wrapped table reads, the dry first 50 ms,
 * silence from empty or null sources, and finite output for NaN or infinite inputs. The rest cover
 * a bounded grain count, release of an old source, and rendering inside RealtimeGuard.
 */
#include "sources/Grain4PsolaPlayer.h"

#include "GrainTestSources.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // Sample rate for every player and for the measurements; test::tone also builds its signals at
    // 44100 Hz.
    constexpr double rate = 44100.0;
    constexpr float all_layers = 0.5f;   // "wtf" at 0.5 weighs all four layers fully

    // Pitch distance in cents: 882 Hz against 441 Hz gives 1200, and equal frequencies give 0.
    double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

    // Renders `seconds` in 32-sample blocks, the position moving from `from` to `to` meanwhile.
    std::vector<float> play (Grain4PsolaPlayer& p, double seconds, float frequency, float from, float to, float smooth = 0.0f)
    {
        // Only whole 32-sample blocks are rendered, so trailing samples stay zero: 2 s is 88200
        // samples, 2756 blocks, and the last 8 samples are never written.
        std::vector<float> out ((size_t) (seconds * rate));
        const int blocks = (int) out.size() / 32;
        for (int b = 0; b < blocks; ++b)
        {
            // The position steps linearly per block and stops at from + (to - from) * (blocks - 1)
            // / blocks, so `to` itself is never set.
            p.set_params (from + (to - from) * (float) b / (float) blocks, 0.0f, smooth);
            p.render (out.data() + 32 * b, 32, frequency, all_layers);
        }
        return out;
    }

    // The time at which the 10 ms RMS first falls below a quarter of its largest value.
    double fall_time (const std::vector<float>& y)
    {
        // 441 samples is 10 ms at 44100 Hz; a partial window at the end is dropped.
        const size_t w = 441;
        std::vector<double> rms;
        for (size_t i = 0; i + w <= y.size(); i += w)
        {
            double s = 0.0;
            for (size_t j = i; j < i + w; ++j)
                s += (double) y[j] * y[j];
            rms.push_back (std::sqrt (s / (double) w));
        }
        const double top = *std::max_element (rms.begin(), rms.end());
        // Windows 0 to 5 (the first 60 ms) are skipped so a slow onset cannot count as the fall;
        // the result is the start time of the first quiet window, or -1 if the level never drops.
        for (size_t k = 0; k < rms.size(); ++k)
            if (rms[k] < 0.25 * top && k > 5)
                return (double) (k * w) / rate;
        return -1.0;
    }
}

TEST (Grain4PsolaPlayer, ASweptSourceKeepsItsLengthAtEveryKeyAndItsPitchFollowsTheKey)
{
    // One second of a 220.5 Hz tone that falls silent half-way; the position sweeps the source in
    // two seconds at every key and mode, so the silence begins after one second whatever the key.
    auto src = test::grain_source (test::tone (1.0, 200, 0.5), rate, 220.5, 200);
    // Indexed by mode 0 to 3 and used only in failure messages.
    const char* names[] = { "WAVE", "SOFT", "GRAIN", "FLAT" };
    for (int mode = 0; mode < 4; ++mode)
    {
        for (double key : { 165.0, 441.0, 882.0 })
        {
            Grain4PsolaPlayer p;
            p.prepare (rate);
            p.start (src, 0.0f, (float) key, 0.0f, 0.0f, all_layers, mode);
            const auto out = play (p, 2.0, (float) key, 0.0f, 1.0f);

            EXPECT_NEAR (fall_time (out), 1.0, 0.04) << names[mode] << " at " << key;
            // Samples 4410 to 39690 span 0.1 s to 0.9 s, skipping the onset and ending well before
            // the silence at 1 s.
            const std::vector<float> sounding (out.begin() + 4410, out.begin() + 39690);
            EXPECT_NEAR (cents (test::measured_hz (sounding, rate), key), 0.0, 5.0) << names[mode] << " at " << key;
        }
    }
}

TEST (Grain4PsolaPlayer, AStillPositionHoldsTheToneAtThePlayedPitch)
{
    auto src = test::grain_source (test::tone (0.5, 200), rate, 220.5, 200);
    Grain4PsolaPlayer p;
    p.prepare (rate);
    // The position is held at 0.3 for the whole second, so the pitch comes only from grain
    // spacing, not from movement through the source.
    p.start (src, 0.0f, 441.0f, 0.3f, 0.0f, all_layers, 0);
    const auto out = play (p, 1.0, 441.0f, 0.3f, 0.3f);
    // Skips the first 2205 samples (50 ms) before measuring.
    const std::vector<float> tail (out.begin() + 2205, out.end());
    EXPECT_NEAR (cents (test::measured_hz (tail, rate), 441.0), 0.0, 5.0);
    // With grains overlapping only until the next one peaks, at most three are alive at the end.
    EXPECT_LE (p.get_grain_count(), 3) << "a grain ends as its successor passes its peak";
}

TEST (Grain4PsolaPlayer, GrainWidthCoversAtLeast768SourceSamples)
{
    struct Case { int period; float width; };
    // Each period times its width is at least 768, and halving the width would fall below it: 100
    // × 4 = 400 needs 8, 384 × 1 = 384 needs 2, 800 × 1 already suffices.
    const Case cases[] = { { 100, 8.0f }, { 200, 4.0f }, { 384, 2.0f }, { 800, 1.0f } };
    for (auto& c : cases)
    {
        // The pitch rate / period makes the stated pitch agree with the marks.
        auto src = test::grain_source (test::tone (0.5, c.period), rate, rate / c.period, c.period);
        Grain4PsolaPlayer p;
        p.prepare (rate);
        p.start (src, 0.0f, 220.0f, 0.0f, 0.0f, all_layers, 2);
        EXPECT_EQ (p.grain_width, c.width) << c.period;
    }
}

TEST (Grain4PsolaPlayer, GrainsBeforeTheFirstMarkReadFromTheEndOfTheTable)
{
    auto src = test::grain_source (test::tone (0.5, 200), rate, 220.5, 200);
    Grain4PsolaPlayer p;
    p.prepare (rate);
    p.start (src, 0.0f, 220.5f, 0.0f, 0.0f, all_layers, 2);
    // Only the first layer is weighted, so each read can be compared with that layer's table
    // alone.
    const std::array<float, 4> w { 1.0f, 0.0f, 0.0f, 0.0f };
    const auto& data = src->variants[0][0]->tables[0]->data;
    const int l = p.loop_length;
    struct Case { double x; float expected; };
    // Reads wrap modulo loop_length: -1 reads l - 1, -l - 3 wraps once to l - 3, and l + 7 reads
    // 7. Fractions interpolate linearly (5.5 is the mean of 5 and 6), and NaN reads 0.
    const Case cases[] = {
        { -1.0, data[(size_t) l - 1] },
        { -(double) l - 3.0, data[(size_t) l - 3] },
        { 5.0, data[5] },
        { (double) l + 7.0, data[7] },
        { 5.5, 0.5f * (data[5] + data[6]) },
        { std::nan (""), 0.0f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (p.read_tables (c.x, w), c.expected, 1e-6f) << c.x;
}

TEST (Grain4PsolaPlayer, TheFirst50MillisecondsAreTheDryBlockedSignal)
{
    auto src = test::grain_source (test::tone (0.5, 200), rate, 220.5, 200);
    // The two players differ only in the fifth start argument and the smoothing passed to
    // set_params.
    Grain4PsolaPlayer diffused, dry;
    for (auto* p : { &diffused, &dry })
    {
        p->prepare (rate);
        p->start (src, 0.0f, 441.0f, 0.3f, p == &diffused ? 1.0f : 0.0f, all_layers, 0);
    }
    const auto a = play (diffused, 0.3, 441.0f, 0.3f, 0.3f, 1.0f);
    const auto b = play (dry, 0.3, 441.0f, 0.3f, 0.3f, 0.0f);
    const size_t warmup = (size_t) (0.05 * rate);
    for (size_t i = 0; i < warmup; ++i)
        ASSERT_EQ (a[i], b[i]) << i;
    double difference = 0.0;
    for (size_t i = warmup; i < a.size(); ++i)
        difference = std::max (difference, (double) std::abs (a[i] - b[i]));
    // After the warm-up at least one sample must differ by more than 0.01.
    EXPECT_GT (difference, 0.01) << "the diffusion fades in after the warm-up";
}

TEST (Grain4PsolaPlayer, AnEmptySourceIsSilentInEveryMode)
{
    NMFSet set (true);
    // A source built from a void var is empty; the loop also tries a null pointer.
    auto empty = std::make_shared<Grain4Src> (juce::var(), set);
    for (auto source : { empty, std::shared_ptr<Grain4Src>() })
    {
        for (int mode = 0; mode < 4; ++mode)
        {
            Grain4PsolaPlayer p;
            p.prepare (rate);
            p.start (source, 0.5f, 440.0f, 0.2f, 0.5f, all_layers, mode);
            // Prefilled with 1.0 so the test fails if render leaves the buffer untouched instead
            // of writing zeros.
            std::vector<float> out (256, 1.0f);
            p.render (out.data(), (int) out.size(), 440.0f, all_layers);
            for (float v : out)
                ASSERT_EQ (v, 0.0f) << "mode " << mode;
            EXPECT_LE (p.get_grain_count(), 0);
        }
    }
}

TEST (Grain4PsolaPlayer, ExtremeInputsGiveNoNaN)
{
    auto src = test::grain_source (test::tone (0.3, 200), rate, 220.5, 200);
    // Each value is used both as the key at start and as the render frequency, in every mode.
    const float inputs[] = { 0.0f, -440.0f, 1.0e9f, std::nanf (""), std::numeric_limits<float>::infinity() };
    for (int mode = 0; mode < 4; ++mode)
    {
        for (float f : inputs)
        {
            Grain4PsolaPlayer p;
            p.prepare (rate);
            // NaN positions, weights outside 0 to 1 and a layer weight of 9 are all passed without
            // clamping by the caller.
            p.start (src, std::nanf (""), f, std::nanf (""), 2.0f, -3.0f, mode);
            std::vector<float> out (2048);
            for (size_t i = 0; i < out.size(); i += 64)
            {
                p.set_params (std::nanf (""), 5.0f, -1.0f);
                p.render (out.data() + i, 64, f, 9.0f);
            }
            for (float v : out)
                ASSERT_TRUE (std::isfinite (v)) << "mode " << mode << " at " << f;
        }
    }
}

TEST (Grain4PsolaPlayer, UnevenCyclesFillTheGrainRoomWithoutGrowingItAndKeepSounding)
{
    // A short rising half before a 20000-sample falling half starts a grain every few samples.
    // A rising half of a single sample makes grains that end as they pass their peak (nearly
    // silent), but each must still hand on, or the note would stop for good.
    for (int rise : { 4, 1 })
    {
        Grain4Set g;
        // Each layer is 22050 samples, but the marks make one 1- or 4-sample cycle followed by a
        // 20000-sample one.
        g.layers.assign (4, test::tone (0.5, 200));
        g.sample_rate = rate;
        g.pitch = 220.5;
        g.duration = 0.5;
        g.cycle_marks = { 0, rise, rise + 20000 };
        NMFSet set (true);
        auto src = std::make_shared<Grain4Src> (g.to_var(), set);
        ASSERT_FALSE (src->is_empty());

        Grain4PsolaPlayer p;
        p.prepare (rate);
        std::vector<float> out (44096);
        int most = 0;
        {
            // Only start and the render loop run inside the guard; prepare and the vector
            // allocation happen before it.
            test::RealtimeGuard guard;
            p.start (src, 0.0f, 220.5f, 0.0f, 0.0f, all_layers, 0);
            for (size_t i = 0; i < out.size(); i += 32)
            {
                p.render (out.data() + i, 32, 220.5f, all_layers);
                // Keeps the largest grain count seen at any block boundary.
                most = std::max (most, p.get_grain_count());
            }
        }
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_GT (p.get_grain_count(), 0) << rise;
        // With a one-sample rise the grains are nearly silent, so only finiteness and a live grain
        // are checked.
        if (rise == 1)
            continue;
        // The count must reach max_grains exactly, so the pool fills but never grows past it.
        EXPECT_EQ (most, Grain4PsolaPlayer::max_grains);
        // Sound must still be present in the last 0.1 s (4410 samples).
        const auto late = std::max_element (out.end() - 4410, out.end());
        EXPECT_GT (*late, 0.01f);
    }
}

TEST (Grain4PsolaPlayer, ANewSourceLeavesNothingOfTheOldOneHeldByThePlayer)
{
    // Whoever drops the old source last (the release pool, on the message thread) then frees all
    // of it; the player never holds a last reference into it.
    auto old_src = test::grain_source (test::tone (0.3, 200), rate, 220.5, 200);
    auto new_src = test::grain_source (test::tone (0.3, 100), rate, 441.0, 100);
    Grain4PsolaPlayer p;
    p.prepare (rate);
    std::vector<float> out (256);
    // 200 Hz plays the undecimated tables, which only their source holds.
    for (int mode : { 1, 0 })
    {
        p.start (old_src, 0.5f, 200.0f, 0.2f, 0.0f, all_layers, mode);
        p.render (out.data(), 256, 200.0f, all_layers);
    }
    // The new source starts without a new prepare, while the old note is still set up.
    p.start (new_src, 0.5f, 200.0f, 0.2f, 0.0f, all_layers, 1);

    // After the switch the local shared_ptrs must be the only owners of the old source and of
    // every listed part of it.
    EXPECT_EQ (old_src.use_count(), 1);
    EXPECT_EQ (old_src->psola.use_count(), 1);
    EXPECT_EQ (old_src->pv.use_count(), 1);
    EXPECT_EQ (old_src->pv->layers[2].use_count(), 1);
    for (const auto& variant : old_src->variants)
        EXPECT_EQ (variant[3]->tables[0].use_count(), 1);
}

TEST (Grain4PsolaPlayer, RenderingAllocatesNothingInGrainAndVocoderModes)
{
    auto src = test::grain_source (test::tone (0.5, 200), rate, 220.5, 200);
    for (int mode = 0; mode < 4; ++mode)
    {
        Grain4PsolaPlayer p;
        p.prepare (rate);
        std::vector<float> out (8192);
        {
            test::RealtimeGuard guard;
            p.start (src, 0.3f, 330.0f, 0.1f, 0.5f, all_layers, mode);
            for (size_t i = 0; i < out.size(); i += 128)
            {
                // The position ramps from 0.1 by 128/8192 per block, ending near 1.08, past the
                // end of the source.
                p.set_params (0.1f + (float) i / 8192.0f, 0.6f, 0.5f);
                p.render (out.data() + i, 128, 330.0f, all_layers);
            }
            // A second note on the same player lets go of nothing it could free.
            p.start (src, 0.0f, 660.0f, 0.5f, 0.0f, all_layers, (mode + 1) % 4);
            p.render (out.data(), 128, 660.0f, all_layers);
        }
    }
}
}
