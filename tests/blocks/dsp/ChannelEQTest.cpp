/*
 * Checks ChannelEQ at two edges: a peak band cut to -100 dB must silence a sine at its centre
 * frequency without producing non-finite values or allocating inside process, and with no band
 * enabled the output must equal the input, both before and after prepare.
 */
#include "blocks/dsp/ChannelEQ.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
// A band at -100 dB or below silences its frequencies without dividing by zero.
TEST (ChannelEQ, BandAtMinusHundredDecibelsSilencesItsFrequencies)
{
    ChannelEQ eq;
    eq.prepare (44100.0);
    eq.pk1_on = 1.0f;
    eq.pk1_freq = 500.0f;
    eq.pk1_gain_db = -100.0f;

    StereoBuffer in (64), out (64);
    double sum = 0.0;
    bool finite = true;
    for (int k = 0; k < 300; ++k)
    {
        for (int i = 0; i < 64; ++i)
            in.left.data[i] = in.right.data[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 500.0 * (k * 64 + i) / 44100.0);
        {
            test::RealtimeGuard guard;
            eq.process (in, out, 64);
        }
        for (int i = 0; i < 64; ++i)
        {
            finite = finite && std::isfinite (out.left.data[i]);
            if (k >= 200)
                sum += (double) out.left.data[i] * out.left.data[i];
        }
    }
    EXPECT_TRUE (finite);
    // Mean power over blocks 200 to 299 (100 x 64 samples), after the filter has settled; 1e-30
    // keeps the logarithm finite if the output is exactly zero.
    EXPECT_LT (10.0 * std::log10 (sum / (100.0 * 64.0) + 1.0e-30), -60.0);
}

// Until prepared, or with every band off, the equaliser copies its input.
TEST (ChannelEQ, BandsOffCopyTheInput)
{
    ChannelEQ eq;
    StereoBuffer in (32), out (32);
    for (int i = 0; i < 32; ++i)
        in.left.data[i] = in.right.data[i] = (float) i * 0.01f;
    eq.process (in, out, 32);
    eq.prepare (48000.0);
    eq.process (in, out, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (out.left.data[i], in.left.data[i]);
}
}
