/*
 * Tests ModulatedAllpass, covering its ring sizing, ring reuse across prepare and its plain
 * allpass impulse response. It also tests Diffuser and StereoDiffuser: the per-stage factors drawn
 * from a seed, how set_params reaches the stages, repeatable output, left and right sides that
 * differ, a preserved tone level, reset, silence and huge input. run feeds a processor in place in
 * 32-sample blocks, and Lcg reproduces the seeded draws so the factors can be checked.
 */
#include "dsp/Diffuser.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vexa
{
namespace
{
    std::vector<float> impulse (int n, float amplitude = 1.0f)
    {
        std::vector<float> x (static_cast<std::size_t> (n), 0.0f);
        x[0] = amplitude;
        return x;
    }

    // In place, in 32-sample blocks, as the engines call it.
    template <typename Processor>
    void run (Processor& p, std::vector<float>& x)
    {
        vexa::test::RealtimeGuard guard;
        // The last block is shorter when the length is not a multiple of 32.
        for (std::size_t i = 0; i < x.size(); i += 32)
            p.process (x.data() + i, static_cast<int> (std::min<std::size_t> (32, x.size() - i)));
    }

    // The seeded generator the factors are drawn from: 48-bit LCG, bits 16..47 scaled to 0..1.
    struct Lcg
    {
        explicit Lcg (std::int64_t seed) : state (static_cast<std::uint64_t> (seed)) {}
        float next_float()
        {
            // The mask keeps the state to 48 bits.
            state = (state * 25214903917ULL + 11) & 0xffffffffffffULL;
            const auto bits = static_cast<std::uint32_t> (state >> 16);
            // Dividing by 2^32 gives a value in [0, 1). Float rounding can reach 1.0 for values
            // near 2^32, so the result is capped at 1 − 2^-23.
            return std::min (static_cast<float> (bits) / 4294967296.0f, 1.0f - 1.0f / 8388608.0f);
        }
        std::uint64_t state;
    };
}

TEST (ModulatedAllpass, RingCoversTheLongestDelayPlusABlock)
{
    struct Case { float ms; double rate; int ring; };
    // 65 ms at 48 kHz is 3120 samples and fits in 4096. 50 ms at 96 kHz is 4800 samples, which
    // needs 8192.
    const Case cases[] = { { 50.0f, 44100.0, 4096 }, { 65.0f, 44100.0, 4096 }, { 50.0f, 48000.0, 4096 },
                           { 65.0f, 48000.0, 4096 }, { 50.0f, 96000.0, 8192 }, { 65.0f, 96000.0, 8192 } };
    for (const auto& c : cases)
    {
        ModulatedAllpass stage (c.ms);
        stage.prepare (c.rate);
        EXPECT_EQ (stage.ring.size, c.ring) << c.ms << " ms at " << c.rate;
    }
}

TEST (ModulatedAllpass, PreparingAgainWithinTheLargestRingSoFarAllocatesNothing)
{
    ModulatedAllpass stage (50.0f);
    stage.prepare (96000.0);
    std::vector<float> ones (8192, 1.0f);
    // Filling the ring with ones first makes the later zero check meaningful.
    stage.process (ones.data(), 8192);
    {
        test::RealtimeGuard guard;
        stage.prepare (48000.0);
        EXPECT_EQ (stage.ring.size, 4096);
        stage.prepare (96000.0);
        EXPECT_EQ (stage.ring.size, 8192);
    }
    // The half that served the smaller ring meanwhile was cleared when the ring grew back.
    for (int i = 4096; i < 8192; ++i)
        ASSERT_EQ (stage.ring.data[i], 0.0f) << i;
}

TEST (ModulatedAllpass, WithoutDepthIsAnAllpassAroundHalfTheRing)
{
    // Delay 2048 + 1 samples; the impulse response of (z^-D - g) / (1 - g z^-D).
    struct Case { float gain; };
    // With depth at its default 0, the rate setting moves nothing and the delay stays fixed. Gain
    // 0 gives a pure delay. Gain 0.6 gives −0.6 at sample 0, then 0.64 at 2049 and 0.384 at 4098.
    for (const Case c : { Case { 0.0f }, Case { -0.25f }, Case { 0.6f } })
    {
        ModulatedAllpass stage (50.0f);
        stage.gain = c.gain;
        stage.rate = 0.25f;
        stage.prepare (44100.0);
        // Three echoes plus a margin fit in 3·2049 + 10 samples.
        auto x = impulse (3 * 2049 + 10);
        run (stage, x);

        const float g = c.gain;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            float expected = 0.0f;
            if (i == 0)
                expected = -g;
            else if (i % 2049 == 0)
                expected = (1.0f - g * g) * std::pow (g, static_cast<float> (i / 2049 - 1));
            ASSERT_NEAR (x[i], expected, 1e-6f) << "gain " << g << " at " << i;
        }
    }
}

TEST (Diffuser, FactorsComeFromTheSeedWithThreeDrawsPerStage)
{
    Diffuser diffuser (3, 50.0f, 27893172);
    Lcg lcg (27893172);
    for (std::size_t i = 0; i < 3; ++i)
    {
        // Each factor lies in [0.7, 1).
        EXPECT_FLOAT_EQ (diffuser.depth_factors[i], 0.7f + 0.3f * lcg.next_float()) << i;
        EXPECT_FLOAT_EQ (diffuser.rate_factors[i], 0.7f + 0.3f * lcg.next_float()) << i;
        // The third draw of each stage is skipped here; only depth and rate factors are checked.
        lcg.next_float();
        // Stages stay at zero until set_params is called.
        EXPECT_EQ (diffuser.stages[i]->gain, 0.0f);
        EXPECT_EQ (diffuser.stages[i]->rate, 0.0f);
        EXPECT_EQ (diffuser.stages[i]->depth, 0.0f);
    }

    // By the checks below, the arguments are rate, depth and gain: gain is copied as is, while
    // depth and rate are scaled by each stage's factor.
    diffuser.set_params (0.25f, 0.4f, -0.25f);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (diffuser.stages[i]->gain, -0.25f);
        EXPECT_FLOAT_EQ (diffuser.stages[i]->depth, 0.4f * diffuser.depth_factors[i]);
        EXPECT_FLOAT_EQ (diffuser.stages[i]->rate, 0.25f * diffuser.rate_factors[i]);
    }

    // Unchanged values leave the stages alone, so a value written to a stage stays.
    diffuser.stages[1]->gain = 0.1f;
    diffuser.set_params (0.25f, 0.4f, -0.25f);
    EXPECT_EQ (diffuser.stages[1]->gain, 0.1f);
    diffuser.set_params (0.25f, 0.4f, -0.3f);
    EXPECT_EQ (diffuser.stages[1]->gain, -0.3f);
}

TEST (Diffuser, SameSeedSameOutputAndStereoSidesDiffer)
{
    auto make = [] (int seed) {
        Diffuser d (2, 50.0f, seed);
        d.set_params (0.25f, 1.0f, -0.25f);
        d.prepare (48000.0);
        return d;
    };
    auto a = make (2763812), b = make (2763812);
    std::vector<float> xa (48000), xb;
    for (std::size_t i = 0; i < xa.size(); ++i)
        xa[i] = std::sin (0.01f * static_cast<float> (i)) + (i % 4800 == 0 ? 1.0f : 0.0f);
    xb = xa;
    run (a, xa);
    run (b, xb);
    // The same seed and input give identical output, bit for bit.
    EXPECT_EQ (xa, xb);

    StereoDiffuser stereo (2, 50.0f, 27893172);
    stereo.set_params (0.25f, 0.5f, -0.25f);
    stereo.prepare (48000.0);
    EXPECT_NE (stereo.left.depth_factors, stereo.right.depth_factors);
    std::vector<float> left (9600), right (9600);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = std::sin (0.01f * static_cast<float> (i));
    {
        vexa::test::RealtimeGuard guard;
        for (std::size_t i = 0; i < left.size(); i += 32)
            stereo.process (left.data() + i, right.data() + i, 32);
    }
    double difference = 0.0;
    for (std::size_t i = 4800; i < left.size(); ++i)
        difference += std::abs (left[i] - right[i]);
    // The mean absolute difference over the settled second half must be clearly above zero.
    EXPECT_GT (difference / 4800.0, 1e-3);
}

TEST (Diffuser, ModulatedChainKeepsTheLevelOfATone)
{
    // Allpass stages pass every frequency at unit gain; the drifting, interpolated delay changes
    // that only slightly for a low tone.
    Diffuser diffuser (2, 50.0f, 7218371);
    diffuser.set_params (0.25f, 1.0f, -0.25f);
    diffuser.prepare (44100.0);
    std::vector<float> x (44100 * 4);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (2.0f * static_cast<float> (M_PI) * 200.0f * static_cast<float> (i) / 44100.0f);
    run (diffuser, x);

    double energy = 0.0;
    for (std::size_t i = 44100; i < x.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (x[i]));
        energy += static_cast<double> (x[i]) * x[i];
    }
    // A unit sine has a mean square of 0.5, so dividing by 0.5 makes an unchanged level read 0 dB.
    // The first second is skipped.
    const double rms_db = 10.0 * std::log10 (energy / static_cast<double> (x.size() - 44100) / 0.5);
    EXPECT_NEAR (rms_db, 0.0, 0.5);
}

TEST (Diffuser, ResetMakesTheNextOutputReproducible)
{
    auto fresh = [] {
        Diffuser d (2, 65.0f, 9321382);
        d.set_params (0.31f, 0.05f, -0.26f);
        d.prepare (44100.0);
        return d;
    };
    auto used = fresh();
    auto noise = impulse (8192, 0.7f);
    // The second run processes the already-diffused output with a larger depth, leaving the state
    // well away from fresh.
    run (used, noise);
    used.set_params (0.31f, 0.9f, -0.26f);
    run (used, noise);
    // Restoring the original parameters before reset makes the settings match the fresh copy.
    used.set_params (0.31f, 0.05f, -0.26f);
    used.reset();

    auto clean = fresh();
    clean.reset();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ (used.stages[i]->phase, static_cast<double> (used.rate_factors[i]));

    auto a = impulse (16384), b = impulse (16384);
    run (used, a);
    run (clean, b);
    EXPECT_EQ (a, b);
}

TEST (Diffuser, SilenceStaysSilentAndHugeInputStaysFinite)
{
    StereoDiffuser stereo (2, 50.0f, 27893172);
    stereo.set_params (0.25f, 1.0f, -0.25f);
    stereo.prepare (44100.0);

    // The right channel uses −0.0; the == 0.0f check accepts either sign of zero.
    std::vector<float> left (44100, 0.0f), right (44100, -0.0f);
    {
        vexa::test::RealtimeGuard guard;
        for (std::size_t i = 0; i < left.size(); i += 32)
            stereo.process (left.data() + i, right.data() + i, static_cast<int> (std::min<std::size_t> (32, left.size() - i)));
    }
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << i;

    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (i / 100) % 2 ? 1e37f : -1e37f;
    {
        vexa::test::RealtimeGuard guard;
        for (std::size_t i = 0; i < left.size(); i += 32)
            stereo.process (left.data() + i, right.data() + i, static_cast<int> (std::min<std::size_t> (32, left.size() - i)));
    }
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
}
}
