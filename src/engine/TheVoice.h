#pragma once

#include "core/FloatMemo.h"
#include "dsp/FloatBuffer.h"
#include "dsp/ParamSmoother.h"
#include "synth/Voice.h"

#include <atomic>
#include <memory>

namespace vexa
{
class BlockChain;
class Model;
class PluginParam;
class TheOsc;
class TheSynth;

// The synthesiser's voice: one oscillator module and one filter chain of its own. Per block it
// works out the note's pitch (key, per-note and master bend, mono glide), lets the oscillator
// module render, runs the filter section (chain, on/off crossfade, wet mix, gain) and adds the
// result, shaped by the amplitude envelope, into the synthesiser's dry and FX buses.
// Threads: note hooks and render on the audio thread under the synthesiser's voice lock. Message
// thread: construction, the chain setters, set_sample_rate (from the synthesiser's prepare),
// set_cpu_mode, update_reference_pitch and the editor's getters. kill runs on either.
class TheVoice : public Voice
{
public:
    // Parameters come from the model's registry.
    TheVoice (Model& model, TheSynth& synth);
    ~TheVoice() override;

    void set_osc_chain (std::shared_ptr<BlockChain> chain);
    // Prepared by set_sample_rate, not here.
    void set_fil_chain (std::shared_ptr<BlockChain> chain) { fil_chain = std::move (chain); }
    std::shared_ptr<BlockChain> get_osc_chain() const;
    std::shared_ptr<BlockChain> get_fil_chain() const { return fil_chain; }

    // Stored only; set_sample_rate and apply_cpu_mode hand it to the oscillator module.
    void set_cpu_mode (int mode) noexcept { cpu_mode = mode; }
    // Message thread, while the audio thread cannot render this voice (the synthesiser holds its
    // voice lock): the oscillator module takes the stored mode and prepares for it.
    void apply_cpu_mode();
    void update_reference_pitch();
    // -1 while idle, else the oscillator's position for this voice in 0..1.
    float get_osc_position() const noexcept;
    // Hz of a pitch in semitones on the key scale, at the synthesiser's reference pitch.
    float frequency_of (float pitch) const noexcept;

    // The voice's pitch in semitones, also handed to the oscillator module; latch takes the key
    // of the current note first.
    float compute_pitch (bool latch) noexcept;
    // Oscillator module and filter section, n <= 32 samples into out.
    void render_block (StereoBuffer& out, int n) noexcept;
    void update_send_gains() noexcept;
    // render in two halves, so that the synthesiser can run the filter chains of all voices
    // together in between: the front renders the oscillator and returns the chain to run on
    // section_buffer (null for none), the back mixes the filter section and adds into the buses.
    BlockChain* render_front (int n) noexcept;
    void render_back (int n) noexcept;

    // Mono voices settle at once; others stay pending until warm_up, which the synthesiser runs
    // for all voices started together before anything else reaches them.
    void on_note_start() override;
    void render (StereoBuffer& view, int n) noexcept override;
    void on_note_end() override;
    void set_sample_rate (double rate) override;
    int kill() override;

    // Samples of oscillator and filter section run, and discarded, before a note is heard.
    static constexpr int warmup_samples = 128;
    // The pending settling of each voice given, their filter chains side by side: every voice ends
    // as its own warm-up alone would leave it, for a fraction of the cost when a chord starts.
    static void warm_up (TheVoice* const* voices, int count) noexcept;
    bool is_warmup_pending() const noexcept { return warmup_pending; }

    Model* model = nullptr;
    TheSynth* the_synth = nullptr;
    std::shared_ptr<TheOsc> osc;
    std::shared_ptr<BlockChain> fil_chain;
    std::shared_ptr<PluginParam> fx1_wet, fil_on, fil_chain_mix, fil_gain;
    std::atomic<bool> kill_requested { false };
    StereoBuffer warmup_buffer { block_size };
    StereoBuffer fil_buffer { block_size };
    // Where the filter section runs: fil_buffer, or the output buffer itself when the section is
    // fully wet and at rest (its output then replaces the dry samples). Set by each pass.
    StereoBuffer* section_buffer = &fil_buffer;
    ParamSmoother dry_l { 0.02f }, dry_r { 0.02f }, send_l { 0.02f }, send_r { 0.02f }, env_level { 0.02f },
        fil_on_ramp { 0.02f }, fil_mix_ramp { 0.02f }, fil_gain_ramp { 0.02f };
    int cpu_mode = 0;
    float note = -1.0f;

private:
    // What the last render_front left for render_back.
    enum class Pass { skipped, dry, filtered };
    Pass pass = Pass::skipped;
    // Started, not yet settled (audio thread).
    bool warmup_pending = false;

    // The oscillator module into out; true when the filter section runs (its input in section_buffer).
    bool _render_osc (StereoBuffer& out, int n) noexcept;
    void _mix_filter_section (StereoBuffer& out, int n) noexcept;
    // Both section ramps at rest, fully on and fully wet: the mix gives the filtered samples.
    bool _section_fully_wet() const noexcept;

    // frequency_of for render_front (audio thread only).
    PowerOfTwoMemo _pitch_power;
    Exp2Memo _gain_exp2;
};
}
