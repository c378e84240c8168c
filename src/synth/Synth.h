#pragma once

#include "dsp/FloatBuffer.h"
#include "synth/ExpressionTracker.h"
#include "synth/MonoNoteStack.h"
#include "synth/MpeNoteTracker.h"
#include "synth/SynthModulation.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>

namespace vexa
{
class PluginParam;
class Voice;
struct Playhead;
struct TheSetup;

// The engine's MPE synthesiser: JUCE's MPE synthesiser rendering its voices together with the
// global modulation sources, keeping per-channel MIDI state for the voices (pitch bend, tracked
// pressure and timbre) and the mono book, and offering the hooks through which the product's
// synthesiser adds its buses, effects, voice limit and mono rules.
// Threads: render and everything it calls on the audio thread (JUCE holds its note-state lock
// for a block and its voice lock around voice changes and the voice loop; no other lock);
// construction, add_voice and prepare on the message thread.
class Synth : public juce::MPESynthesiser
{
public:
    static constexpr int channel_entries = 17;

    // The provider is not owned: the model owns it and outlives the synthesiser.
    explicit Synth (int voice_count = 24, IModSrcProvider* provider = nullptr,
                    std::shared_ptr<IParamRegistry> registry = {});
    ~Synth() override;

    // Takes ownership; the voice's index is its position in `voices`.
    void add_voice (Voice* voice);
    // Nothing when the rate is unchanged.
    void prepare (double rate);
    // One block of at most 32 samples into the output, whose content is replaced.
    void render (StereoBuffer& output, juce::MidiBuffer& midi, int n) noexcept;

    void set_reference_pitch (float hz);
    // 0 for the master channel, whose bend goes to the global sources instead.
    float get_channel_bend (int channel) const noexcept;
    std::shared_ptr<PluginParam> get_param (const juce::String& id) const;
    void count_voice_on() noexcept { active_voices.fetch_add (1); }
    void count_voice_off() noexcept { active_voices.fetch_sub (1); }
    // Message thread: the smallest number no live source of the type has.
    int get_mod_src_index (const juce::String& type_name) const;

    void handleMidiEvent (const juce::MidiMessage& message) override;
    void handleController (int channel, int controller, int value) override;

    // Hooks, all empty here.
    virtual void on_voice_added (Voice*) {}
    virtual void on_prepare (double /*rate*/) {}
    virtual void pre_render (StereoBuffer& /*output*/, juce::MidiBuffer& /*midi*/, int /*n*/) noexcept {}
    virtual void clear_buses (StereoBuffer& /*view*/, int /*n*/) noexcept {}
    virtual void process_fx (StereoBuffer& /*view*/, int /*n*/) noexcept {}
    virtual void post_render (StereoBuffer& /*output*/, juce::MidiBuffer& /*midi*/, int /*n*/) noexcept {}
    virtual void reset_all() {}
    virtual void push_reference_pitch() {}
    virtual bool is_arp_running() const noexcept { return false; }
    virtual bool too_many_voices() const noexcept { return false; }
    virtual Voice* choose_voice_to_kill (Voice* /*exclude*/) noexcept { return nullptr; }
    // Every active voice into the buffer at start, under the voice lock; one after another here.
    virtual void render_voices (juce::AudioBuffer<float>& buffer, int start, int n) noexcept;

    int voice_count;
    double sample_rate = -1.0;
    // Not owning: JUCE's list owns the voices.
    juce::Array<Voice*> voices;
    IModSrcProvider* mod_src_provider = nullptr;
    std::atomic<int> active_voices { 0 };
    std::shared_ptr<IParamRegistry> param_registry;
    juce::Array<float> channel_bend;
    MonoNoteStack book;
    float reference_pitch = 440.0f;
    ExpressionTracker expression;
    bool track_expression = true;
    // Plays the part of JUCE's instrument for the incoming MIDI, without allocating; the base's
    // instrument keeps the settings the synthesiser was given but sees no events.
    MpeNoteTracker note_tracker { *this };
    // Set by the owning model before it builds the sources, which take them from here: the
    // player's setup, the chains "exp1".."exp3" (expression sources) and "cfo1".."cfo3" (LFOs),
    // the host's play head (tempo-synced LFOs) and the undo manager of curve edits (keytrack).
    // Any of them may stay empty.
    std::shared_ptr<TheSetup> setup;
    std::array<std::shared_ptr<IModChain>, 3> exp_chains;
    std::array<std::shared_ptr<IModChain>, 3> lfo_chains;
    std::shared_ptr<Playhead> playhead;
    juce::UndoManager* undo_manager = nullptr;

protected:
    using juce::MPESynthesiser::renderNextSubBlock;
    void renderNextSubBlock (juce::AudioBuffer<float>& buffer, int start, int n) override;
};
}
