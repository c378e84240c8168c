/*
 * Tests Biquad's highpass design by measuring the steady-state gain of sines against a
 * second-order Butterworth response. It also checks that splitting the input into blocks does not
 * change the output, that saturation clips the output but not the state, that tiny states are
 * flushed to zero, and that huge input stays finite. The helpers build a filter at 48 kHz and
 * measure energy ratios over the settled half of one second.
 */
#include "dsp/Biquad.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vexa
{
namespace
{
    constexpr double rate = 48000.0;

    // frequency must be set before set_highpass, which computes the coefficients from it and the
    // rate.
    Biquad highpass (float hz)
    {
        Biquad b;
        b.frequency = hz;
        b.set_highpass (rate);
        return b;
    }

    // Steady-state gain in dB of a sine at hz, measured over whole blocks of 32 samples.
    double measured_gain_db (Biquad filter, double hz)
    {
        // Only the second half of the one-second signal is measured, to skip the start-up
        // transient. 48000 samples make 1500 whole blocks of 32.
        const int total = static_cast<int> (rate), settle = total / 2;
        std::vector<float> x (static_cast<size_t> (total));
        for (int i = 0; i < total; ++i)
            x[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * hz * i / rate));
        std::vector<float> y = x;
        {
            test::RealtimeGuard guard;
            for (int start = 0; start < total; start += 32)
                filter.process_block (y.data() + start, 32);
        }
        double in = 0.0, out = 0.0;
        for (int i = settle; i < total; ++i)
        {
            in += static_cast<double> (x[static_cast<size_t> (i)]) * x[static_cast<size_t> (i)];
            out += static_cast<double> (y[static_cast<size_t> (i)]) * y[static_cast<size_t> (i)];
        }
        // The dB gain comes from the ratio of output to input energy over the same span.
        return 10.0 * std::log10 (out / in);
    }
}

TEST (Biquad, HighpassIsASecondOrderButterworth)
{
    struct Case { double hz, expected_db, tolerance_db; };
    const Case cases[] = {
        { 1000.0, -3.0103, 0.05 },    // cut-off, exact under the prewarped design
        { 100.0, -40.0, 0.5 },         // one decade below: 12 dB per octave
        { 500.0, -12.30, 0.2 },        // one octave below: 10 log10 (1 + 2^4)
        { 10000.0, 0.0, 0.05 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (measured_gain_db (highpass (1000.0f), c.hz), c.expected_db, c.tolerance_db) << c.hz << " Hz";

    auto b = highpass (10.0f);
    EXPECT_EQ (b.sample_rate, rate);
    EXPECT_EQ (b.s1, 0.0f);
    // The sum of the feed-forward coefficients is the numerator at z = 1, so a zero sum means zero
    // gain at DC.
    EXPECT_NEAR (b.b0 + b.b1 + b.b2, 0.0f, 1e-6f) << "no gain at DC";
}

TEST (Biquad, BlockSplitDoesNotChangeTheResult)
{
    std::vector<float> input (64);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (0.21f * static_cast<float> (i));

    auto whole = input;
    auto reference = highpass (3000.0f);
    reference.process_block (whole.data(), 64);

    // Block sizes that do not divide 64 leave a short last block. Exact equality needs the state
    // to carry across calls unchanged.
    for (int block : { 1, 3, 5, 7 })
    {
        auto split = input;
        auto b = highpass (3000.0f);
        for (int start = 0; start < 64; start += block)
            b.process_block (split.data() + start, std::min (block, 64 - start));
        EXPECT_EQ (split, whole) << "blocks of " << block;
    }
}

TEST (Biquad, SaturationClipsTheOutputButNotTheState)
{
    auto plain = highpass (10.0f);
    auto clipped = plain;
    clipped.saturate = true;

    float a[32], b[32];
    for (int i = 0; i < 32; ++i)
        a[i] = b[i] = (i & 4) ? 100.0f : -100.0f;
    plain.process_block (a, 32);
    clipped.process_block (b, 32);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (std::abs (b[i]), 1.0f) << i;
    // The states match the unclipped copy bit for bit, so clipping applies only to the samples
    // written out.
    EXPECT_EQ (clipped.s1, plain.s1);
    EXPECT_EQ (clipped.s2, plain.s2);
}

TEST (Biquad, TinyStatesAreFlushedAfterEachBlock)
{
    struct Case { float state; float expected; };
    // The rows put the flush threshold between 1e-8, which is flushed, and 2e-8, which is kept.
    // The check applies to s1 after s2 has moved into it, with zero input.
    const Case cases[] = { { 5e-9f, 0.0f }, { -5e-9f, 0.0f }, { 1e-8f, 0.0f }, { 2e-8f, 2e-8f } };
    for (const auto& c : cases)
    {
        Biquad b;   // pass-through: the states pass on unchanged, s2 to s1
        b.s1 = c.state;
        b.s2 = c.state;
        float x = 0.0f;
        b.process_block (&x, 1);
        EXPECT_EQ (b.s1, c.expected) << c.state;
        EXPECT_EQ (b.s2, 0.0f);
    }
}

TEST (Biquad, ExtremeInputsStayFiniteAndDecayToExactSilence)
{
    auto b = highpass (10.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> loud (-1e30f, 1e30f);
    float block[32];

    test::RealtimeGuard guard;
    for (int k = 0; k < 100; ++k)
    {
        for (float& x : block)
            x = loud (rng);
        b.process_block (block, 32);
        for (float x : block)
            ASSERT_TRUE (std::isfinite (x));
    }
    // Three seconds of silence at 48 kHz is 4500 blocks. Only the flush can bring the decaying
    // states to exactly 0.
    for (int k = 0; k < 3 * 48000 / 32; ++k)
    {
        std::fill (std::begin (block), std::end (block), 0.0f);
        b.process_block (block, 32);
    }
    EXPECT_EQ (b.s1, 0.0f);
    EXPECT_EQ (b.s2, 0.0f);
}
}
