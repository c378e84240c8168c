#include "fx/Conv.h"
#include "support/RealtimeGuard.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace vexa
{
TEST (WnShortWav, WhiteNoiseBurstOfTheStatedForm)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (BinaryData::wn_short_wav, (size_t) BinaryData::wn_short_wavSize, false)));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->usesFloatingPointData, false);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    ASSERT_EQ (reader->lengthInSamples, 41531);
    juce::AudioBuffer<float> noise (2, 41531);
    reader->read (&noise, 0, 41531, 0, true, true);
    double sum = 0.0;
    float peak = 0.0f;
    for (int i = 0; i < 41531; ++i)
    {
        const float x = noise.getSample (0, i);
        ASSERT_EQ (x, noise.getSample (1, i)) << i;
        sum += (double) x * x;
        peak = std::max (peak, std::abs (x));
        // Faded in over the first 32 samples.
        if (i < 32)
        {
            EXPECT_LE (std::abs (x), 0.84f * (float) i / 32.0f + 1e-6f) << i;
        }
    }
    EXPECT_EQ (noise.getSample (0, 0), 0.0f);
    EXPECT_NEAR (std::sqrt (sum / 41531.0), 0.21, 0.01);
    EXPECT_NEAR (peak, 0.84f, 0.01f);
    // Cut off abruptly: the last samples are as loud as the rest.
    EXPECT_GT (noise.getMagnitude (0, 41531 - 64, 64), 0.2f);
}

// The right channel is the left one delayed by 20 ms plus one sample, or the left one itself when
// the width is 0.
TEST (Conv, WidthDelaysTheRightCopy)
{
    struct Case
    {
        double rate;
        float width;
        int delay;      // 0: right equals left
    };
    for (const auto& c : { Case { 44100.0, 1.0f, 883 }, Case { 48000.0, 1.0f, 961 }, Case { 44100.0, 0.0f, 0 } })
    {
        Conv conv;
        conv.prepare (c.rate);
        conv.mix = 0.0f;
        conv.width = c.width;
        juce::Random random (2);
        std::vector<float> left, right;
        StereoBuffer io (32);
        for (int block = 0; block < 64; ++block)
        {
            for (int i = 0; i < 32; ++i)
                io.left.data[i] = io.right.data[i] = random.nextFloat() - 0.5f;
            const std::vector<float> in (io.left.data, io.left.data + 32);
            {
                test::RealtimeGuard guard;
                conv.process (io, io, 32);
            }
            left.insert (left.end(), io.left.data, io.left.data + 32);
            right.insert (right.end(), io.right.data, io.right.data + 32);
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ (io.left.data[i], in[(size_t) i]);
        }
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ (right[i], i >= (size_t) c.delay ? left[i - (size_t) c.delay] : 0.0f) << c.rate << " at " << i;
    }
}

// The impulse response is read at construction and built on JUCE's loader thread; the audio thread
// takes it over when it is ready, never waiting or allocating, and then smears an impulse over
// nearly a second.
TEST (Conv, LoaderThreadHandsTheResponseOverWithoutWaiting)
{
    Conv conv;
    conv.prepare (44100.0);
    conv.mix = 1.0f;
    conv.width = 0.0f;
    StereoBuffer io (32);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (conv.convolution.getCurrentIRSize() != 41531 && std::chrono::steady_clock::now() < deadline)
    {
        {
            test::RealtimeGuard guard;
            conv.process (io, io, 32);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    ASSERT_EQ (conv.convolution.getCurrentIRSize(), 41531);
    // Past the cross-fade to the new response.
    for (int block = 0; block < 200; ++block)
        conv.process (io, io, 32);
    conv.reset();

    std::vector<float> y;
    y.reserve (44100);
    {
        test::RealtimeGuard guard;
        for (int block = 0; block < 44100 / 32; ++block)
        {
            std::fill (io.left.data, io.left.data + 32, 0.0f);
            io.left.data[0] = block == 0 ? 1.0f : 0.0f;
            conv.process (io, io, 32);
            y.insert (y.end(), io.left.data, io.left.data + 32);
        }
    }
    const auto energy = [&y] (size_t from, size_t to)
    {
        double e = 0.0;
        for (size_t i = from; i < to; ++i)
            e += (double) y[i] * y[i];
        return e;
    };
    // The response starts after the engine's latency, spreads evenly over the burst, and ends.
    EXPECT_EQ (energy (0, 500), 0.0);
    EXPECT_GT (energy (5000, 10000), 0.0);
    EXPECT_NEAR (energy (5000, 15000) / energy (25000, 35000), 1.0, 0.3);
    EXPECT_LT (energy (42600, 44000), 1e-9 * energy (5000, 15000));
}
}
