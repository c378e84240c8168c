#pragma once

#include "dsp/ParamSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace vexa
{
// One channel of the smart EQ: five amounts, each cross-fading the signal with a fixed corrective
// filter stage (rumble, mud, warmth, presence, air), the stages in that order. At amount 0 a stage
// passes its input exactly.
// Threads: made and prepared on the message thread; the rest on the audio thread.
class MagicEq
{
public:
    static constexpr int amount_count = 5;
    // Rumble (two high-passes), mud (two peaks), warmth, presence, air.
    static constexpr int filter_count = 7;

    MagicEq();

    // Each amount 0..1 glides there over 0.02 s; the first after a reset is taken at once.
    void set_amounts (float rumble, float mud, float warmth, float presence, float air) noexcept;
    void prepare (double rate) noexcept;
    // Clears every filter; the next amounts jump and the coefficients are computed anew.
    void reset() noexcept;
    // In place; passes the block unchanged until prepared.
    void process (float* x, int n) noexcept;

    // -1: the stage's coefficients are not computed yet.
    std::array<float, amount_count> cached_amounts;
    double sample_rate = -1.0;
    std::array<juce::SingleThreadedIIRFilter, filter_count> filters;
    std::array<ParamSmoother, amount_count> amounts;

private:
    void _compute_stage (int stage) noexcept;
};
}
