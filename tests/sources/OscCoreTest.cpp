/*
 * Tests the oscillator core on single notes. The checks cover pitch with every transformer at
 * zero, equality with a bare player, analytic-pair and high-pass chain, stereo spread, FM depth,
 * and which settings are heard at high pitch. They also cover bounds, choice of grain or wavetable
 * player, silence, repeatable note starts, allocation-free rendering and missing parameters. The
 * fixture holds one parameter set and a FakeVoice per test; play_note builds a new core for each
 * note, while play renders an existing core in 32-sample blocks. The closing tests drive Syntify5
 * alone: its shaper, drift, string reach, and run-wise stepping against per-sample processing.
 */
#include "sources/OscCore.h"

#include "OscCoreParams.h"
#include "TestSets.h"
#include "processor/ModulationTestKit.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "support/Measure.h"

namespace vexa
{
namespace
{
    constexpr double rate = 48000.0;
    std::shared_ptr<Wt4Sample> single_partial_sample() { return std::make_shared<Wt4Sample> (test::harmonic_set()); }


    // Pitch distance in cents, 1200 per octave: 880 Hz against 440 gives 1200, and 441 against 440
    // gives about 3.9.
    double cents (double hz, double reference)
    {
        return 1200.0 * std::log2 (hz / reference);
    }

    // Largest absolute sample. It is 0 for an empty or all-zero signal, which the silence tests
    // rely on.
    float peak (const std::vector<float>& y)
    {
        float m = 0.0f;
        for (float v : y)
            m = std::max (m, std::abs (v));
        return m;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    class OscCoreTest : public ::testing::Test
    {
    protected:
        // Renders in 32-sample blocks, as the oscillator module does, inside the real-time guard.
        Stereo play (OscCore& core, int samples, float frequency)
        {
            Stereo out { std::vector<float> (static_cast<size_t> (samples)), std::vector<float> (static_cast<size_t> (samples)) };
            test::RealtimeGuard guard;
            for (int start = 0; start < samples; start += 32)
                core.render (out.left.data() + start, out.right.data() + start, std::min (32, samples - start), frequency);
            return out;
        }

        // A new core for each call, so no note state carries over between calls, while changes
        // made through params do carry over.
        Stereo play_note (float frequency, int samples, std::shared_ptr<Wt4Sample> sample = single_partial_sample(), double sample_rate = rate)
        {
            OscCore core ("osc1_", &voice, params.registry);
            core.prepare (sample_rate);
            core.start_note (std::move (sample), frequency);
            return play (core, samples, frequency);
        }

        // Nine transformers take amount directly. Ratio (range −4..4) is fixed at 1.5, and brass
        // (range 0..0.7) is scaled so that amount 1 reaches its top. Position, purity, wtf and
        // smooth are left as they are.
        void set_transformers (float amount)
        {
            for (const char* suffix : { "p0", "p1", "p2", "p3", "p4", "p6", "p7", "p8", "pB" })
                params.set (suffix, amount);
            params.set ("p5", 1.5f);
            params.set ("brass", 0.7f * amount);
        }

        // gtest builds a fresh fixture for each test, so settings never leak from one test into
        // the next.
        test::OscCoreParams params;
        test::FakeVoice voice { 3 };
    };
}

TEST_F (OscCoreTest, WithEveryTransformerAtZeroPlaysThePlayersPitch)
{
    params.zero_transformers();
    struct Case { double sample_rate; float frequency; float anim_hz; };
    const Case cases[] = {
        { rate, 440.0f, 0.0f },
        { 4.0 * rate, 440.0f, 0.0f },   // the module's oversampled rate at quality 2
        { rate, 3000.0f, 0.0f },
        // The pair's quadrature output leads, so the analytic phase turns backwards and a drift of
        // a Hz moves the pitch a Hz down.
        { rate, 440.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        // The drift is written as a hundredth of its Hz value, so 10 Hz becomes 0.1; the other
        // cases write 0.
        params.set ("p2", c.anim_hz / 100.0f);
        // sample_rate samples make one second at each rate, 192000 for the oversampled case.
        const auto out = play_note (c.frequency, static_cast<int> (c.sample_rate), single_partial_sample(), c.sample_rate);
        // The first tenth of a second is dropped before measuring, 4800 samples at 48 kHz.
        const std::vector<float> settled (out.left.begin() + static_cast<long> (c.sample_rate / 10), out.left.end());
        // The drifting case expects 440 − 10 = 430 Hz. Staying within 1 cent of that means staying
        // within about 0.25 Hz.
        const double expected = c.frequency - c.anim_hz;
        EXPECT_NEAR (cents (test::measured_hz (settled, c.sample_rate), expected), 0.0, 1.0) << c.frequency << " Hz at " << c.sample_rate << ", drift " << c.anim_hz;
    }
}

TEST_F (OscCoreTest, WithEveryTransformerAtZeroGivesAQuarterOfTheInPhaseSignal)
{
    params.zero_transformers();
    auto sample = single_partial_sample();
    OscCore core ("osc1_", &voice, params.registry);
    core.prepare (rate);
    core.start_note (sample, 440.0f);
    // 9600 samples is 0.2 s at 48 kHz and a whole number of 32-sample blocks.
    const auto out = play (core, 9600, 440.0f);

    // The same player, analytic pair and 10 Hz high-pass without the re-synthesis in between.
    Wt4Player player (2);
    player.prepare (rate);
    // The player starts with the core's own purity, so both paths read one setting.
    player.start (sample, core.get_pure(), 440.0f);
    HilbertAllpassPair hilbert;
    Biquad dc;
    dc.frequency = 10.0f;
    dc.set_highpass (rate);
    std::vector<float> expected (out.left.size());
    // wtf is taken through the core's own reading of the parameter, so the player gets the value
    // the core uses.
    const float wtf = core.get_param_value (params.registry.get_param ("osc1_wtf"));
    for (size_t start = 0; start < expected.size(); start += 32)
    {
        // Settings are passed every 32 samples, the same block size play uses for the core.
        player.set_params (core.get_pos(), core.get_pure(), wtf, 0.0f);
        player.render (expected.data() + start, 32, 440.0f);
        for (size_t i = start; i < start + 32; ++i)
            expected[i] = biquad_tick (dc, 0.25f * hilbert.process (expected[i]).first);
    }

    const float scale = peak (expected);
    // The tolerance below is relative to this peak, so the reference must be loud enough for it to
    // mean something.
    ASSERT_GT (scale, 0.2f);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (out.left[i], expected[i], 0.005f * scale) << "sample " << i;
    // zero_transformers puts spread pB at 0, so both channels must match sample for sample.
    EXPECT_EQ (out.left, out.right) << "no spread";
}

TEST_F (OscCoreTest, WithoutSpreadBothChannelsAreEqual)
{
    set_transformers (0.4f);
    // Every other transformer stays at 0.4; only spread is taken away.
    params.set ("pB", 0.0f);
    const auto narrow = play_note (440.0f, 4800);
    EXPECT_EQ (narrow.left, narrow.right);
    // Equal channels must not come from silence.
    EXPECT_GT (peak (narrow.left), 0.05f);

    params.set ("pB", 1.0f);
    const auto wide = play_note (440.0f, 4800);
    EXPECT_NE (wide.left, wide.right);
}

TEST_F (OscCoreTest, FmDepthFollowsTheTransformersAndFadesWithFrequency)
{
    struct Case { const char* name; float p4; float p5; float frequency; float expected; };
    // The table expects 0.125 per unit of ratio magnitude (0.8 and −0.8 give 0.1, 0.4 gives 0.05).
    // Depth is full up to 500 Hz, half at 2750 Hz and zero from 5000 Hz on, a straight fade
    // between those two points. FM amount 0.5 with ratio 0.8 expects 3.5.
    const Case cases[] = {
        { "ratio alone",          0.0f,  0.8f,  440.0f, 0.1f },
        { "negative ratio",       0.0f, -0.8f,  440.0f, 0.1f },
        { "small ratio",          0.0f,  0.4f,  440.0f, 0.05f },
        { "ratio at 500 Hz",      0.0f,  0.8f,  500.0f, 0.1f },
        { "ratio halfway",        0.0f,  0.8f, 2750.0f, 0.05f },
        { "ratio at 5 kHz",       0.0f,  0.8f, 5000.0f, 0.0f },
        { "ratio above 5 kHz",    0.0f,  0.8f, 9000.0f, 0.0f },
        { "FM amount",            0.5f,  0.8f,  440.0f, 3.5f },
        { "nothing",              0.0f,  0.0f,  440.0f, 0.0f },
    };
    // Zeroing first leaves p4 and p5 as the only non-zero transformers in each case.
    params.zero_transformers();
    for (const auto& c : cases)
    {
        params.set ("p4", c.p4);
        params.set ("p5", c.p5);
        OscCore core ("osc1_", &voice, params.registry);
        core.prepare (rate);
        core.start_note (single_partial_sample(), c.frequency);
        // The depth is read after one 32-sample block has been rendered with the case's settings.
        play (core, 32, c.frequency);
        EXPECT_NEAR (core.get_fm_depth(), c.expected, 1.0e-5f) << c.name;
    }
}

TEST_F (OscCoreTest, AtFiveKilohertzAndAboveOnlyTheCarrierSettingsAreHeard)
{
    // FM amount 1 switches the carrier's shaping off and leaves no FM depth at this pitch, so the
    // saw amount (modulator only), dirt, brass, ratio and inharmonicity change nothing.
    params.zero_transformers();
    params.set ("p4", 1.0f);
    // 6000 Hz lies above 5 kHz, where the FM depth table above reaches 0.
    const auto reference = play_note (6000.0f, 2048);
    ASSERT_GT (peak (reference.left), 0.05f);

    struct Case { const char* suffix; float value; };
    const Case cases[] = { { "p0", 0.7f }, { "p3", 0.8f }, { "brass", 0.6f }, { "p5", 2.5f }, { "p6", 0.6f } };
    for (const auto& c : cases)
    {
        params.set (c.suffix, c.value);
        const auto out = play_note (6000.0f, 2048);
        // Exact equality: each setting must change no sample at all, not just change it a little.
        EXPECT_EQ (out.left, reference.left) << c.suffix;
        // Reset after each case, so every case differs from the reference in one setting only.
        params.set (c.suffix, 0.0f);
    }
}

TEST_F (OscCoreTest, EveryTransformerChangesTheSoundAndStaysBounded)
{
    params.zero_transformers();
    // A plain 0.2 s reference at 220 Hz with every transformer at 0.
    const auto plain = play_note (220.0f, 9600);

    struct Case { const char* suffix; float value; };
    const Case cases[] = {
        { "p0", 0.8f }, { "p1", 0.8f }, { "p2", 0.3f }, { "p3", 0.8f }, { "p4", 0.8f }, { "p5", -2.3f },
        { "p6", 0.7f }, { "p7", 0.8f }, { "p8", 0.8f }, { "pB", 1.0f }, { "brass", 0.7f },
    };
    for (const auto& c : cases)
    {
        params.set (c.suffix, c.value);
        const auto out = play_note (220.0f, 9600);
        // Reset straight after rendering, so the next case again starts from the plain settings.
        params.set (c.suffix, 0.0f);

        double difference = 0.0;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << c.suffix;
            // The difference is the largest sum of left and right deviations at any one sample.
            difference = std::max (difference, static_cast<double> (std::abs (out.left[i] - plain.left[i]) + std::abs (out.right[i] - plain.right[i])));
        }
        // Each transformer on its own must move some sample by more than 0.01, and neither channel
        // may reach 1.
        EXPECT_GT (difference, 0.01) << c.suffix;
        EXPECT_LT (std::max (peak (out.left), peak (out.right)), 1.0f) << c.suffix;
    }
}

TEST_F (OscCoreTest, ASampleWithoutGrainSourcePlaysThroughTheWavetablePlayerInEveryMode)
{
    set_transformers (0.3f);
    auto sample = single_partial_sample();
    // The test sample has no grain source, and every mode below depends on that.
    ASSERT_EQ (sample->grain_src, nullptr);

    // Modes are the four choices declared for the mode parameter, indices 0 to 3. Mode 0 gives the
    // reference.
    params.set_mode (0);
    const auto wave = play_note (440.0f, 4800, sample);
    ASSERT_GT (peak (wave.left), 0.05f);
    for (int mode = 1; mode < 4; ++mode)
    {
        params.set_mode (mode);
        OscCore core ("osc1_", &voice, params.registry);
        core.prepare (rate);
        core.start_note (sample, 440.0f);
        // With no grain source, no mode picks the grain player, so every output must match mode 0
        // exactly.
        EXPECT_FALSE (core.is_grain_mode()) << mode;
        const auto out = play (core, 4800, 440.0f);
        EXPECT_EQ (out.left, wave.left) << mode;
        EXPECT_EQ (out.right, wave.right) << mode;
    }
}

TEST_F (OscCoreTest, ASampleWithAGrainSourcePlaysThroughTheGrainPlayerAtTheKeysPitch)
{
    params.zero_transformers();
    auto sample = std::make_shared<Wt4Sample> (test::harmonic_set_with_grains());
    ASSERT_NE (sample->grain_src, nullptr);
    for (int mode = 0; mode < 4; ++mode)
    {
        params.set_mode (mode);
        OscCore core ("osc1_", &voice, params.registry);
        core.prepare (rate);
        core.start_note (sample, 441.0f);
        EXPECT_TRUE (core.is_grain_mode()) << mode;
        const auto out = play (core, 9600, 441.0f);
        // The first 2400 samples (50 ms) are dropped. The rest must be audible and within 5 cents
        // of 441 Hz, about 1.3 Hz.
        const std::vector<float> tail (out.left.begin() + 2400, out.left.end());
        EXPECT_GT (peak (tail), 0.01f) << mode;
        EXPECT_NEAR (cents (test::measured_hz (tail, rate), 441.0), 0.0, 5.0) << mode;
    }

    // The wavetable player takes the next note of a sample without grain source.
    OscCore core ("osc1_", &voice, params.registry);
    core.prepare (rate);
    core.start_note (sample, 441.0f);
    // A second note on the same core with a sample that has no grain source must leave grain mode,
    // so the player is chosen per note.
    core.start_note (single_partial_sample(), 441.0f);
    EXPECT_FALSE (core.is_grain_mode());
}

TEST_F (OscCoreTest, ASilentPlayerGivesSilenceWhateverTheTransformers)
{
    set_transformers (0.8f);
    // A sample built from nullptr is expected to give exact silence, even with transformers at
    // 0.8.
    const auto out = play_note (440.0f, 4800, std::make_shared<Wt4Sample> (nullptr));
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (peak (out.right), 0.0f);
}

TEST_F (OscCoreTest, ANewNoteStartsAtTheCurrentSettingsWithoutGlides)
{
    // A note played after another one sounds exactly like a first note, even when the settings
    // changed just before it and their glides were still under way.
    set_transformers (0.6f);
    // The reference is a first note on a new core at settings 0.6.
    const auto fresh = play_note (330.0f, 2048);

    OscCore core ("osc1_", &voice, params.registry);
    core.prepare (rate);
    // This core starts at 0.1 and plays 3000 samples, then gets 0.6 with only one block rendered.
    // Any glides towards 0.6 have begun but not finished when the next note starts.
    set_transformers (0.1f);
    core.start_note (single_partial_sample(), 330.0f);
    play (core, 3000, 330.0f);
    set_transformers (0.6f);
    play (core, 32, 330.0f);
    core.start_note (single_partial_sample(), 330.0f);
    const auto second = play (core, 2048, 330.0f);
    // Exact equality with the first note shows that the restart takes the settings as they stand,
    // with no glide left over.
    EXPECT_EQ (second.left, fresh.left);
    EXPECT_EQ (second.right, fresh.right);
}

TEST_F (OscCoreTest, RenderingAllocatesNothingAfterANoteStart)
{
    set_transformers (0.5f);
    OscCore core ("osc1_", &voice, params.registry);
    core.prepare (rate);
    core.start_note (single_partial_sample(), 440.0f);

    // The StereoBuffer overload of render is used here, with a buffer made once, before the guard.
    StereoBuffer block (32);
    bool finite = true;
    {
        test::RealtimeGuard guard;
        // 10000 blocks of 32 is 320000 samples, about 6.7 s at 48 kHz.
        for (int i = 0; i < 10000; ++i)
        {
            core.render (block, 32, 440.0f);
            // Only each block's last sample is checked, in both channels. The result is tested
            // after the guard's scope ends.
            finite = finite && std::isfinite (block.left.data[31]) && std::isfinite (block.right.data[31]);
        }
    }
    EXPECT_TRUE (finite);
}

TEST_F (OscCoreTest, MissingParametersReadAsZero)
{
    // No parameters are registered under osc9_, so every read the core makes misses.
    OscCore core ("osc9_", &voice, params.registry);
    core.prepare (rate);
    core.start_note (single_partial_sample(), 440.0f);
    EXPECT_EQ (core.get_pos(), 0.0f);
    // The layer weights read 0 too: silence, not a crash.
    const auto out = play (core, 256, 440.0f);
    EXPECT_EQ (peak (out.left), 0.0f);
}

//==============================================================================
TEST (Syntify5, ShaperBendsThePhaseThroughTheKnee)
{
    struct Case { float amount; float phase; float expected; };
    // The cases fit a knee at 0.5 − 0.49 × amount that maps to 0.5, with straight lines either
    // side. Amount 1 puts the knee at 0.01, so 0.005 gives 0.25 and 0.5 gives 0.5 + 0.5 × 0.49 /
    // 0.99 = 1 − 0.25/0.99. Amount 0.5 puts the knee at 0.255, and amount 0 leaves the phase
    // unchanged.
    const Case cases[] = {
        { 0.0f, 0.3f, 0.3f }, { 0.0f, 0.9f, 0.9f },
        { 1.0f, 0.005f, 0.25f }, { 1.0f, 0.01f, 0.5f }, { 1.0f, 0.5f, 1.0f - 0.25f / 0.99f },
        { 0.5f, 0.255f, 0.5f }, { 0.5f, 0.1275f, 0.25f },
    };
    for (const auto& c : cases)
    {
        Syntify5 s;
        s.prepare (rate);
        s.reset();
        s.set_shape (c.amount);
        // Sync, string and drift are all 0, so only the shaper acts.
        s.set_sync (0.0f);
        s.set_string (0.0f, 440.0f, 32);
        s.set_drift_rate (0.0f, 32);
        EXPECT_NEAR (s.process (c.phase, 0.0f), c.expected, 1.0e-5f) << c.amount << " at " << c.phase;
        // The second argument is added after shaping, so 0.25 lifts each result by 0.25.
        EXPECT_NEAR (s.process (c.phase, 0.25f), c.expected + 0.25f, 1.0e-5f) << "add";
    }
}

TEST (Syntify5, DriftReturnsToZeroAtOneCyclePerSecond)
{
    Syntify5 s;
    // At 1000 Hz, a rate of 250 Hz is an increment of 0.25 per sample.
    s.prepare (1000.0);
    s.reset();
    s.set_drift_rate (250.0f, 32);
    EXPECT_FLOAT_EQ (s.get_drift_increment(), 0.25f);
    for (int i = 0; i < 3; ++i)
        s.process (0.0f, 0.0f);
    // Three samples at 0.25 take the drift phase to 0.75, read back after a block call.
    s.set_drift_rate (250.0f, 3);
    EXPECT_FLOAT_EQ (s.get_drift_phase(), 0.75f);

    // 0.75 cycles back at 1 cycle per second: 0.1 per 100-sample block, never below 0.
    const float expected[] = { 0.65f, 0.55f, 0.45f, 0.35f, 0.25f, 0.15f, 0.05f, 0.0f, 0.0f };
    for (float e : expected)
    {
        // A rate of 0 turns the phase back by 0.001 per sample, 0.1 per 100-sample block, and it
        // stops at 0.
        s.set_drift_rate (0.0f, 100);
        EXPECT_NEAR (s.get_drift_phase(), e, 1.0e-5f);
    }

    struct Rate { float hz; float increment; };
    // 1500 Hz expects 0.5 and 2000 Hz expects 1.0, not rate ÷ sample rate. An infinite rate gives
    // 0.
    const Rate rates[] = { { 1500.0f, 0.5f }, { 2000.0f, 1.0f }, { std::numeric_limits<float>::infinity(), 0.0f } };
    for (const auto& r : rates)
    {
        s.set_drift_rate (r.hz, 32);
        EXPECT_FLOAT_EQ (s.get_drift_increment(), r.increment) << r.hz;
    }
}

TEST (Syntify5, StringReachShrinksAboveThreeHundredTwentyHertz)
{
    struct Case { float frequency; float reach; };
    // Reach is 1 up to 320 Hz, then loses 0.3 per octave (640 gives 0.7, 1280 gives 0.4), and
    // stops at 0.2.
    const Case cases[] = { { 20.0f, 1.0f }, { 320.0f, 1.0f }, { 640.0f, 0.7f }, { 1280.0f, 0.4f }, { 20000.0f, 0.2f } };
    Syntify5 s;
    s.prepare (rate);
    for (const auto& c : cases)
    {
        s.set_string (0.3f, c.frequency, 32);
        EXPECT_NEAR (s.get_string_reach(), c.reach, 1.0e-5f) << c.frequency;
    }
}

TEST (Syntify5, RunsGiveWhatProcessGivesSampleBySample)
{
    struct Setting { float shape, sync, string, drift_hz; };
    // first applies to blocks 0 to 3 and second from block 4 on. The flag says whether any run is
    // expected to take the string == 2 path.
    struct Case { const char* name; Setting first, second; bool path_switches_within_a_run; };
    const Case cases[] = {
        { "plain", { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, false },
        { "shaped, synced, drifting", { 0.6f, 0.4f, 0.0f, 10.0f }, { 0.2f, 0.0f, 0.0f, 0.0f }, false },
        { "string path on", { 0.3f, 0.2f, 0.3f, 3.0f }, { 0.5f, 0.7f, 0.6f, 3.0f }, false },
        { "string path fading out", { 0.1f, 0.0f, 0.3f, 0.0f }, { 0.1f, 0.0f, 0.0f, 0.0f }, true },
    };
    for (const auto& c : cases)
    {
        Syntify5 one_by_one, by_runs;
        std::uint32_t seed = 12345;
        // A linear congruential generator: its top 24 bits divided by 2^24 give a value in [0, 1).
        // The shared seed feeds both instances the same inputs.
        const auto uniform = [&seed] { seed = seed * 1664525u + 1013904223u; return static_cast<float> (seed >> 8) / 16777216.0f; };
        for (auto* s : { &one_by_one, &by_runs })
        {
            s->prepare (rate);
            s->reset();
        }
        int per_sample_runs = 0;
        for (int block = 0; block < 160; ++block)
        {
            // Blocks of 32 and 13 samples, so that runs also end off the four-sample grid.
            const int n = block % 2 == 0 ? 32 : 13;
            const auto& setting = block < 4 ? c.first : c.second;
            for (auto* s : { &one_by_one, &by_runs })
            {
                s->set_shape (setting.shape);
                s->set_sync (setting.sync);
                s->set_string (setting.string, 440.0f, n);
                s->set_drift_rate (setting.drift_hz, n);
            }
            float phase[32], add[32];
            for (int i = 0; i < n; ++i)
            {
                phase[i] = uniform();
                // add spans [−2, 2).
                add[i] = 4.0f * uniform() - 2.0f;
            }
            Syntify5::Run run;
            // One run covers the whole block. step<N> then works through it sample by sample, with
            // N taken from run.string.
            by_runs.begin_run (run, phase, n);
            per_sample_runs += run.string == 2 ? 1 : 0;
            for (int i = 0; i < n; ++i)
            {
                const float want = one_by_one.process (phase[i], add[i]);
                const float got = run.string == 0 ? Syntify5::step<0> (run, i, add[i])
                                : run.string == 1 ? Syntify5::step<1> (run, i, add[i])
                                                  : Syntify5::step<2> (run, i, add[i]);
                // memcmp compares bits, so even −0 against +0, or two differing NaNs, would fail.
                ASSERT_EQ (std::memcmp (&want, &got, sizeof (float)), 0) << c.name << ", block " << block << ", sample " << i << ": " << want << " vs " << got;
            }
        }
        // Only the fading-out case expects a run with string == 2.
        EXPECT_EQ (per_sample_runs > 0, c.path_switches_within_a_run) << c.name;
    }
}
}
