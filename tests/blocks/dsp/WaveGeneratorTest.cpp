#include "blocks/dsp/WaveGenerator.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
// A generator prepared at the rate, one waveform, its settings, rendered in 32-sample calls.
struct GenRig
{
    GenRig (double rate, int mode, float base_hz, float shape = 0.0f, int unison = 1, float detune = 0.0f,
            float spread = 0.0f, bool octaves = false)
        : sample_rate (rate)
    {
        gen.prepare (rate);
        gen.set_waveform (mode, true);
        gen.set_params (base_hz, shape, detune, spread, unison, octaves);
        gen.reset_phases (false);
    }

    void render (int samples)
    {
        left.reserve (left.size() + (size_t) samples);
        right.reserve (right.size() + (size_t) samples);
        for (int done = 0; done < samples; done += 32)
        {
            float l[32] {}, r[32] {};
            gen.process (l, r, 32);
            left.insert (left.end(), l, l + 32);
            right.insert (right.end(), r, r + 32);
        }
    }

    double sample_rate;
    WaveGenerator gen;
    std::vector<float> left, right;
};

// Amplitude of one frequency in a signal (single-bin DFT, a window of whole cycles).
double amplitude_at (const std::vector<float>& y, double hz, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * hz * (double) i / rate;
        re += y[i] * std::cos (w);
        im += y[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) y.size();
}

double db (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-12)); }
}

// Without unison both channels carry the wave at voice gain 0.25 (saw and square at half of it):
// fundamentals of 0.125 x 2 / pi (saw), 0.125 x 4 / pi (square), 0.25 x 8 / pi^2 (triangle) and
// 0.25 (sine, whose table peaks at 0.9975); a 440 Hz saw is in tune within a cent.
TEST (WaveGenerator, UnisonOffPlaysThePitchAtAQuarterGain)
{
    struct Case { int mode; double fundamental; };
    const Case cases[] = { { WaveVoice::saw, 0.125 * 2.0 / juce::MathConstants<double>::pi },
                           { WaveVoice::square, 0.125 * 4.0 / juce::MathConstants<double>::pi },
                           { WaveVoice::sine, 0.25 * 0.9975 },
                           { WaveVoice::triangle, 0.25 * 8.0 / (juce::MathConstants<double>::pi * juce::MathConstants<double>::pi) } };
    for (auto& c : cases)
    {
        GenRig rig (44100.0, c.mode, 441.0f);
        rig.render (44100);
        EXPECT_NEAR (amplitude_at (rig.left, 441.0, 44100.0), c.fundamental, 0.01 * c.fundamental) << c.mode;
        EXPECT_EQ (rig.left, rig.right) << c.mode;
    }

    GenRig saw (48000.0, WaveVoice::saw, 440.0f);
    saw.render (48000);
    const double cents = 1200.0 * std::log2 (test::measured_hz (saw.left, 48000.0) / 440.0);
    EXPECT_NEAR (cents, 0.0, 1.0);
}

// At the highest key nothing above half the rate folds back: the aliases of the second to fourth
// harmonics (which a naive wave would have) stay 80 dB below the fundamental. (The triangle is
// taken unwarped: its phase warp adds harmonics on purpose.)
TEST (WaveGenerator, HighestKeyHasNoPartialAboveHalfTheRate)
{
    const double rate = 44100.0;
    const double f = 440.0 * std::pow (2.0, (127.0 - 69.0) / 12.0);   // 12543.9 Hz
    for (int mode : { (int) WaveVoice::saw, (int) WaveVoice::square, (int) WaveVoice::triangle })
    {
        GenRig rig (rate, mode, (float) f, mode == WaveVoice::square ? 0.3f : 0.0f);
        rig.render (44096);
        const double fundamental = amplitude_at (rig.left, f, rate);
        EXPECT_GT (fundamental, 0.05) << mode;
        for (double alias : { rate - 2.0 * f, 3.0 * f - rate, 2.0 * rate - 4.0 * f })
            EXPECT_LT (db (amplitude_at (rig.left, alias, rate) / fundamental), -80.0) << mode << " at " << alias;
    }
}

// Three pairs with Detune 1 and Spread 1: base -5, base, +5 Hz; pair 0 left only, pair 1 right
// only, pair 2 centred at half gain. With octaves on, four pairs (195, 198.3, 201.7, 205 Hz)
// move to 2x, 0.5x, 0.25x and 4x.
TEST (WaveGenerator, UnisonPairsSpreadInFrequencyAndSide)
{
    struct Case { int unison; bool octaves; std::vector<float> hz; std::vector<float> gains; };
    const Case cases[] = {
        { 3, false, { 195, 195, 200, 200, 205, 205 }, { 1.0f / 3, 0, 0, 1.0f / 3, 1.0f / 6, 1.0f / 6 } },
        { 2, false, { 195, 195, 205, 205 }, { 0.5f, 0, 0, 0.5f } },
        { 4, true, { 390, 390, 99.166664f, 99.166664f, 50.416668f, 50.416668f, 820, 820 }, { 0.25f, 0, 0, 0.25f, 0.25f, 0, 0, 0.25f } },
    };
    for (auto& c : cases)
    {
        GenRig rig (48000.0, WaveVoice::sine, 200.0f, 0.0f, c.unison, 1.0f, 1.0f, c.octaves);
        rig.render (32);
        for (size_t i = 0; i < c.hz.size(); ++i)
        {
            EXPECT_FLOAT_EQ (rig.gen.voices[(int) i]->frequency, c.hz[i]) << c.unison << " voice " << i;
            EXPECT_FLOAT_EQ (rig.gen.voices[(int) i]->gain, c.gains[i]) << c.unison << " voice " << i;
        }
    }
}

// PM 1 at 441 Hz and 44.1 kHz holds each noise value for 50 samples, across the 32-sample calls;
// PM 0 draws a new value every sample.
TEST (WaveGenerator, NoiseHoldsItsValuesForThePitch)
{
    GenRig held (44100.0, WaveVoice::noise, 441.0f, 1.0f);
    held.render (32 * 40);
    std::vector<int> runs;
    int run = 1;
    for (size_t i = 1; i < held.left.size(); ++i)
    {
        if (held.left[i] == held.left[i - 1])
            ++run;
        else
        {
            runs.push_back (run);
            run = 1;
        }
    }
    ASSERT_GT (runs.size(), 10u);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ (runs[i], 50) << i;
    EXPECT_EQ (held.left, held.right);   // both sides of a pair share the seed

    GenRig white (44100.0, WaveVoice::noise, 441.0f, 0.0f);
    white.render (64);
    for (size_t i = 1; i < white.left.size(); ++i)
        EXPECT_NE (white.left[i], white.left[i - 1]);
}

// The square is the difference of two saws a width apart: at PM 0 a symmetric square, at PM 1 a
// pulse of width 0.00001 (almost no fundamental).
TEST (WaveGenerator, SquareWidthFollowsPm)
{
    GenRig square (48000.0, WaveVoice::square, 100.0f, 0.0f);
    square.render (48000);
    EXPECT_LT (amplitude_at (square.left, 200.0, 48000.0), 1e-3);   // no even harmonics
    GenRig pulse (48000.0, WaveVoice::square, 100.0f, 1.0f);
    pulse.render (4800);
    pulse.left.clear();
    pulse.render (48000);
    EXPECT_LT (amplitude_at (pulse.left, 100.0, 48000.0), 1e-3);
}

// Sine and triangle warp the phase by 2^(2.5 PM) and 2^(-2.5 PM); the sine's warp fades out
// between 2 and 10 kHz.
TEST (WaveGenerator, PhaseWarpOfSineAndTriangle)
{
    struct Case { int mode; float hz; float pm; float exponent; };
    const Case cases[] = {
        { WaveVoice::sine, 1000.0f, 1.0f, 5.656854f }, { WaveVoice::sine, 6000.0f, 1.0f, 1.5422108f },
        { WaveVoice::sine, 12000.0f, 1.0f, 1.0f }, { WaveVoice::triangle, 12000.0f, 1.0f, 0.17677669f },
        { WaveVoice::sine, 1000.0f, 0.0f, 1.0f },
    };
    for (auto& c : cases)
    {
        GenRig rig (48000.0, c.mode, c.hz, c.pm);
        rig.render (32);
        EXPECT_NEAR (rig.gen.voices[0]->warp.get_target(), c.exponent, 1e-5f) << c.mode << " " << c.hz;
    }
}

// Random phases differ between pairs and are shared within a pair; without, every pair starts at 0.
TEST (WaveGenerator, ResetPhasesPerPair)
{
    WaveGenerator gen;
    gen.reset_phases (true);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (gen.voices[2 * k]->phase, gen.voices[2 * k + 1]->phase);
    EXPECT_NE (gen.voices[0]->phase, gen.voices[2]->phase);
    gen.reset_phases (false);
    for (auto* v : gen.voices)
        EXPECT_EQ (v->phase, 0.0f);
}

// Extreme and degenerate settings keep phases in range and samples finite, without allocating.
TEST (WaveGenerator, ExtremeSettingsStayFiniteWithoutAllocation)
{
    WaveGenerator gen;
    gen.prepare (44100.0);
    const float frequencies[] = { -300.0f, 0.0f, 1.0e-3f, 21000.0f, 40000.0f, 1.0e9f };
    float l[32], r[32];
    test::RealtimeGuard guard;
    for (int mode = 0; mode < 5; ++mode)
    {
        gen.set_waveform (mode, false);
        for (float f : frequencies)
        {
            for (int unison : { 1, 5 })
            {
                gen.set_params (f, 1.0f, 1.0f, 2.0f, unison, true);
                juce::FloatVectorOperations::clear (l, 32);
                juce::FloatVectorOperations::clear (r, 32);
                gen.process (l, r, 32);
                for (int i = 0; i < 32; ++i)
                    ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << mode << " " << f;
                for (auto* v : gen.voices)
                    ASSERT_TRUE (v->phase >= 0.0f && v->phase < 1.0f) << mode << " " << f;
            }
        }
    }
}

// A voice that was never prepared renders nothing.
TEST (WaveGenerator, UnpreparedVoiceIsSilent)
{
    WaveGenerator gen;
    gen.set_waveform (WaveVoice::saw, true);
    gen.set_params (440.0f, 0.0f, 0.0f, 0.0f, 1, false);
    float l[32] {}, r[32] {};
    gen.process (l, r, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (l[i], 0.0f);
}
}
