#pragma once

#include "dsp/FloatBuffer.h"
#include "dsp/RingBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace vexa
{
// The smear of the shimmer loop: the left input convolved with a short white-noise burst, plus a
// copy delayed by 20 ms that widens it into the right channel.
// Threads: made on the message thread, which hands the impulse response to JUCE's background
// loader; the audio thread picks up the finished engine without waiting (JUCE's try-lock hand-over)
// and until then convolves with what it has. Prepare allocates; process and reset do not.
class Conv
{
public:
    Conv();

    void prepare (double rate);
    void reset() noexcept;
    // in and out may be the same buffer.
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept;
    // Requests the embedded impulse response again, as the constructor does.
    void load_impulse();

    float mix = 0.5f;
    float width = 0.0f;
    std::int32_t delay_ms = 20;
    double sample_rate = -1.0;
    RingBuffer ring;
    float delay_samples = 0.0f;
    float delay_frac = 0.0f;
    std::int32_t delay_int = 0;
    juce::dsp::Convolution convolution { juce::dsp::Convolution::Latency { 512 } };
    FloatBuffer scratch { 32 };
};
}
