#pragma once

#include "dsp/ParamSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vexa
{
// One channel of the smart EQ: five amounts, each cross-fading the signal with a fixed corrective
// filter stage (rumble, mud, warmth, presence, air). The filtering comes with the EQ's DSP.
// Threads: made and prepared on the message thread; the rest on the audio thread.
class MagicEq
{
public:
    static constexpr int amount_count = 5;
    // Rumble (two high-passes), mud (two peaks), warmth, presence, air.
    static constexpr int filter_count = 7;

    MagicEq();

    // -1: the stage's coefficients are not computed yet.
    std::array<float, amount_count> cached_amounts;
    double sample_rate = -1.0;
    std::array<juce::IIRFilter, filter_count> filters;
    std::array<ParamSmoother, amount_count> amounts;
};
}
