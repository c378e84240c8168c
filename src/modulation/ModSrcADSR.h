#pragma once

#include "dsp/AnalogADSR.h"
#include "params/IModSrc.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vexa
{
class PluginParam;

// The seven envelope parameters of one envelope source, read per voice.
struct AdsrParams
{
    std::shared_ptr<PluginParam> attack, decay, sustain, release, ratio_a, ratio_dr, amount;

    // The ids prefix + "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt", looked up through
    // the synthesiser's registry.
    static AdsrParams find (const Synth* synth, const std::function<juce::String (const juce::String&)>& id_of);
    // The amount modulated for the voice (null: global); 0 without the parameter.
    float amount_for (const Voice* voice) const noexcept;
    // update() of the envelope with the values modulated for the voice.
    void apply (AnalogADSR& env, const Voice* voice, int n) const noexcept;
    void reset_to_defaults();
};

// An envelope slot: one AnalogADSR per voice, used only as a modulation source (unipolar,
// 0..1 times its amount). Type "ADSR"; its parameters are "z01_ADSR_<nn>_<suffix>".
// Threads: events, renders and values on the audio thread; values are atomics read by the
// editor; construction and init_new on the message thread.
class ModSrcADSR : public IModSrc
{
public:
    ModSrcADSR (juce::ValueTree tree, juce::String uuid, const Synth* synth);

    void note_started (Voice* voice) override;
    void gate_on (Voice* voice) override;
    void note_released (Voice* voice) override;
    void voice_ended (Voice* voice) override;
    void voice_pre_render (Voice* voice, int n) override;
    void voice_post_render (Voice* voice, int n) override;
    void prepare (double sample_rate) override;
    // A null voice gives the global value.
    float get_value (Voice* voice) override;
    float get_global_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() override { return "ADSR"; }
    void init_new() override;

    juce::Array<std::shared_ptr<AnalogADSR>> envelopes;
    std::vector<std::atomic<float>> values;
    AdsrParams params;

private:
    AnalogADSR* _env (const Voice* voice) const noexcept;
    void _publish (const Voice* voice) noexcept;
};

// The main envelope: drives every voice's amplitude envelope (parameters before each render
// block, start, release, end) and offers its level times the amount as a source. Exactly one
// lives in the strip. Type "MAIN_ADSR"; parameters "z00_main_adsr_<suffix>".
// Threads: as ModSrcADSR.
class ModSrcMainADSR : public IModSrc
{
public:
    ModSrcMainADSR (juce::ValueTree tree, juce::String uuid, const Synth* synth);

    void note_started (Voice* voice) override;
    void note_released (Voice* voice) override;
    void voice_ended (Voice* voice) override;
    void voice_pre_render (Voice* voice, int n) override;
    void voice_post_render (Voice* voice, int n) override;
    // A null voice gives the global value.
    float get_value (Voice* voice) override;
    float get_global_value() override;
    bool is_bipolar() override { return false; }
    juce::String get_type_name() override { return "MAIN_ADSR"; }

    std::vector<std::atomic<float>> values;
    AdsrParams params;

private:
    void _publish (const Voice* voice) noexcept;
};
}
