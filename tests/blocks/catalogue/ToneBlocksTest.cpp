#include "blocks/catalogue/AudioBlocks.h"
#include "blocks/catalogue/CatalogueRig.h"
#include "params/PluginParam.h"
#include "support/Measure.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{
namespace
{
using test::first_of;

class ToneBlocksTest : public test::CatalogueRig
{
protected:
    ToneBlocksTest() { blocks = build (*defs.osc_chain, voice_list[0]); }

    // Runs the block over `samples` samples of the input function (left, right), from a note
    // start at the pitch, and returns what came out.
    static std::pair<std::vector<float>, std::vector<float>> run (VoiceBlock& block, float pitch, int samples,
                                                                  const std::function<std::pair<float, float> (int)>& input)
    {
        std::vector<float> left, right;
        left.reserve ((size_t) samples);
        right.reserve ((size_t) samples);
        StereoBuffer buffer (32);
        block.reset();
        block.start_note (pitch);
        for (int done = 0; done < samples; done += 32)
        {
            for (int i = 0; i < 32; ++i)
                std::tie (buffer.left.data[i], buffer.right.data[i]) = input (done + i);
            {
                test::RealtimeGuard guard;
                block.process (buffer, 32);
            }
            left.insert (left.end(), buffer.left.data, buffer.left.data + 32);
            right.insert (right.end(), buffer.right.data, buffer.right.data + 32);
        }
        return { left, right };
    }

    std::vector<std::shared_ptr<VoiceBlock>> blocks;
};

std::pair<float, float> silence (int) { return { 0.0f, 0.0f }; }

std::function<std::pair<float, float> (int)> sine_in (double hz, float amplitude = 0.5f)
{
    return [=] (int i)
    {
        const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0);
        return std::pair<float, float> (x, x);
    };
}

// Amplitude of one frequency in the last second of a signal at 48 kHz (single-bin DFT).
double amplitude_at (const std::vector<float>& y, double hz)
{
    const size_t start = y.size() > 48000 ? y.size() - 48000 : 0;
    double re = 0.0, im = 0.0;
    for (size_t i = start; i < y.size(); ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * hz * (double) i / 48000.0;
        re += y[i] * std::cos (w);
        im += y[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (y.size() - start);
}
}

// Mix 0 keeps the input, Mix 1 is the generated wave at the note's pitch (shifted by "Oct"),
// halfway both at half level; before a prepare the block only fades its input by 1 - Mix.
TEST_F (ToneBlocksTest, WaveGeneratorMixesItsWaveIntoTheInput)
{
    auto* wave = first_of<WaveGenBlock> (blocks);
    ASSERT_NE (wave, nullptr);
    auto input = [] (int i) { return std::pair<float, float> (0.5f, -0.5f * (float) (i % 2)); };

    wave->param (0)->set_value (0.5f);
    auto [unprepared, unprepared_right] = run (*wave, 220.0f, 64, input);
    EXPECT_FLOAT_EQ (unprepared[10], 0.25f);

    wave->set_sample_rate (48000.0);
    wave->get_extra_param (0)->set_value (2.0f);   // SINE
    struct Case { float mix; int octave_choice; double hz; };
    const Case cases[] = { { 1.0f, 2, 220.0 }, { 1.0f, 3, 440.0 }, { 1.0f, 0, 55.0 } };
    for (auto& c : cases)
    {
        wave->param (0)->set_value (c.mix);
        wave->get_extra_param (3)->set_value ((float) c.octave_choice);
        auto [left, right] = run (*wave, 220.0f, 48000, silence);
        EXPECT_NEAR (test::measured_hz (left, 48000.0), c.hz, 0.01 * c.hz) << c.octave_choice;
        float peak = 0.0f;
        for (auto x : left)
            peak = std::max (peak, std::abs (x));
        EXPECT_NEAR (peak, 0.25f * 0.9975f, 0.01f);
        EXPECT_EQ (left, right);
    }

    wave->param (0)->set_value (0.0f);
    wave->get_extra_param (3)->set_value (2.0f);
    auto [dry, dry_right] = run (*wave, 220.0f, 64, input);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (dry[(size_t) i], 0.5f) << i;
}
}

namespace vexa
{
// FM: Amt 0 passes the signal (through the 20 Hz high-pass); from Amt 1 on only the carrier
// sounds, at amplitude 0.5 and Lfo Hz, with the right side a Spread of a cycle ahead.
TEST_F (ToneBlocksTest, FrequencyModulationFadesFromSignalToCarrier)
{
    auto* fm = first_of<FMBlock> (blocks);
    ASSERT_NE (fm, nullptr);
    fm->set_sample_rate (48000.0);

    auto [pass, pass_right] = run (*fm, 220.0f, 96000, sine_in (1000.0));
    EXPECT_NEAR (amplitude_at (pass, 1000.0), 0.5, 0.005);
    auto [low, low_right] = run (*fm, 220.0f, 96000, sine_in (5.0));
    EXPECT_LT (amplitude_at (low, 5.0), 0.5 * 0.1);   // 5 Hz is two octaves below the corner

    fm->param (0)->set_value (3.0f);
    fm->param (1)->set_value (100.0f);
    fm->param (2)->set_value (0.25f);
    auto [left, right] = run (*fm, 220.0f, 48000, silence);
    const std::vector<float> tail (left.begin() + 24000, left.end());
    EXPECT_NEAR (test::measured_hz (tail, 48000.0), 100.0, 0.1);
    EXPECT_NEAR (amplitude_at (left, 100.0), 0.5 * 0.9975, 0.01);
    for (size_t i = 24000; i < 24480; ++i)
        ASSERT_NEAR (right[i], left[i + 120], 0.01f) << i;   // a quarter of 480 samples ahead

    fm->param (0)->set_value (0.5f);
    fm->param (1)->set_value (0.0f);
    auto [half, half_right] = run (*fm, 220.0f, 96000, sine_in (1000.0));
    EXPECT_NEAR (amplitude_at (half, 1000.0), 0.25, 0.01);
}

// AM at depth 1 is a ring modulation by 2^(Ratio + Harm) x pitch + 100 Flux^3 Hz: a 1 kHz input
// moves to the two side bands; depth 0 gives the input inverted at 0.833.
TEST_F (ToneBlocksTest, AmplitudeModulatorFollowsTheNote)
{
    auto* am = first_of<AMBlock> (blocks);
    ASSERT_NE (am, nullptr);
    am->set_sample_rate (48000.0);

    struct Case { float ratio; float flux; double modulator_hz; };
    const Case cases[] = { { 1.0f, 0.0f, 440.0 }, { 0.0f, 1.0f, 320.0 }, { 0.0f, 0.5f, 232.5 } };
    for (auto& c : cases)
    {
        am->param (0)->set_value (1.0f);
        am->param (1)->set_value (c.ratio);
        am->param (3)->set_value (c.flux);
        auto [left, right] = run (*am, 220.0f, 96000, sine_in (1000.0));
        const double sides = amplitude_at (left, 1000.0 - c.modulator_hz) + amplitude_at (left, 1000.0 + c.modulator_hz);
        EXPECT_NEAR (sides, 0.5 * 0.8333 * 0.9975, 0.03) << c.ratio << " " << c.flux;
        EXPECT_LT (amplitude_at (left, 1000.0), 0.01) << c.ratio << " " << c.flux;
        EXPECT_EQ (left, right);
    }

    am->param (0)->set_value (0.0f);
    auto [dry, dry_right] = run (*am, 220.0f, 96000, sine_in (1000.0));
    EXPECT_NEAR (amplitude_at (dry, 1000.0), 0.5 * 0.8333, 0.01);
}

// The ring modulator's carrier stays within 20..20000 Hz whatever Ratio, pitch and Flux give.
TEST_F (ToneBlocksTest, RingModulatorCarrierStaysInTheAudioBand)
{
    auto* rm = first_of<RMBlock> (blocks);
    ASSERT_NE (rm, nullptr);
    rm->set_sample_rate (48000.0);

    struct Case { float ratio; float pitch; float flux; float expected; };
    const Case cases[] = { { 4.0f, 5000.0f, 1.0f, 20000.0f }, { -4.0f, 20.0f, 0.0f, 20.0f }, { 0.0f, 440.0f, 1.0f, 540.0f },
                           { -0.5f, 440.0f, 0.0f, 311.12698f }, { 0.0f, 10.0f, -1.0f, 20.0f } };
    for (auto& c : cases)
    {
        rm->param (1)->set_value (c.ratio);
        rm->param (2)->set_value (c.flux);
        run (*rm, c.pitch, 32, silence);
        EXPECT_NEAR (rm->modulator.modulator.frequency, c.expected, 1e-3f * c.expected) << c.ratio << " " << c.pitch;
    }

    // RING at depth 1: the side bands of a 440 Hz carrier; BELL at depth 0: gain 1.
    rm->param (0)->set_value (1.0f);
    rm->param (1)->set_value (0.0f);
    rm->param (2)->set_value (0.0f);
    auto [ring, ring_right] = run (*rm, 440.0f, 96000, sine_in (1000.0));
    EXPECT_NEAR (amplitude_at (ring, 560.0) + amplitude_at (ring, 1440.0), 0.5 * 0.8333, 0.03);
    EXPECT_LT (amplitude_at (ring, 1000.0), 0.01);

    rm->param (0)->set_value (0.0f);
    rm->get_extra_param (0)->set_value (1.0f);
    auto [bell, bell_right] = run (*rm, 440.0f, 96000, sine_in (1000.0));
    EXPECT_NEAR (amplitude_at (bell, 1000.0), 0.5 * 0.8333 * 2.0 * std::cos (juce::MathConstants<double>::pi * 1000.0 / 48000.0) / 2.0, 0.01);
}

// Char 0 passes the signal through one all-pass branch (its magnitude kept); every mode stays
// finite at full character and with loud input.
TEST_F (ToneBlocksTest, OrbitModulatorKeepsMagnitudeAndStaysFinite)
{
    auto* orb = first_of<OrbModBlock> (blocks);
    ASSERT_NE (orb, nullptr);
    orb->set_sample_rate (48000.0);

    orb->param (0)->set_value (0.0f);
    auto [left, right] = run (*orb, 220.0f, 96000, sine_in (1000.0));
    EXPECT_NEAR (amplitude_at (left, 1000.0), 0.5, 0.01);

    for (int mode = 0; mode < 3; ++mode)
    {
        orb->param (0)->set_value (1.0f);
        orb->param (1)->set_value (1.5f);
        orb->param (3)->set_value (0.3f);
        orb->get_extra_param (0)->set_value ((float) mode);
        auto [l, r] = run (*orb, 220.0f, 9600, sine_in (300.0, 100.0f));
        float peak = 0.0f;
        for (auto x : l)
        {
            ASSERT_TRUE (std::isfinite (x)) << mode;
            peak = std::max (peak, std::abs (x));
        }
        EXPECT_GT (peak, 1.0f) << mode;
        EXPECT_LT (peak, 400.0f) << mode;
    }
}
}
