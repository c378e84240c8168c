#include "fx/Chorus.h"
#include "fx/CloudsReverb.h"
#include "fx/EngineSlot.h"
#include "fx/FxHolder.h"
#include "fx/GrainFx.h"
#include "fx/MicroLooper.h"
#include "fx/Phaser.h"
#include "fx/Shimmer2.h"
#include "fx/SimpleReverb.h"
#include "fx/StereoDelay.h"
#include "fx/StereoDelay2.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vexa
{
// Every chorus gets the same 20 lines: centre delays and rates from one seeded sequence, drawn
// alternately, even lines to the left.
TEST (Chorus, LinesFromTheSeededSequence)
{
    Chorus a;
    Chorus b;
    struct Row
    {
        int line;
        float base_ms;
        float rate_hz;
        float pan;
    };
    for (const auto& row : { Row { 0, 3.81f, 3.75f, 1.0f }, Row { 1, 3.90f, 9.79f, 0.0f }, Row { 19, 0.35f, 7.59f, 0.0f } })
    {
        const auto& line = *a.lines[(size_t) row.line];
        EXPECT_NEAR (line.base_ms, row.base_ms, 0.005f) << row.line;
        EXPECT_NEAR (a.line_rates[(size_t) row.line], row.rate_hz, 0.005f) << row.line;
        EXPECT_EQ (a.line_pans[(size_t) row.line], row.pan);
    }
    for (size_t j = 0; j < Chorus::num_lines; ++j)
    {
        const auto& line = *a.lines[j];
        EXPECT_EQ (line.base_ms, b.lines[j]->base_ms);
        EXPECT_EQ (a.line_rates[j], b.line_rates[j]);
        EXPECT_GE (line.base_ms, 0.2f);
        EXPECT_LT (line.base_ms, 5.2f);
        EXPECT_EQ (line.ring.size, 4);
        EXPECT_EQ (line.depth, 1.0f);
        EXPECT_EQ (line.samples_per_ms, -1.0f);
        EXPECT_EQ (line.lfo.frequency_hz, 20.0f);
        EXPECT_EQ (line.lfo.sample_rate, -1.0);
        EXPECT_EQ (line.lfo.table, a.sine_table);
        EXPECT_EQ (a.line_gains[j].getCurrentValue(), 0.0f);
    }
    EXPECT_NEAR ((*a.sine_table) (0.25f), 1.0f, 1e-3f);
    EXPECT_EQ (a.sample_rate, -1.0);
}

// Slot j's longest loop: the j-th draw of the seeded length sequence times the spread, plus
// twice the larger of 1.95 x base and 500 ms.
TEST (MicroLooper, SlotsFromTheSeededSequence)
{
    MicroLooper looper (6, 1000.0f, 1000.0f);
    const float expected[] = { 4693.8f, 4162.5f, 4117.2f, 4632.6f, 4754.0f, 4358.0f };
    ASSERT_EQ (looper.slots_left.size(), 6u);
    ASSERT_EQ (looper.slots_right.size(), 6u);
    for (size_t j = 0; j < 6; ++j)
    {
        EXPECT_NEAR (looper.slots_left[j].max_length_ms, expected[j], 0.1f) << j;
        EXPECT_EQ (looper.slots_right[j].max_length_ms, looper.slots_left[j].max_length_ms);
        EXPECT_EQ (looper.slots_left[j].ring.size, 4);
        EXPECT_EQ (looper.slots_left[j].decay, 0.9f);
        EXPECT_EQ (looper.slots_left[j].envelope.window_samples, -1);
    }
    // A small base still leaves a second of headroom.
    MicroLooper small (2, 0.0f, 10.0f);
    EXPECT_EQ (small.slots_left[1].max_length_ms, 1000.0f);
    EXPECT_EQ (looper.hp_left.cutoff_hz, 10.0f);
    EXPECT_EQ (looper.last_gap_ms, -1.0f);
    EXPECT_EQ (looper.sample_rate, -1.0);
}

// An engine processed before its first prepare has no lines sized for a rate: it stays silent,
// on the audio thread without allocating.
TEST (EffectEngines, MadeUnpreparedAndStaySilent)
{
    std::vector<std::pair<const char*, std::shared_ptr<IFx>>> engines {
        { "clouds", std::make_shared<CloudsReverb>() },
        { "shimmer", std::make_shared<Shimmer2>() },
    };
    StereoBuffer in (32), out (32);
    for (int i = 0; i < 32; ++i)
    {
        in.left.data[i] = (float) i * 0.01f;
        in.right.data[i] = -(float) i * 0.02f;
        out.left.data[i] = out.right.data[i] = 1.0f;
    }
    for (auto& [name, engine] : engines)
    {
        SCOPED_TRACE (name);
        {
            test::RealtimeGuard guard;
            engine->reset();
            engine->process (in, out, 32);
        }
        for (int i = 0; i < 32; ++i)
        {
            EXPECT_EQ (out.left.data[i], 0.0f);
            EXPECT_EQ (out.right.data[i], 0.0f);
        }
    }

    auto grains = std::make_shared<GrainFx> (20, 0.01f);
    EXPECT_EQ (grains->impl->max_seconds, 0.1f);
    EXPECT_EQ (grains->impl->grains.size(), 20u);
    grains->prepare (0.0);
    EXPECT_EQ (grains->impl->sample_rate, -1.0);

    Shimmer2 shimmer;
    EXPECT_EQ (shimmer.ring_to_left.capacity, 32);
    EXPECT_EQ (shimmer.feedback, 0.3f);
    EXPECT_EQ (shimmer.delay->max_ms, 1000.0f);
    EXPECT_EQ (shimmer.delay->out_tap_left.current, -1.0f);
    // Eight heads spread evenly over the first recording.
    const auto& heads = shimmer.pitch_shift->heads;
    ASSERT_EQ (heads.size(), 8u);
    for (size_t j = 0; j < heads.size(); ++j)
        EXPECT_EQ (heads[j].position, 0.5f * (float) j);
    EXPECT_EQ (shimmer.pitch_shift->semitones, -666.0f);
    CloudsReverb clouds;
    EXPECT_EQ (clouds.controller->sample_rate, 44100);
    EXPECT_EQ (clouds.controller->input_left.size(), 8192u);
    EXPECT_EQ (clouds.applied_early, -1.0f);
    Phaser phaser;
    EXPECT_EQ (phaser.phaser->centre_hz, 1300.0f);
    EXPECT_EQ (phaser.phaser->sample_rate, 44100.0);
}

// Every engine runs 1000 sub-blocks after prepare without allocating, at its harshest settings
// and on input far beyond full scale, and nothing but finite samples comes out.
TEST (EffectEngines, RunWithoutAllocatingAndStayFinite)
{
    constexpr double rate = 48000.0;
    auto chorus = std::make_shared<Chorus>();
    chorus->thick = 1.0f;
    chorus->depth = 1.0f;
    chorus->rate = 1.0f;
    chorus->feedback = 1.0f;
    auto reverb = std::make_shared<SimpleReverb>();
    reverb->size = 1.0f;
    reverb->damping = 0.0f;
    auto phaser = std::make_shared<Phaser>();
    phaser->depth = 1.0f;
    phaser->rate = 99.0f;
    phaser->feedback = 0.99f;
    phaser->centre_hz = 20000.0f;
    auto delay = std::make_shared<StereoDelay2> (5000);
    delay->feedback = 1.0f;
    delay->ping_pong = 1.0f;
    delay->time_ms = 5.0f;
    auto taps = std::make_shared<StereoDelay> (1000);
    auto grains = std::make_shared<GrainFx> (20, 10.0f);
    grains->set_params (2.0f, 0.02f, 3.0f, 12.0f, -1.0f, 1.0f, 1.0f, 0.0f);
    MicroLooper looper (6, 1000.0f, 1000.0f);
    auto clouds = std::make_shared<CloudsReverb>();
    clouds->size = 1.0f;
    clouds->lush = 1.0f;
    clouds->space = 0.0f;
    clouds->early = 1.0f;
    auto shimmer = std::make_shared<Shimmer2>();
    shimmer->size = 1.0f;
    shimmer->shift = 12.0f;
    shimmer->drunk = 0.99f;
    shimmer->cutoff = 100.0f;

    std::vector<std::pair<const char*, std::shared_ptr<IFx>>> engines {
        { "chorus", chorus }, { "reverb", reverb }, { "phaser", phaser }, { "delay", delay }, { "taps", taps }, { "grains", grains },
        { "clouds", clouds }, { "shimmer", shimmer },
    };
    for (auto& [name, engine] : engines)
        engine->prepare (rate);
    taps->set_tap_times (1.0f, 3.0f, 2.0f, 1.0f);
    taps->set_cross_feedback (1.0f);
    taps->set_levels (1.0f, 1.0f, 1.0f);
    looper.prepare (rate);
    looper.set_params (1.0f, 100.0f, 200.0f, 1.0f, true);

    std::vector<std::pair<const char*, std::function<void (const StereoBuffer&, StereoBuffer&, int)>>> runs;
    for (auto& [name, engine] : engines)
        runs.emplace_back (name, [e = engine.get()] (const StereoBuffer& in, StereoBuffer& out, int n) { e->process (in, out, n); });
    runs.emplace_back ("looper", [&looper] (const StereoBuffer& in, StereoBuffer& out, int n)
                       {
                           out.left.copy_from (in.left, n);
                           out.right.copy_from (in.right, n);
                           looper.process (out, n);
                       });

    StereoBuffer in (32), out (32);
    juce::Random random (3);
    for (auto& [name, run] : runs)
    {
        SCOPED_TRACE (name);
        bool finite = true;
        {
            test::RealtimeGuard guard;
            for (int block = 0; block < 1000; ++block)
            {
                for (int i = 0; i < 32; ++i)
                {
                    in.left.data[i] = (random.nextFloat() - 0.5f) * 2000.0f;
                    in.right.data[i] = i % 2 == 0 ? 1000.0f : -1000.0f;
                }
                run (in, out, block % 7 == 0 ? 13 : 32);
                for (int i = 0; i < 13; ++i)
                    finite = finite && std::isfinite (out.left.data[i]) && std::isfinite (out.right.data[i]);
            }
        }
        EXPECT_TRUE (finite);
    }
}

// With their blocks' default settings each engine rings on after a burst for as long as its tail
// is heard, then falls to exact silence, so that its holder skips it once the block's tail time
// has passed, well before the half minute is out.
TEST (EffectEngines, TailsEndInSilenceTheHolderSkips)
{
    constexpr double rate = 44100.0;
    auto chorus = std::make_shared<Chorus>();
    chorus->rate = 0.3f;
    chorus->depth = 0.3f;
    chorus->thick = 0.4f;
    auto reverb = std::make_shared<SimpleReverb>();
    reverb->output_gain = 0.7f;
    auto phaser = std::make_shared<Phaser>();
    phaser->rate = 0.1f;
    auto delay = std::make_shared<StereoDelay2> (5000);
    delay->feedback = 0.2f;
    delay->time_ms = 500.0f;
    delay->low_cut_hz = 20.0f;
    auto grains = std::make_shared<GrainFx> (20, 10.0f);
    grains->set_params (6.0f, 0.4f * 0.4f * 0.4f * 9.0f + 0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);

    struct Case
    {
        const char* name;
        std::shared_ptr<IFx> engine;
        double tail_seconds;
        double shortest_ring_seconds;
    };
    const Case cases[] = {
        { "chorus", chorus, 2.0, 0.0 },  { "reverb", reverb, 2.0, 0.5 }, { "phaser", phaser, 2.0, 0.0 },
        { "delay", delay, 6.0, 1.0 },    { "grains", grains, 2.0, 0.1 },
    };
    juce::Random random (9);
    juce::Random::getSystemRandom().setSeed (9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FxHolder holder (c.engine);
        holder.set_tail (c.tail_seconds);
        holder.set_flush_threshold (1e-7f);
        holder.get_params()->mix = 1.0f;
        holder.prepare (rate);
        const auto& params = *holder.get_params();

        StereoBuffer io (32);
        const int burst_blocks = (int) (0.2 * rate / 32);
        int last_heard = -1, skipped_at = -1;
        for (int block = 0; block < (int) (30.0 * rate / 32) && skipped_at < 0; ++block)
        {
            for (int i = 0; i < 32; ++i)
                io.left.data[i] = io.right.data[i] = block < burst_blocks ? random.nextFloat() - 0.5f : 0.0f;
            holder.process_in_place (io, 32);
            for (int i = 0; i < 32; ++i)
                if (io.left.data[i] != 0.0f || io.right.data[i] != 0.0f)
                    last_heard = block;
            if (params.input_silent_samples >= params.tail_samples && params.output_silent_samples >= params.tail_samples)
                skipped_at = block;
        }
        ASSERT_GT (skipped_at, 0);
        const double burst_end = burst_blocks * 32 / rate;
        EXPECT_GE (last_heard * 32 / rate, burst_end + c.shortest_ring_seconds);
        EXPECT_NEAR ((skipped_at - last_heard) * 32 / rate, c.tail_seconds, 0.01);
    }
}

TEST (EngineSlot, TheAudioSideNeverFreesAnEngine)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    EngineSlot<Chorus> slot;
    EXPECT_EQ (slot.try_get(), nullptr);

    auto engine = std::make_shared<Chorus>();
    std::weak_ptr<Chorus> watch = engine;
    slot.set (std::move (engine));
    auto pass = slot.try_get();
    ASSERT_NE (pass, nullptr);

    slot.clear();
    EXPECT_EQ (slot.try_get(), nullptr);
    {
        test::RealtimeGuard guard;
        pass.reset();
    }
    EXPECT_FALSE (watch.expired());
    pool->timerCallback();
    EXPECT_TRUE (watch.expired());
}
}
