#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{
class IModSrc;
class ModSrcValues;
class PluginParam;
class Voice;

// The modulation sources as the synthesiser and its voices drive them. The mod-source provider,
// which lives above the synthesiser (its sources read the voices), implements it.
// Audio thread, except next_free_number (message thread) and prepare (the preparing thread).
class IModSrcProvider
{
public:
    virtual ~IModSrcProvider() = default;

    virtual int next_free_number (const juce::String& type_name) const = 0;
    virtual void prepare (double sample_rate) noexcept = 0;

    virtual void note_started (Voice* voice) noexcept = 0;
    virtual void gate_on (Voice* voice) noexcept = 0;
    virtual void note_released (Voice* voice) noexcept = 0;
    virtual void voice_ended (Voice* voice) noexcept = 0;
    virtual void pressure_changed (Voice* voice) noexcept = 0;
    virtual void pitch_bend_changed (Voice* voice) noexcept = 0;
    virtual void timbre_changed (Voice* voice) noexcept = 0;
    virtual void key_state_changed (Voice* voice) noexcept = 0;
    virtual void start_voice (Voice* voice, int num_samples) noexcept = 0;
    virtual void process_voice (Voice* voice, int num_samples) noexcept = 0;
    virtual void global_pre_render (int num_samples) noexcept = 0;
    virtual void global_post_render (int num_samples) noexcept = 0;
    virtual void controller (int channel, int number, int value) noexcept = 0;
    virtual void master_pitch_bend (float bend) noexcept = 0;
};

// The run-time parameters as the synthesiser and its voices use them: lookups at construction,
// and the modulation offsets advanced with every block. The parameter registry implements it.
class IParamRegistry
{
public:
    virtual ~IParamRegistry() = default;

    // Empty for an unknown id. Message thread.
    virtual std::shared_ptr<PluginParam> get_param (const juce::String& id) const = 0;
    // Audio thread.
    virtual void advance_modulation (int num_samples) noexcept = 0;
    virtual void advance_voice_modulation (Voice* voice, int num_samples) noexcept = 0;
    virtual void update_voice_modulation (Voice* voice) noexcept = 0;
};

// A source's modulation chain as the source's value store drives it: the blocks' per-block and
// note hooks and the pass that shapes a value. The block chain, which lives above the sources,
// implements it. Message thread: prepare, set_mod_flag, remove_all_blocks, attach_mod_source.
// Audio thread: the rest.
class IModChain
{
public:
    virtual ~IModChain() = default;

    virtual void prepare (double sample_rate) = 0;
    // Whether the driving source is bipolar, for every block of the chain.
    virtual void set_mod_flag (bool bipolar) noexcept = 0;
    // Empties the chain's strip.
    virtual void remove_all_blocks() = 0;
    // Every block of the chain meets the source that drives it (the LFO's phase offset needs it).
    virtual void attach_mod_source (IModSrc* source) = 0;

    virtual void mod_pre (Voice* voice, int n) noexcept = 0;
    virtual void mod_post (Voice* voice, int n) noexcept = 0;
    // Through the switched-on blocks, in chain order.
    virtual float transform_mod_value (Voice* voice, float value) noexcept = 0;
    virtual void mod_note_start (Voice* voice) noexcept = 0;
    virtual void mod_note_stop (Voice* voice) noexcept = 0;

    // The value store of the source that drives the chain; not owning, null for other chains.
    ModSrcValues* mod_values = nullptr;
};

// The note-release delivery of a voice's note stop; the provider is found through the voice's
// synthesiser, so the voice must not be null. Audio thread.
void broadcast_note_released (Voice* voice) noexcept;
}
