#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// A second-order Butterworth high-pass on JUCE's IIR filter; passes nothing through its
// coefficients until prepared. Threads: prepare on its owner's preparation; filtering on the
// audio thread.
struct ButterworthHighpass
{
    explicit ButterworthHighpass (float cutoff = 10.0f) noexcept : cutoff_hz (cutoff) {}

    juce::IIRFilter filter;
    double sample_rate = -1.0;
    float cutoff_hz;
};
}
