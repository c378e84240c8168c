/*
 * Convolves the left input with an embedded impulse response and mixes it with the dry left
 * signal. The right channel is either that same signal or, when width is above 0, an equal-power
 * blend of it with a fractionally delayed copy kept in a ring. The constructor loads the response;
 * prepare sizes the delay, the ring and the convolution, then resets.
 */
#include "fx/Conv.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vexa
{
Conv::Conv()
{
    load_impulse();
}

void Conv::load_impulse()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
        std::make_unique<juce::MemoryInputStream> (BinaryData::wn_short_wav, (size_t) BinaryData::wn_short_wavSize, false)));
    juce::AudioBuffer<float> response;
    double response_rate = 44100.0;
    if (reader != nullptr && reader->lengthInSamples > 0)
    {
        response.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&response, 0, (int) reader->lengthInSamples, 0, true, true);
        response_rate = reader->sampleRate;
    }
    else
    {
        // JUCE would turn an empty response into a unit impulse that passes the loop unsmeared;
        // one silent sample keeps the convolved part silent as intended.
        response.setSize (1, 1);
        response.clear();
    }
    convolution.loadImpulseResponse (std::move (response), response_rate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
}

void Conv::prepare (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    // 20 ms at 48000 Hz gives 960 samples: delay_int 960, delay_frac 0.
    const auto samples = (float) std::abs (delay_ms * rate * 0.001);
    if (samples != delay_samples)
    {
        delay_samples = samples;
        delay_int = (std::int32_t) samples;
        delay_frac = samples - (float) delay_int;
    }
    ring.set_size ((int) (delay_ms * rate * 0.001 + 32));
    // The convolution is prepared for one channel and at most 32 samples per call, the size of
    // scratch, so n must not exceed 32.
    convolution.prepare ({ rate, 32, 1 });
    reset();
}

void Conv::reset() noexcept
{
    ring.clear();
    convolution.reset();
}

void Conv::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    // The convolution works in place on scratch, so the input, which may also be the output, stays
    // unchanged.
    scratch.copy_from_raw (in.left.data, n);
    // Before prepare, scratch still holds the plain left input, which then takes the wet weight as
    // well.
    if (sample_rate > 0.0)
    {
        juce::dsp::AudioBlock<float> block (&scratch.channels, 1, (size_t) n);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    const float m = juce::jlimit (0.0f, 1.0f, mix);
    const float c = juce::jlimit (0.0f, 1.0f, width);
    const float g1 = std::sqrt (c);
    const float g2 = std::sqrt (1.0f - c);
    float* data = ring.data.getRawDataPointer();
    for (int i = 0; i < n; ++i)
    {
        const float l = 6.0f * m * scratch.data[i] + (1.0f - m) * in.left.data[i];
        out.left.data[i] = l;
        // With width at or below 0 the ring is neither written nor advanced.
        if (width > 0.0f)
        {
            // r1 is the sample written delay_int + 1 steps ago and r2 is one older, interpolated
            // by delay_frac; since g1² + g2² = 1, width 0.5 gives both gains about 0.707.
            const float r1 = data[(ring.write - delay_int - 1) & ring.mask];
            const float r2 = data[(ring.write - delay_int - 2) & ring.mask];
            out.right.data[i] = (r1 + (r2 - r1) * delay_frac) * g1 + l * g2;
            data[ring.write] = l;
            ring.write = (ring.write + 1) & ring.mask;
        }
        else
            out.right.data[i] = l;
    }
}
}
