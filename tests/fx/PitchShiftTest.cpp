/*
 * Tests a pitch shifter that records into a ring and replays it through eight heads spread evenly
 * over a window. It blends that shifted signal with a dry path, which is low-passed against
 * aliasing and high-passed at 10 Hz. Semitones are clamped to ±12 and set the ratio 2^(s/12), and
 * the anti-alias cutoff is 20000 Hz divided by the ratio when the ratio is above 1. Prepare sizes
 * a window of a tenth of a second and a power-of-two ring, and a repeated prepare at the same rate
 * keeps the recording. The spectral test measures the shifted tone in cents.
 */
#include "fx/PitchShift.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
using test::power_at;

// The centre of the power spectrum within 6 % of `around`, in 0.5 Hz steps: the grains'
// restarts spread a tone into side bands around its pitch, which the centre averages out.
double centre_near (const std::vector<float>& y, double rate, double around)
{
    // Power-weighted mean frequency over 0.5 Hz steps; around 882 Hz the band runs from 829.08 to
    // 934.92 Hz.
    double weighted = 0.0, total = 0.0;
    for (double hz = around * 0.94; hz <= around * 1.06; hz += 0.5)
    {
        const double p = power_at (y, rate, hz);
        weighted += p * hz;
        total += p;
    }
    return weighted / total;
}

bool same_coefficients (const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
{
    // The five stored coefficients are compared within 1e-6 each, not exactly.
    for (int i = 0; i < 5; ++i)
        if (std::abs (a.coefficients[i] - b.coefficients[i]) > 1e-6f)
            return false;
    return true;
}
}

TEST (PitchShift, SemitonesSetRatioAndAntiAlias)
{
    struct Case
    {
        float set;
        float stored;
        float ratio;
        double cutoff;
    };
    // 15 clamps to 12, giving ratio 2 and a 10000 Hz cutoff; −40 clamps to −12; 7 semitones gives
    // 2^(7/12) ≈ 1.4983. Shifting down or not at all keeps the cutoff at 20000 Hz.
    const Case cases[] = {
        { 15.0f, 12.0f, 2.0f, 10000.0 },
        { -12.0f, -12.0f, 0.5f, 20000.0 },
        { -40.0f, -12.0f, 0.5f, 20000.0 },
        { 7.0f, 7.0f, 1.4983071f, 20000.0 / 1.4983071 },
        { 0.0f, 0.0f, 1.0f, 20000.0 },
    };
    for (const auto& c : cases)
    {
        PitchShift shifter;
        shifter.prepare (44100.0);
        shifter.set_semitones (c.set);
        EXPECT_EQ (shifter.semitones, c.stored) << c.set;
        EXPECT_NEAR (shifter.ratio, c.ratio, 1e-6f) << c.set;
        EXPECT_TRUE (same_coefficients (shifter.anti_alias.getCoefficients(), juce::IIRCoefficients::makeLowPass (44100.0, c.cutoff))) << c.set;
    }
}

TEST (PitchShift, WindowHeadsAndRingFromTheRate)
{
    struct Case
    {
        double rate;
        int window_length;
        int ring_size;
    };
    for (const auto& c : { Case { 44100.0, 4410, 16384 }, Case { 48000.0, 4800, 16384 }, Case { 96000.0, 9600, 32768 } })
    {
        PitchShift shifter;
        shifter.prepare (c.rate);
        // The window is a tenth of a second: 4410, 4800 and 9600 samples.
        EXPECT_EQ (shifter.window_length, c.window_length);
        EXPECT_EQ (shifter.ring.size, c.ring_size);
        ASSERT_EQ (shifter.window.size(), (size_t) c.window_length);
        EXPECT_EQ (shifter.window.front(), 0.0f);
        EXPECT_NEAR (shifter.window.back(), 0.0f, 1e-7f);
        EXPECT_NEAR (shifter.window[(size_t) c.window_length / 2], 0.5f, 1e-4f);
        for (size_t j = 0; j < 8; ++j)
            EXPECT_EQ (shifter.heads[j].window_index, (int) ((long) c.window_length * (long) j / 8)) << j;
    }
    PitchShift at_44100;
    at_44100.prepare (44100.0);
    const int expected[] = { 0, 551, 1102, 1653, 2205, 2756, 3307, 3858 };
    for (size_t j = 0; j < 8; ++j)
        EXPECT_EQ (at_44100.heads[j].window_index, expected[j]);

    // A second prepare at the same rate keeps the recording and the heads where they are.
    std::vector<float> x (1000, 0.25f);
    at_44100.process (x.data(), x.data(), 1000);
    const int write = at_44100.ring.write;
    const float position = at_44100.heads[3].position;
    // A second prepare at the same rate must leave the write index, the heads and the recorded
    // samples as they are.
    at_44100.prepare (44100.0);
    EXPECT_EQ (at_44100.ring.write, write);
    EXPECT_EQ (at_44100.heads[3].position, position);
    // The sample just before the write index was recorded from the 0.25 input.
    EXPECT_NE (at_44100.ring.data[write - 1], 0.0f);
}

// Without the shifted share the output is the input, low-passed against aliasing and high-passed
// at 10 Hz.
TEST (PitchShift, DryShareIsTheFilteredInput)
{
    PitchShift shifter;
    shifter.prepare (44100.0);
    shifter.set_semitones (12.0f);
    shifter.mix = 0.0f;
    juce::IIRFilter low;
    // With 12 semitones the anti-alias cutoff is 10000 Hz, so these two fresh filters in series
    // give the expected dry output.
    low.setCoefficients (juce::IIRCoefficients::makeLowPass (44100.0, 10000.0));
    ButterworthHighpass high (10.0f);
    high.prepare (44100.0);
    juce::Random random (8);
    std::vector<float> x (512), expected (512);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = random.nextFloat() - 0.5f;
    for (size_t i = 0; i < x.size(); ++i)
        expected[i] = low.processSingleSampleRaw (x[i]);
    high.process (expected.data(), 512);
    std::vector<float> y (512);
    for (int start = 0; start < 512; start += 32)
    {
        test::RealtimeGuard guard;
        shifter.process (x.data() + start, y.data() + start, 32);
    }
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_FLOAT_EQ (y[i], expected[i]) << i;
}

// The heads replay a steady tone at the ratio: its pitch moves by the semitones, measured in cents.
TEST (PitchShift, ShiftsASteadyToneByItsSemitones)
{
    constexpr double rate = 44100.0, tone = 441.0;
    for (const float semitones : { 12.0f, -12.0f, 7.0f, 0.0f })
    {
        PitchShift shifter;
        shifter.prepare (rate);
        shifter.set_semitones (semitones);
        shifter.mix = 1.0f;
        std::vector<float> y;
        // Two seconds in 2756 blocks of 32; only blocks from 1378 on are kept, after the heads
        // have filled with the tone.
        for (int block = 0; block < 2 * 44100 / 32; ++block)
        {
            float io[32];
            for (int i = 0; i < 32; ++i)
                io[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * tone * (block * 32 + i) / rate);
            shifter.process (io, io, 32);
            if (block >= 44100 / 32)
                y.insert (y.end(), io, io + 32);
        }
        // For example, 441 × 2^(7/12) ≈ 660.75 Hz.
        const double expected = tone * std::pow (2.0, semitones / 12.0);
        const double found = centre_near (y, rate, expected);
        // The measured centre must lie within 10 cents of the target.
        EXPECT_NEAR (1200.0 * std::log2 (found / expected), 0.0, 10.0) << semitones << " semitones";
        if (semitones != 0.0f)
        {
            // For nonzero shifts the new pitch must carry more than 30 times the power left at the
            // original tone.
            EXPECT_GT (power_at (y, rate, expected), 30.0 * power_at (y, rate, tone)) << semitones;
        }
    }
}
}
