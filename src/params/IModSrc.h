#pragma once

#include "core/TextHelpers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

namespace vexa
{
class Synth;
class Voice;

// A modulation source: turns note, controller and timing events into one value per voice and
// one global value (a null voice means the global value). Unipolar sources report 0..1,
// bipolar ones -0.5..0.5.
// Audio thread: the event, render and controller operations and get_value. Message thread:
// construction, set_sample_counter, on_created, get_own_param_ids, get_type_name, init_new,
// init_number_from_tree, get_display_name. Both: get_global_value, get_global_value_2, is_bipolar.
// uuid and number are written only while the source is being built.
class IModSrc
{
public:
    IModSrc (juce::String uuid, const Synth* synth);
    virtual ~IModSrc();

    IModSrc (const IModSrc&) = delete;
    IModSrc& operator= (const IModSrc&) = delete;

    virtual bool query_flag() { return false; }
    virtual void set_sample_counter (const std::atomic<std::int64_t>* counter) { sample_counter = counter; }
    virtual void on_created() {}
    virtual void clear_chain() {}
    // The ids of the source's own parameters; their modulations go when the source goes.
    virtual juce::StringArray get_own_param_ids() { return {}; }

    virtual void note_started (Voice*) {}
    // Mono mode: the envelope of the owning voice is triggered again.
    virtual void gate_on (Voice*) {}
    virtual void note_released (Voice*) {}
    virtual void voice_ended (Voice*) {}
    virtual void pressure_changed (Voice*) {}
    virtual void pitch_bend_changed (Voice*) {}
    virtual void timbre_changed (Voice*) {}
    virtual void key_state_changed (Voice*) {}
    virtual void voice_pre_render (Voice*, int /*num_samples*/) {}
    virtual void voice_post_render (Voice*, int /*num_samples*/) {}
    virtual void global_pre_render (int /*num_samples*/) {}
    virtual void global_post_render (int /*num_samples*/) {}
    virtual void prepare (double /*sample_rate*/) {}
    virtual void controller (int /*channel*/, int /*number*/, int /*value*/) {}
    // Pitch wheel of MIDI channel 1, -1..1.
    virtual void master_pitch_bend (float /*bend*/) {}

    // The defaults are a slow sine of the running time at 44100 samples per second.
    virtual float get_value (Voice* voice);
    virtual float get_global_value();
    // Summed apart from the global value by the modulation offsets.
    virtual float get_global_value_2() { return get_global_value(); }
    virtual bool is_bipolar() { return true; }
    // The registered type key of the source ("ADSR", "CFO", ...).
    virtual juce::String get_type_name() = 0;
    // Once, after the user added the source in the editor.
    virtual void init_new() {}

    // A stored tree keeps its "MOD_SRC_INDEX"; a tree without one gets the smallest number no
    // live source of the type has, written into the tree without undo.
    void init_number_from_tree (juce::ValueTree tree);
    // "LFO 3", "ADSR 1", "MAIN ADSR", "VELOCITY".
    juce::String get_display_name();
    juce::String make_param_id (const juce::String& suffix);
    // The largest value of the active voices (0 when none is active, never below 0).
    float max_over_active_voices (const juce::Array<float>& values) const noexcept;

    juce::String uuid;
    const Synth* synth;
    const std::atomic<std::int64_t>* sample_counter = nullptr;
    int number = -1;

private:
    float _default_value() const noexcept;
};
}
