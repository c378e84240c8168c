#pragma once

#include "dsp/Biquad.h"
#include "dsp/ParamSmoother.h"

#include <juce_core/juce_core.h>

namespace vexa
{
// One mode of a modal bank: a two-pole band-pass with numerator b0 (1 - z^-2).
struct ModeFilter
{
    float b0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float sample_rate = -1.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
};

// The resonator's fingerprint for one channel: parallel modes at ratios of a fundamental, each
// with its output weight. Its filtering comes with the resonator's DSP.
// Threads: built on the message thread and handed to the audio thread whole (SpinLockedSharedPtr).
class ModalBank
{
public:
    static constexpr int default_mode_count = 16;

    // The 16 harmonic overtones, weights 0.97^k, named "OVERTONES".
    ModalBank();
    // Takes the two arrays over (they are left empty): one mode per ratio. A weight list of
    // another length is cut or filled with silent weights, so every mode has exactly one.
    ModalBank (juce::Array<float>& mode_ratios, juce::Array<float>& mode_gains, juce::String bank_name);

    double sample_rate = -1.0;
    float nyquist_limit = 0.0f;
    // The resonance value + 0.1, set while processing.
    float resonance = 0.0f;
    // Hz.
    float inharmonicity = 0.0f;
    // Share of the modes that sound; the resonator always uses them all.
    float mode_fraction = 1.0f;
    float fundamental = 440.0f;
    float gain_sum = 0.0f;
    juce::Array<ModeFilter> modes;
    juce::Array<float> ratios;
    juce::Array<float> gains;
    // 10 Hz high-pass on the bank's sum.
    Biquad out_hp;
    juce::String name;
    ParamSmoother out_gain;
    ParamSmoother active_modes;

private:
    void _build_modes();
};
}
