#pragma once

#include "core/FloatMemo.h"
#include "dsp/FloatBuffer.h"
#include "dsp/OversamplingSlot.h"
#include "dsp/ParamSmoother.h"
#include "sources/OscCore.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{
class BlockChain;
class ParamRegistry;
class PluginParam;
class Voice;
class VoiceBlock;
class Wt4Sample;

// One voice's oscillator section: turns the voice's pitch into the oscillator frequency (the
// chain's transpose block, the section's octave, octave folding below 40 % of the rate, the
// source's own tuning), runs the sound engine at the oversampled rate of the quality setting,
// brings it back to the base rate, applies the section's gain and pan and runs the voice's
// oscillator chain over it. Its output stays in `out` for the voice to read.
// Threads: construction, set_osc_chain, prepare, set_reference_pitch and get_position on the
// message thread; set_pitch, start_note, render and set_cpu_mode on the audio thread through the
// voice (no allocation, no lock).
class TheOsc
{
public:
    // Parameter ids start with the prefix ("osc1_"); the source tuning ids carry the prefix's
    // oscillator digit. Every per-voice value is read for `voice`.
    TheOsc (const juce::String& prefix, Voice* voice, ParamRegistry& registry);
    ~TheOsc();

    TheOsc (const TheOsc&) = delete;
    TheOsc& operator= (const TheOsc&) = delete;

    // Stores the chain, prepares it when the rate is known and finds its "TransposeBlock".
    void set_osc_chain (std::shared_ptr<BlockChain> chain);
    std::shared_ptr<BlockChain> get_osc_chain() const { return osc_chain; }

    void prepare (double sr);
    // Oversampling exponent 0..4; a change re-prepares the core when the rate is known. The chain
    // keeps its rate, so nothing allocates.
    void set_cpu_mode (int mode) noexcept;
    int get_cpu_mode() const noexcept { return cpu_mode; }

    // The voice's pitch in semitones (key numbers), bends and glide included.
    void set_pitch (float semitones) noexcept;
    // After set_pitch: the core and the chain start at the folded frequency.
    void start_note (std::shared_ptr<Wt4Sample> sample) noexcept;
    // n <= 32 samples into `out`.
    void render (int n) noexcept;

    void set_reference_pitch (float hz) noexcept { ref_pitch = hz; }
    float get_reference_pitch() const noexcept { return ref_pitch; }
    // The per-voice value of the core's position parameter.
    float get_position() const noexcept;

    bool is_active() const noexcept;
    bool is_chain_on() const noexcept;
    bool is_sounding() const noexcept { return is_active() || is_chain_on(); }

    float get_pitch() const noexcept { return pitch; }
    float get_frequency() const noexcept { return frequency; }
    float get_ratio() const noexcept { return ratio; }

    Voice* voice;
    std::shared_ptr<PluginParam> oct;
    std::shared_ptr<PluginParam> active;
    std::shared_ptr<PluginParam> chain_on;
    std::shared_ptr<PluginParam> chain_mix;
    std::shared_ptr<PluginParam> trans;
    std::shared_ptr<PluginParam> tune;
    std::shared_ptr<PluginParam> trans_oct;
    std::shared_ptr<PluginParam> fixed_pitch;
    std::shared_ptr<PluginParam> is_trans_q;
    std::shared_ptr<PluginParam> is_fixed;
    std::shared_ptr<PluginParam> gain;
    std::shared_ptr<PluginParam> pan;
    std::shared_ptr<PluginParam> coarse;
    std::shared_ptr<PluginParam> fine;
    std::shared_ptr<PluginParam> iris_oct;
    ParamSmoother gain_ramp { 0.02f };
    ParamSmoother pan_ramp { 0.02f };
    float pitch = -1.0f;
    float frequency = -1.0f;
    float ratio = 1.0f;
    float ref_pitch = -1.0f;
    double sample_rate = -1.0;
    std::shared_ptr<StereoBuffer> out;
    OscCore core;
    std::shared_ptr<BlockChain> osc_chain;
    std::shared_ptr<VoiceBlock> transpose_block;
    int cpu_mode = 0;
    OversamplerSet os_left;
    OversamplerSet os_right;
    float* up_left = nullptr;
    float* up_right = nullptr;
    juce::String prefix;

private:
    // Per-voice value of a parameter; 0 for a missing one.
    float _value (const std::shared_ptr<PluginParam>& param) const noexcept;
    // Normalised value above 0.5; false for a missing one.
    bool _switch (const std::shared_ptr<PluginParam>& param) const noexcept;
    // Everything of prepare but the chain: rates of both banks, the slot of cpu_mode, the core
    // at the slot's rate, the slots' oversampled blocks, the ramps. Allocation-free.
    void _prepare_own (double sr) noexcept;
    // The section gain in dB as a factor; silence at -100 dB or below.
    float _gain_target() noexcept;

    // set_pitch's two powers and the gain's (audio thread).
    PowerOfTwoMemo _pitch_power, _ratio_power;
    PowerMemo<10> _gain_power;
};
}
