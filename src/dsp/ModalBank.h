#pragma once

#include "dsp/Biquad.h"
#include "dsp/ParamSmoother.h"

#include <juce_core/juce_core.h>

namespace vexa
{
// One mode of a modal bank: a two-pole band-pass with numerator b0 (1 - z^-2) whose output is
// hard-limited, so a mode cannot run away at high Q.
struct ModeFilter
{
    // K = tan (pi f / rate), k = K / q.
    void set_bandpass (float f, float q) noexcept;
    float process_sample (float x) noexcept
    {
        const float y = juce::jlimit (-1.0f, 1.0f, b0 * x + s1);
        s1 = s2 - a1 * y;
        s2 = -b0 * x - a2 * y;
        return y;
    }
    void reset() noexcept { s1 = s2 = 0.0f; }

    float b0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float sample_rate = -1.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
};

// The resonator's fingerprint for one channel: parallel modes at ratios of a fundamental, each
// with its output weight, summed, high-passed at 10 Hz and soft-clipped.
// Threads: built on the message thread and handed to the audio thread whole (SpinLockedSharedPtr);
// prepare, reset, set_params and process run on the audio thread of the resonator that holds it.
class ModalBank
{
public:
    static constexpr int default_mode_count = 16;
    static constexpr int format_tag = 2678132;
    // Stored banks outside this range are not trusted: fewer modes than the fade-in needs, or
    // more than the processing can afford per sample.
    static constexpr int min_modes = 2;
    static constexpr int max_modes = 64;

    // The 16 harmonic overtones, weights 0.97^k, named "OVERTONES".
    ModalBank();
    // Takes the two arrays over (they are left empty): one mode per ratio. A weight list of
    // another length is cut or filled with silent weights, so every mode has exactly one.
    ModalBank (juce::Array<float>& mode_ratios, juce::Array<float>& mode_gains, juce::String bank_name);

    // Nothing when the rate is unchanged; else designs every mode and the high-pass for it.
    void prepare (double rate) noexcept;
    void reset() noexcept;
    // reso in 0..1, inharm in Hz, fraction: share of the modes that sound.
    void set_params (float fundamental_hz, float reso, float inharm_hz, float fraction) noexcept;
    // In place.
    void process (float* x, int n) noexcept;
    void update_coefficients() noexcept;

    // [2678132, N, name, ratio, gain, ratio, gain, ...]
    juce::var to_var() const;
    // The default bank for anything malformed, including a mode count outside 2..64 and a ratio
    // or weight that is not a finite float.
    static std::shared_ptr<ModalBank> from_var (const juce::var& v);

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
