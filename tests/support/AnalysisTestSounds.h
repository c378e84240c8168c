#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace vexa::test
{
// A band-limited sawtooth (partial k at 1/k), 0.5 peak-ish.
inline std::vector<float> saw_wave (double hz, double rate, double seconds)
{
    std::vector<float> y ((size_t) (rate * seconds));
    for (int k = 1; k * hz < rate / 2; ++k)
        for (size_t i = 0; i < y.size(); ++i)
            y[i] += (float) (0.5 / k * std::sin (2.0 * M_PI * k * hz * (double) i / rate));
    return y;
}

// A vowel-like tone: harmonics of `hz` shaped by three formants (700, 1200 and 2600 Hz) over a
// weak 1/k floor.
inline std::vector<float> vowel_tone (double hz, double rate, double seconds)
{
    std::vector<float> y ((size_t) (rate * seconds));
    for (int k = 1; k * hz < rate / 2; ++k)
    {
        double a = 0.02 / k;
        for (double f : { 700.0, 1200.0, 2600.0 })
            a += 0.3 / (1.0 + std::pow ((k * hz - f) / 120.0, 2.0));
        for (size_t i = 0; i < y.size(); ++i)
            y[i] += (float) (a * std::sin (2.0 * M_PI * k * hz * (double) i / rate));
    }
    return y;
}

// A struck bell: hum, prime (the strongest), tierce, quint, nominal and two upper partials, each
// decaying at its own rate.
inline std::vector<float> bell_sound (double prime_hz, double rate, double seconds)
{
    struct Partial { double ratio, level, decay_s; };
    const Partial partials[] = { { 0.5, 0.4, 1.5 }, { 1.0, 1.0, 1.5 }, { 1.19, 0.5, 0.8 }, { 1.5, 0.35, 0.6 },
                                 { 2.0, 0.6, 0.5 }, { 2.51, 0.25, 0.3 }, { 3.2, 0.2, 0.2 } };
    std::vector<float> y ((size_t) (rate * seconds));
    for (const auto& p : partials)
        for (size_t i = 0; i < y.size(); ++i)
        {
            const double t = (double) i / rate;
            y[i] += (float) (0.3 * p.level * std::exp (-t / p.decay_s) * std::sin (2.0 * M_PI * p.ratio * prime_hz * t));
        }
    return y;
}

// Writes 24-bit WAV channels of equal length; true on success.
inline bool write_wav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const int n = channels.empty() ? 0 : (int) channels[0].size();
    juce::AudioBuffer<float> buffer ((int) channels.size(), n);
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom ((int) c, 0, channels[c].data(), n);
    return writer->writeFromAudioSampleBuffer (buffer, 0, n);
}
}
