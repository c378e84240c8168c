/*
 * Checks a cascaded half-band oversampler against JUCE's maximum-quality polyphase IIR
 * oversampler, and its paired stereo pass against two single instances. process_up takes n samples
 * and returns a pointer to n << stages upsampled samples that the caller may change in place.
 * process_down then writes n samples back into the caller's buffer, and for the paired passes the
 * upsampled samples are read through block(). Mismatches are counted rather than asserted, so
 * every block runs.
 */
#include "dsp/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
// Every ratio, ragged block lengths, a saturating process between up and down, a reset part-way
// and a stretch of near-silence (where tiny states are flushed): the cascade must give exactly
// what JUCE's maximum-quality polyphase IIR oversampler gives, sample for sample.
TEST (HalfBandOversampler, BitForBitTheJuceHalfBandOversampler)
{
    for (int stages = 1; stages <= 4; ++stages)
    {
        SCOPED_TRACE (stages);
        // One channel, a factor of 2 to the power stages (ratios 2, 4, 8 and 16), maximum quality
        // and no integer latency.
        juce::dsp::Oversampling<float> juce_os (1, static_cast<size_t> (stages),
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        // 32 is the largest block, since n is 1 + nextInt (32), that is 1 to 32.
        juce_os.initProcessing (32);
        juce_os.reset();
        HalfBandOversampler ours (stages);

        juce::Random random (stages);
        float a[32], b[32];
        int differing = 0, checked = 0;
        for (int block = 0; block < 400; ++block)
        {
            if (block == 200)
            {
                juce_os.reset();
                ours.reset();
            }
            const int n = 1 + random.nextInt (32);
            // In each hundred blocks, blocks 80 to 99 play at 1e-7.
            const float level = block % 100 < 80 ? 0.8f : 1.0e-7f;
            for (int i = 0; i < n; ++i)
                a[i] = b[i] = level * (random.nextFloat() * 2.0f - 1.0f);

            float* channels[] = { a };
            juce::dsp::AudioBlock<float> io (channels, 1, static_cast<size_t> (n));
            auto up = juce_os.processSamplesUp (io);
            float* ours_up = ours.process_up (b, n);
            // For example, n = 5 with 3 stages gives 40 samples.
            ASSERT_EQ (up.getNumSamples(), static_cast<size_t> (n << stages));
            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                differing += up.getSample (0, (int) i) != ours_up[i];
                // The same tanh is written into both upsampled streams, so both downsamplers see
                // identical nonlinear input.
                up.setSample (0, (int) i, std::tanh (3.0f * up.getSample (0, (int) i)));
                ours_up[i] = std::tanh (3.0f * ours_up[i]);
            }
            juce_os.processSamplesDown (io);
            ours.process_down (b, n);
            for (int i = 0; i < n; ++i)
                differing += a[i] != b[i];
            checked += n;
        }
        // About 400 blocks of 16.5 samples on average, near 6600, so more than 5000 shows the loop
        // ran through.
        EXPECT_GT (checked, 5000);
        EXPECT_EQ (differing, 0);
    }
}

// A stereo pair through the paired passes: each channel exactly as through its own oversampler,
// for every ratio, including the tiny signals whose states are flushed.
TEST (HalfBandOversampler, PairIsBitForBitTwoSingles)
{
    for (int stages = 1; stages <= 4; ++stages)
    {
        SCOPED_TRACE (stages);
        HalfBandOversampler single_a (stages), single_b (stages), pair_a (stages), pair_b (stages);
        juce::Random random (7 + stages);
        float a[32], b[32], c[32], d[32];
        int differing = 0;
        for (int block = 0; block < 300; ++block)
        {
            const int n = 1 + random.nextInt (32);
            const float level = block % 100 < 80 ? 0.8f : 1.0e-7f;
            for (int i = 0; i < n; ++i)
            {
                a[i] = c[i] = level * (random.nextFloat() * 2.0f - 1.0f);
                // The second channel is a sine at 0.3 radians per sample indexed by block * 32 +
                // i, unlike the noise on the first.
                b[i] = d[i] = level * std::sin (0.3f * static_cast<float> (block * 32 + i));
            }
            float* up_a = single_a.process_up (a, n);
            float* up_b = single_b.process_up (b, n);
            HalfBandOversampler::process_up_pair (pair_a, pair_b, c, d, n);
            for (int i = 0; i < n << stages; ++i)
            {
                differing += (up_a[i] != pair_a.block()[i]) + (up_b[i] != pair_b.block()[i]);
                up_a[i] = pair_a.block()[i] = std::tanh (3.0f * up_a[i]);
                up_b[i] = pair_b.block()[i] = std::tanh (3.0f * up_b[i]);
            }
            single_a.process_down (a, n);
            single_b.process_down (b, n);
            HalfBandOversampler::process_down_pair (pair_a, pair_b, c, d, n);
            for (int i = 0; i < n; ++i)
                differing += (a[i] != c[i]) + (b[i] != d[i]);
        }
        EXPECT_EQ (differing, 0);
    }
}
}
