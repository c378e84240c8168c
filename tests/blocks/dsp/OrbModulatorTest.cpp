#include "blocks/dsp/OrbModulator.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    constexpr double rate = 44100.0;

    void sine_block (float* l, float* r, int start)
    {
        for (int i = 0; i < 32; ++i)
        {
            l[i] = 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * (start + i) / rate);
            r[i] = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 550.0 * (start + i) / rate);
        }
    }
}

// In "ELLIPSE" the rotor runs at the note times 2^Ratio, plus Flux and Inharm in Hz, within
// 20..20000 Hz.
TEST (OrbModulator, EllipseRotorFrequency)
{
    struct Case { float ratio, note, inharm, flux, hz; };
    const Case cases[] = { { 0.0f, 440.0f, 0.0f, 0.0f, 440.0f }, { 0.0f, 5.0f, 0.0f, 0.0f, 20.0f },
                           { 1.0f, 440.0f, 0.3f, 0.0f, 880.3f }, { 4.0f, 5000.0f, 0.0f, 0.0f, 20000.0f } };
    for (const auto& c : cases)
    {
        OrbModulator orb;
        orb.prepare (rate);
        orb.set_params (0.5f, c.ratio, c.note, c.inharm, c.flux, OrbModulator::ellipse);
        EXPECT_FLOAT_EQ (orb.rotor.frequency, c.hz) << c.note;
        EXPECT_FALSE (orb.use_sine);
    }
}

// At amount 0 each channel is the quadrature branch of its Hilbert pair behind the DC blocker,
// then the 10 Hz high-pass.
TEST (OrbModulator, AmountZeroIsTheQuadratureBranch)
{
    OrbModulator orb;
    orb.prepare (rate);
    HilbertAllpassPair ref_l, ref_r;
    DcBlocker dc_l, dc_r;
    Biquad hp_l, hp_r;
    hp_l.frequency = hp_r.frequency = 10.0f;
    hp_l.set_highpass (rate);
    hp_r.set_highpass (rate);
    for (int mode : { OrbModulator::parabel, OrbModulator::circle, OrbModulator::ellipse })
    {
        for (int k = 0; k < 50; ++k)
        {
            float l[32], r[32], el[32], er[32];
            sine_block (l, r, k * 32);
            std::copy (l, l + 32, el);
            std::copy (r, r + 32, er);
            dc_l.process_block (el, 32);
            dc_r.process_block (er, 32);
            for (int i = 0; i < 32; ++i)
            {
                el[i] = ref_l.process (el[i]).second;
                er[i] = ref_r.process (er[i]).second;
            }
            hp_l.process_block (el, 32);
            hp_r.process_block (er, 32);

            orb.set_params (0.0f, 0.5f, 220.0f, 0.0f, 0.0f, mode);
            {
                test::RealtimeGuard guard;
                orb.process (l, r, 32);
            }
            for (int i = 0; i < 32; ++i)
            {
                // Renormalising rounds a little, and the high-pass gathers it.
                ASSERT_NEAR (l[i], el[i], 1.0e-3f) << mode << " " << k << " " << i;
                ASSERT_NEAR (r[i], er[i], 1.0e-3f) << mode << " " << k << " " << i;
            }
        }
    }
}

TEST (OrbModulator, DcAndSilenceGiveNothing)
{
    for (float level : { 0.0f, 0.7f })
    {
        OrbModulator orb;
        orb.prepare (rate);
        float l[32], r[32];
        float peak = 0.0f;
        // The Hilbert pairs' slow poles take a while to forget the step.
        for (int k = 0; k < 2000; ++k)
        {
            std::fill (l, l + 32, level);
            std::fill (r, r + 32, -level);
            orb.set_params (0.8f, 0.0f, 220.0f, 0.0f, 0.0f, OrbModulator::circle);
            orb.process (l, r, 32);
            if (k > 1500)
                for (int i = 0; i < 32; ++i)
                    peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
        }
        EXPECT_LT (peak, 1.0e-3f) << level;
    }
}

// With a large amount the output follows the modulator: energy appears away from the input tone.
TEST (OrbModulator, AmountMovesTheSpectrum)
{
    const auto level_at = [] (float amount, double hz)
    {
        OrbModulator orb;
        orb.prepare (rate);
        double re = 0.0, im = 0.0;
        float l[32], r[32];
        for (int k = 0; k < 1000; ++k)
        {
            sine_block (l, r, k * 32);
            orb.set_params (amount, 0.0f, 110.0f, 0.0f, 0.0f, OrbModulator::ellipse);
            orb.process (l, r, 32);
            if (k < 200)
                continue;
            for (int i = 0; i < 32; ++i)
            {
                const double phase = 2.0 * juce::MathConstants<double>::pi * hz * (k * 32 + i) / rate;
                re += l[i] * std::cos (phase);
                im += l[i] * std::sin (phase);
            }
        }
        return std::hypot (re, im);
    };
    // 330 Hz pushed by a longer 110 Hz orbit phasor: the output phase follows the orbit.
    EXPECT_LT (level_at (0.9f, 330.0), 0.5 * level_at (0.0f, 330.0));
    EXPECT_GT (level_at (0.9f, 110.0), 50.0 * level_at (0.0f, 110.0));
}
}
