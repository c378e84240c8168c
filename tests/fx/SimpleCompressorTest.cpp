/*
 * Drives SimpleLimiter and SimpleCompressor with mono signals copied to both channels and compares
 * the left output with values derived from the look-ahead delay, the -0.2 dB makeup, the knee and
 * ratio curve and the attack and release constants. Some checks read internal state directly:
 * look_ahead.delay_samples, gain_computer.state_db and delay.bypassed. The last test goes through
 * the JUCE process context instead of process_stereo.
 */
#include "fx/SimpleCompressor.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vexa
{
namespace
{
    // Expected samples are scaled by this, and the dB checks add 0.2 back so only the gain
    // reduction remains.
    constexpr float makeup_gain = 0.97723722f; // -0.2 dB

    float to_db (float gain) { return 20.0f * std::log10 (gain); }

    // Runs a mono signal through both channels in blocks of `block` samples; returns the left output.
    std::vector<float> run (SimpleCompressor& comp, const std::vector<float>& in, int block = 32)
    {
        // process_stereo works in place on both channels, so each gets its own copy of the signal;
        // only the left one is returned.
        std::vector<float> left (in), right (in);
        vexa::test::RealtimeGuard guard;
        for (std::size_t i = 0; i < in.size(); i += static_cast<std::size_t> (block))
        {
            // The last block takes whatever is left, e.g. 100 samples in blocks of 32 end with a
            // block of 4.
            const int n = static_cast<int> (std::min (in.size() - i, static_cast<std::size_t> (block)));
            comp.process_stereo (left.data() + i, right.data() + i, n);
        }
        return left;
    }

    std::vector<float> sine (float amplitude, int n, float cycles_per_sample = 0.01f)
    {
        std::vector<float> x (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
            x[static_cast<std::size_t> (i)] = amplitude * std::sin (2.0f * static_cast<float> (M_PI) * cycles_per_sample * i);
        return x;
    }
}

TEST (SimpleLimiter, QuietSignalIsOnlyDelayedAndLoweredByTheMakeup)
{
    struct Case { double rate; int delay; };
    for (const Case c : { Case { 44100.0, 220 }, Case { 48000.0, 239 } })
    {
        SimpleLimiter limiter;
        limiter.prepare_for_rate (c.rate);
        // Look-ahead in samples depends on the rate: 220 at 44.1 kHz and 239 at 48 kHz.
        EXPECT_EQ (limiter.look_ahead.delay_samples, c.delay) << c.rate;

        // -20 dB lies below the knee, which starts at -6 dB, so no reduction should happen.
        const auto in = sine (0.1f, 2048); // -20 dBFS peak
        const auto out = run (limiter, in);
        for (int i = 0; i < 2048; ++i)
        {
            // Before the delay has filled, the line still holds silence.
            const float expected = i < c.delay ? 0.0f : in[static_cast<std::size_t> (i - c.delay)] * makeup_gain;
            ASSERT_NEAR (out[static_cast<std::size_t> (i)], expected, 1e-6f) << c.rate << " at " << i;
        }
        EXPECT_FALSE (limiter.is_reducing());
    }
}

TEST (SimpleLimiter, SteadyLevelsAreReducedAlongTheKneeAndTheSlope)
{
    // Threshold 0 dB, knee 12 dB, ratio 1000:1.
    struct Case { float level_db, reduction_db; };
    const Case cases[] = {
        { -20.0f, 0.0f }, { -6.0f, 0.0f }, { 0.0f, -1.4985f }, { 6.0f, -5.994f }, { 12.0f, -11.988f }, { 40.0f, -39.96f },
    };
    for (const auto& c : cases)
    {
        SimpleLimiter limiter;
        limiter.prepare_for_rate (44100.0);
        const float level = std::pow (10.0f, c.level_db / 20.0f);
        const auto out = run (limiter, std::vector<float> (4096, level));

        // 4096 samples are long enough for the last one to sit on the steady curve.
        EXPECT_NEAR (to_db (out.back() / level) + 0.2f, c.reduction_db, 1e-3f) << c.level_db;
        EXPECT_NEAR (limiter.get_max_gain_reduction(), c.reduction_db, 1e-3f) << c.level_db;
    }
}

TEST (SimpleLimiter, SingleLoudSampleIsReachedByAStraightRampOverTheLookAhead)
{
    SimpleLimiter limiter;
    limiter.prepare_for_rate (44100.0);
    constexpr int delay = 220, spike_at = 1000;
    constexpr float floor_level = 0.01f, spike = 4.0f; // -40 dB and +12.04 dB
    std::vector<float> in (2048, floor_level);
    in[spike_at] = spike;
    const auto out = run (limiter, in);

    // +12.04 dB over a 0 dB threshold at 1000:1 gives about -12.03 dB.
    const float full_db = -0.999f * to_db (spike);
    const float spike_gain_db = to_db (out[spike_at + delay] / spike) + 0.2f;
    EXPECT_NEAR (spike_gain_db, full_db, 1e-3f);
    EXPECT_LT (std::abs (out[spike_at + delay]), 1.0f);

    for (int k = 1; k <= delay; ++k)
    {
        const float gain_db = to_db (out[static_cast<std::size_t> (spike_at + delay - k)] / floor_level) + 0.2f;
        // The gain falls linearly in dB. k samples before the delayed spike it is full_db × (1 -
        // k/220), so it reaches 0 dB at k = 220.
        ASSERT_NEAR (gain_db, full_db * (1.0f - static_cast<float> (k) / delay), 2e-3f) << k << " samples before";
    }
    EXPECT_NEAR (out[spike_at + delay - delay - 1], floor_level * makeup_gain, 1e-7f) << "untouched before the ramp";
    // Right after the spike, the gain has already begun to recover toward 0 dB.
    EXPECT_GT (out[spike_at + delay + 1], floor_level * makeup_gain * std::pow (10.0f, full_db / 20.0f)) << "released after it";
}

TEST (SimpleLimiter, CeilingHoldsForLoudNoiseInAnyBlockSize)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> in (44100);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = dist (rng) * (i % 3000 < 1500 ? 10000.0f : 1.5f); // bursts up to +80 dB

    for (int block : { 32, 7, 1 })
    {
        SimpleLimiter limiter;
        limiter.prepare_for_rate (44100.0);
        const auto out = run (limiter, in, block);
        float peak = 0.0f;
        for (float x : out)
            peak = std::max (peak, std::abs (x));
        // The peak must stay under 1.0 but come close to it, whatever the block size.
        EXPECT_LT (peak, 1.0f) << block;
        EXPECT_GT (peak, 0.9f) << block;
    }
}

TEST (SimpleLimiter, SilenceStaysSilentAndTinyInputIsFlushed)
{
    SimpleLimiter limiter;
    limiter.prepare_for_rate (44100.0);
    // One limiter runs through every level in turn, including two subnormals, which must come out
    // as exact zeros.
    for (float level : { 0.0f, -0.0f, 1e-40f, -1e-42f })
    {
        for (float x : run (limiter, std::vector<float> (1024, level)))
            ASSERT_EQ (std::fpclassify (x), FP_ZERO) << level;
        EXPECT_EQ (limiter.get_max_gain_reduction(), 0.0f) << level;
    }
}

TEST (SimpleLimiter, RecoversFromNonFiniteAndHugeInput)
{
    SimpleLimiter limiter;
    limiter.prepare_for_rate (48000.0);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> burst { inf, -inf, nan, 1e38f, -1e30f, nan, inf };
    // The burst is padded to 64 samples with a very large finite value.
    burst.resize (64, 3.0e20f);
    run (limiter, burst);
    EXPECT_TRUE (std::isfinite (limiter.gain_computer.state_db.load()));

    // After one second the release has ended and a quiet signal passes as before.
    run (limiter, std::vector<float> (48000, 0.0f));
    const auto in = sine (0.1f, 1024);
    const auto out = run (limiter, in);
    // Checking starts at the 239-sample look-ahead, once the delayed sine has arrived.
    for (int i = 239; i < 1024; ++i)
        ASSERT_NEAR (out[static_cast<std::size_t> (i)], in[static_cast<std::size_t> (i - 239)] * makeup_gain, 1e-6f) << i;
}

TEST (SimpleCompressor, AttackAndReleaseFollowTheirTimeConstants)
{
    // Defaults: threshold -10 dB, 2:1, no knee, attack 10 ms, release 150 ms.
    SimpleCompressor comp;
    comp.prepare_for_rate (44100.0);
    // At 2:1, 6 dB over the -10 dB threshold gives a target of 3 dB of reduction.
    const float target_db = -3.0f; // a steady -4 dB input is 6 dB over

    // 441 samples make 10 ms, one attack time. A one-pole glide then covers 1 - e^-1 ≈ 63.2%,
    // about -1.90 dB. Blocks of 21 make the block edges uneven.
    run (comp, std::vector<float> (441, std::pow (10.0f, -4.0f / 20.0f)), 21);
    EXPECT_NEAR (comp.gain_computer.state_db.load(), target_db * (1.0f - std::exp (-1.0f)), 0.01f) << "one attack time";
    run (comp, std::vector<float> (44100 - 441, std::pow (10.0f, -4.0f / 20.0f)), 21);
    EXPECT_NEAR (comp.gain_computer.state_db.load(), target_db, 1e-4f);
    EXPECT_TRUE (comp.is_reducing());

    // 6615 samples make 150 ms, one release time, leaving -3 × e^-1 ≈ -1.10 dB.
    run (comp, std::vector<float> (6615, 0.0f), 21);
    EXPECT_NEAR (comp.gain_computer.state_db.load(), target_db * std::exp (-1.0f), 0.01f) << "one release time";
}

TEST (SimpleCompressor, IsReducingOnlyBelowAHundredthOfADecibel)
{
    struct Case { float state_db; bool reducing; };
    // Each state is set directly and then given a 32-sample silent block; -0.02 dB must still
    // count as reducing afterwards, while -0.005 dB must not.
    for (const Case c : { Case { 0.0f, false }, Case { -0.005f, false }, Case { -0.02f, true }, Case { -3.0f, true } })
    {
        SimpleCompressor comp;
        comp.prepare_for_rate (44100.0);
        comp.gain_computer.state_db = c.state_db;
        run (comp, std::vector<float> (32, 0.0f));
        EXPECT_EQ (comp.is_reducing(), c.reducing) << c.state_db;
    }
}

TEST (SimpleCompressor, ResetClearsTheSmoothingAndTheAudioDelay)
{
    SimpleCompressor comp;
    comp.prepare_for_rate (44100.0);
    run (comp, std::vector<float> (512, 1.0f));
    ASSERT_LT (comp.gain_computer.state_db.load(), -1.0f);

    comp.reset();
    EXPECT_EQ (comp.gain_computer.state_db.load(), 0.0f);
    // If reset left the audio delay full, the earlier 1.0 samples would come out here.
    for (float x : run (comp, std::vector<float> (220, 0.0f)))
        ASSERT_EQ (x, 0.0f);
}

TEST (SimpleCompressor, LookAheadAndDelayTimesCanBeChanged)
{
    SimpleCompressor comp;
    comp.prepare_for_rate (44100.0);
    comp.look_ahead.set_delay (0.0f);
    comp.delay.set_delay (0.0f);
    EXPECT_EQ (comp.look_ahead.delay_samples, 0);
    // A zero delay both sets the sample count to 0 and bypasses the audio delay.
    EXPECT_TRUE (comp.delay.bypassed);

    // Without look-ahead the reduction lands on the loud sample itself.
    std::vector<float> in (64, 0.1f);
    in[40] = 10.0f; // the first attack step lowers it at once
    const auto out = run (comp, in);
    // 0.1 (-20 dB) is below the -10 dB threshold, so it passes unchanged.
    EXPECT_FLOAT_EQ (out[39], 0.1f);
    EXPECT_LT (out[40], 10.0f);

    comp.look_ahead.set_delay (0.001f);
    comp.delay.set_delay (0.001f);
    // 1 ms at 44.1 kHz is 44.1 samples, held as 44.
    EXPECT_EQ (comp.look_ahead.delay_samples, 44);
    EXPECT_EQ (comp.delay.delay_samples, 44);
    EXPECT_FALSE (comp.delay.bypassed);
}

TEST (SimpleCompressor, ProcessesAnyChannelCountThroughTheJuceInterface)
{
    SimpleLimiter limiter;
    limiter.prepare ({ 44100.0, 64, 2 });
    // Three channels pass through a limiter prepared for two; only channel 2 is loud, at +12.04
    // dB.
    juce::AudioBuffer<float> audio (3, 64);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            audio.setSample (c, i, c == 2 ? 4.0f : 0.1f);

    juce::dsp::AudioBlock<float> block (audio);
    {
        vexa::test::RealtimeGuard guard;
        limiter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    // The loudest channel drives the reduction of all of them.
    EXPECT_LT (limiter.get_max_gain_reduction(), -11.0f);
    EXPECT_TRUE (limiter.is_reducing());
}
}
