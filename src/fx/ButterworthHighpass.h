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

    // Coefficients for the cut-off at this rate, states cleared.
    void prepare (double rate) noexcept;
    void process (float* samples, int n) noexcept { filter.processSamples (samples, n); }
    void reset() noexcept { filter.reset(); }

    juce::SingleThreadedIIRFilter filter;
    double sample_rate = -1.0;
    float cutoff_hz;
};
}
