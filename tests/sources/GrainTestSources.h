#pragma once

#include "sources/Grain4Src.h"

#include <cmath>
#include <functional>
#include <memory>

namespace vexa::test
{
// A grain source whose four layers hold the same signal, marked every `period` samples, over an
// empty set's spectra (so every filtered variant beyond the first is silent).
inline std::shared_ptr<Grain4Src> grain_source (const std::vector<float>& signal, double rate, double pitch, int period)
{
    Grain4Set g;
    g.layers.assign (4, signal);
    g.sample_rate = rate;
    g.pitch = pitch;
    g.duration = (double) signal.size() / rate;
    g.name = "tone";
    for (int m = 0; m < (int) signal.size(); m += period)
        g.cycle_marks.push_back (m);
    NMFSet set (true);
    return std::make_shared<Grain4Src> (g.to_var(), set);
}

// `seconds` of a sine of period `period` samples at 44100 Hz; from `silent_from` (0..1 of the length)
// on the signal is silent.
inline std::vector<float> tone (double seconds, int period, double silent_from = 2.0)
{
    std::vector<float> x ((size_t) (seconds * 44100.0));
    for (size_t i = 0; i < x.size(); ++i)
        if ((double) i < silent_from * (double) x.size())
            x[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) i / period);
    return x;
}
}
