/*
 * Tests the modal trainer's analysis path: peak picking on an array, how analysis frames are
 * spread over a signal, pitch estimation from averaged spectra, and training banks of modes from
 * audio files. The pitch checks use one-second synthetic mixes and saw waves, and fall back to a
 * fixed pitch on silence or empty input. The file tests write WAV files into a scratch folder.
 * They check that mono files give two equal banks and stereo files give two different ones.
 * Unreadable, missing or empty paths give the default bank on both sides.
 */
#include "dsp/ModalTrainer.h"

#include "support/AnalysisTestSounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
// A plateau reports its centre: three equal values at 1..3 give 2, and two at 1..2 give the lower
// one, 1. A rise that ends at the last sample is no peak, and end values are never peaks, as {1,
// 0, 1} shows.
TEST (FindPeaks, RisesFollowedByFallsWithPlateausCentred)
{
    struct Case { juce::Array<float> x; juce::Array<int> peaks; };
    const Case cases[] = {
        { { 0, 1, 1, 1, 0 }, { 2 } },
        { { 0, 1, 1, 0 }, { 1 } },
        { { 0, 1, 1, 2 }, {} },
        { { 1, 0, 1 }, {} },
        { { 0, 2, 0, 3, 3, 0, 1 }, { 1, 3 } },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (find_peaks (c.x), c.peaks);
}

TEST (ModalTrainer, FramesAreSpreadOverTheSignal)
{
    const ModalTrainer trainer;
    struct Case { int length, frames, spacing; };
    // Each expected spacing is the length divided by the frame count, floored: 20000 / 6 gives
    // 3333 and 441000 / 100 gives 4410. An empty signal still reports 2 frames, with spacing 0.
    const Case cases[] = { { 20000, 6, 3333 }, { 441000, 100, 4410 }, { 0, 2, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (trainer.frame_layout (c.length), std::make_pair (c.frames, c.spacing)) << c.length;
    // Averaging no frames still yields a full spectrum of 4097 bins, the same count bin_hz divides
    // by.
    EXPECT_EQ (trainer.average_frames ({}).size(), 4097);
}

TEST (ModalTrainer, PitchIsTheLowestStrongPeakOfTheWinningClass)
{
    constexpr double rate = 44100.0;
    const ModalTrainer trainer;
    // Maps a bin index to Hz at this rate, so bin 1 is 22050 / 4097, about 5.38 Hz.
    const auto bin_hz = [] (double b) { return b * rate / 2.0 / 4097.0; };

    // 110, 220 and 330 Hz at equal levels: A wins twice over E; the answer is the 110 Hz peak.
    juce::Array<float> tone;
    // One second of three equal sines, divided by 3 so that the sum stays within ±1.
    for (int i = 0; i < 44100; ++i)
    {
        float v = 0.0f;
        for (double f : { 110.0, 220.0, 330.0 })
            v += (float) std::sin (2.0 * M_PI * f * i / rate);
        tone.add (v / 3.0f);
    }
    const double f = trainer.estimate_pitch (tone, rate);
    // The tolerance of rate / 8192 is about 5.38 Hz, roughly one bin.
    EXPECT_NEAR (f, 110.0, rate / 8192.0);
    // The estimate must fall exactly on a bin frequency. Rounding it to the nearest bin index and
    // mapping that index back must give the same double.
    EXPECT_DOUBLE_EQ (f, bin_hz (std::round (f / bin_hz (1.0))));

    // Steady tones whose partials would cancel between frames taken at their offsets.
    for (double hz : { 1000.0, 1046.5, 440.0 })
    {
        // One second of saw wave at each pitch, copied into a juce::Array for the trainer.
        const auto saw = test::saw_wave (hz, rate, 1.0);
        const double est = trainer.estimate_pitch (juce::Array<float> (saw.data(), (int) saw.size()), rate);
        EXPECT_NEAR (est, hz, rate / 8192.0) << hz;
    }

    juce::Array<float> silence;
    silence.insertMultiple (0, 0.0f, 20000);
    // Silence and an empty array both fall back to exactly 261.63 Hz.
    EXPECT_EQ (trainer.estimate_pitch (silence, rate), 261.63);
    EXPECT_EQ (trainer.estimate_pitch ({}, rate), 261.63);
}

// Each test gets a fresh child folder of the home directory, which is deleted recursively
// afterwards. If SetUp cannot create it, the test stops before any file is written.
class ModalTrainerFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("trainer", "");
};

TEST_F (ModalTrainerFiles, MonoFilesGiveEqualBanksStereoFilesTwoAndBadFilesTheDefault)
{
    const auto mono = folder.getChildFile ("Bell.wav");
    ASSERT_TRUE (test::write_wav (mono, { test::bell_sound (500.0, 44100.0, 1.0) }, 44100.0));
    const auto stereo = folder.getChildFile ("Pair.wav");
    ASSERT_TRUE (test::write_wav (stereo, { test::bell_sound (500.0, 44100.0, 1.0), test::saw_wave (300.0, 44100.0, 1.0) }, 44100.0));
    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("no audio");

    const ModalTrainer trainer;
    // train returns a left and a right bank. For a mono file both sides must serialise to the same
    // JSON.
    const auto [left, right] = trainer.train (mono.getFullPathName());
    EXPECT_EQ (left->name, "Bell");
    EXPECT_EQ (juce::JSON::toString (left->to_var()), juce::JSON::toString (right->to_var()));
    // A bank holds between 2 and 32 modes. Its first ratio and first gain are exactly 1, and no
    // gain exceeds 1.
    EXPECT_GE (left->modes.size(), 2);
    EXPECT_LE (left->modes.size(), 32);
    EXPECT_EQ (left->ratios[0], 1.0f);
    EXPECT_EQ (left->gains[0], 1.0f);
    for (float g : left->gains)
        EXPECT_LE (g, 1.0f);
    // The strongest partial is the prime at 500 Hz; the hum lies an octave below it.
    EXPECT_TRUE (left->ratios.contains (0.5f) || std::any_of (left->ratios.begin(), left->ratios.end(),
                                                                  [] (float r) { return std::abs (r - 0.5f) < 0.005f; }));

    // The stereo file has a bell on the left and a 300 Hz saw on the right. Both banks take the
    // file name without its extension, but their contents must differ.
    const auto [l2, r2] = trainer.train (stereo.getFullPathName());
    EXPECT_EQ (l2->name, "Pair");
    EXPECT_EQ (r2->name, "Pair");
    EXPECT_NE (juce::JSON::toString (l2->to_var()), juce::JSON::toString (r2->to_var()));

    // A text file posing as WAV, a missing file and an empty path each give the default bank,
    // named OVERTONES, on both sides.
    for (const auto& path : { text.getFullPathName(), folder.getChildFile ("missing.wav").getFullPathName(), juce::String() })
    {
        const auto [a, b] = trainer.train (path);
        EXPECT_EQ (a->name, "OVERTONES") << path;
        EXPECT_EQ (b->name, "OVERTONES") << path;
    }
}

// Short data skips its first fifth: a sound that has ended by then leaves nothing to learn.
TEST (ModalTrainer, ShortDataIsAnalysedFromItsFirstFifth)
{
    constexpr double rate = 44100.0;
    const ModalTrainer trainer;
    struct Case { int length; bool learned; };
    // With a one-second buffer, the first fifth is 8820 samples, exactly the length of the tone
    // below. A five-second buffer still holds the tone where analysis begins.
    const Case cases[] = { { 44100, false }, { 5 * 44100, true } };
    for (const auto& c : cases)
    {
        juce::Array<float> data;
        data.insertMultiple (0, 0.0f, c.length);
        // The 440 Hz tone fills the first 8820 samples only; the rest stays at zero.
        for (int i = 0; i < 8820; ++i)
            data.set (i, (float) std::sin (2.0 * M_PI * 440.0 * i / rate));
        const auto bank = trainer.compute_modal_bank (data, rate, "Tone", 220.0f);
        EXPECT_EQ (bank->name, c.learned ? "Tone" : "OVERTONES") << c.length;
    }
}
}
