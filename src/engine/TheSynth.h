#pragma once

#include "core/Signal.h"
#include "core/SpinLockedSharedPtr.h"
#include "dsp/FloatBuffer.h"
#include "dsp/ParamSmoother.h"
#include "synth/Synth.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vexa
{
class BlockChain;
class Model;
class NMFSet;
class PluginParam;
class TheVoice;
class VoiceBlock;
class Wt4Sample;

// The product's synthesiser: owns the dry and FX buses the voices mix into, runs the FX chain on
// the FX bus and crossfades both buses into the output by the smoothed FX mix, applies the mono
// and glide parameters to the book, keeps at most `polyphony_limit` voices sounding by fading out
// the least important one, finds the MIDI chain's arpeggiator, hands reference pitch and
// oscillator quality to the voices and holds the oscillator sources they play.
// Threads: construction, chain creation and wiring, prepare, set_sample, set_cpu_mode,
// reset_all and the getters on the message thread; render and the hooks it calls on the audio
// thread (no allocation, no lock besides JUCE's own).
class TheSynth : public Synth, public Receiver
{
public:
    static constexpr int max_voices = 24;
    // The poly parameter can lower the limit below this, never raise it.
    static constexpr int max_sounding_voices = 8;

    // Voice count, mod-source provider and registry are the model's; the voices are added after.
    explicit TheSynth (Model& model);
    ~TheSynth() override;

    // Makes one chain for a voice; the chain definitions live with the blocks, above the engine.
    using ChainMaker = std::function<std::shared_ptr<BlockChain> (Voice*)>;
    // One chain per voice, in voice order. Once, after the voices were added.
    void create_osc_chains (const ChainMaker& make_chain);
    void create_fil_chains (const ChainMaker& make_chain);
    // The model's global chains, before the first prepare. Either may stay empty.
    void set_midi_chain (std::shared_ptr<BlockChain> chain) { midi_chain = std::move (chain); }
    void set_fx_chain (std::shared_ptr<BlockChain> chain) { fx_chain = std::move (chain); }

    // The first voice's chains, which the editor's strips show.
    std::shared_ptr<BlockChain> get_osc_chain() const;
    std::shared_ptr<BlockChain> get_fil_chain() const;
    // Per voice: -1 when not playing, else its oscillator position (0..1).
    juce::Array<float> get_voice_positions() const;
    // Seconds of oscillator 1's sample, or of oscillator 2's for any other number; 1.0 with a log
    // line when none is published.
    double get_sample_length (int osc) const;
    // Builds the sample (a null set plays as the empty set) and publishes it as oscillator 1's;
    // voices take it at their next note start.
    void set_sample (std::shared_ptr<NMFSet> set);
    // Stored in every voice; once prepared, every voice's oscillator module takes it at once.
    void set_cpu_mode (int mode);
    void stop_all_voices();

    float get_pitch_bend_range() const noexcept { return pitch_bend_range; }
    float get_glide_range() const noexcept { return glide_range; }
    bool is_voice_active (int i) const noexcept;
    // In mono mode only the book's owner sounds.
    bool is_voice_sounding (int i) const noexcept;
    TheVoice* get_voice (int i) const noexcept;
    // min (8, the poly parameter's choice).
    int polyphony_limit() const noexcept;

    void on_prepare (double rate) override;
    void pre_render (StereoBuffer& output, juce::MidiBuffer& midi, int n) noexcept override;
    void clear_buses (StereoBuffer& view, int n) noexcept override;
    void process_fx (StereoBuffer& view, int n) noexcept override;
    // Any thread: the voices end and the book is cleared at the start of the next block.
    void reset_all() override;
    void push_reference_pitch() override;
    bool is_arp_running() const noexcept override;
    bool too_many_voices() const noexcept override;
    Voice* choose_voice_to_kill (Voice* exclude) noexcept override;
    // Each voice's oscillator first, then the filter chains of all voices together (their cores
    // side by side), then each voice's filter mix and envelope into the buses, in voice order.
    void render_voices (juce::AudioBuffer<float>& buffer, int start, int n) noexcept override;
    void post_render (StereoBuffer& output, juce::MidiBuffer& midi, int n) noexcept override;

    // Voices started by note-ons at one position settle together, before any other event or
    // the next stretch of rendering can reach them: each ends as if it had settled at its start.
    void handleMidiEvent (const juce::MidiMessage& message) override;
    void noteAdded (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;
    void renderNextSubBlock (juce::AudioBuffer<float>& buffer, int start, int n) override;

    Model* model = nullptr;
    std::shared_ptr<PluginParam> mono_mode, porta_mode, legato_time, poly;
    float pitch_bend_range = -1.0f;
    float glide_range = -1.0f;
    SpinLockedSharedPtr<Wt4Sample> osc1_sample, osc2_sample;
    std::shared_ptr<PluginParam> fx1_on, fx1_mix;
    ParamSmoother fx_mix { 0.02f };
    std::shared_ptr<StereoBuffer> dry_bus, fx_bus;
    // The MIDI chain's first arpeggiator, if any.
    VoiceBlock* arp = nullptr;
    int cpu_mode = 0;
    std::shared_ptr<BlockChain> midi_chain, fx_chain;

private:
    void _reset_now() noexcept;
    void _warm_up_started_voices() noexcept;

    std::atomic<bool> _reset_requested { false };
};
}
