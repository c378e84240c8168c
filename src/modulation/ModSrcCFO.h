#pragma once

#include "core/Signal.h"
#include "core/SpinLockedSharedPtr.h"
#include "core/ValueTreeSignals.h"
#include "modulation/LfoFreq.h"
#include "modulation/MSEGData.h"
#include "modulation/ModSrcValues.h"
#include "params/IModSrc.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>

namespace vexa
{
class PluginParam;
class Synth;
class Voice;

// One phase of an LFO: 0..1 over a cycle, reaching 1 ends it. Phase, increment and running are
// atomics so that the editor reads a phase while the audio thread advances it.
struct LFOPhaseState
{
    std::atomic<double> phase { 0.0 };
    std::atomic<double> increment { -1.0 };
    std::atomic<bool> running { false };
};

// The phases of one LFO: one global state (slot 24) and one per voice (slots 0..23), started by
// notes, advanced once per render block by the rate of its LfoFreq, looping or stopping at 1.
// In mono mode every voice uses the global state.
// Audio thread: start, update_voice, update_global, stop_voice. Message thread: construction,
// set_sample_rate. Any thread: get_phase, is_running.
class LFOPhasor
{
public:
    static constexpr int global_slot = 24;

    LFOPhasor (const Synth* synth, std::shared_ptr<PluginParam> bpm, std::shared_ptr<PluginParam> rate,
               std::shared_ptr<PluginParam> sync, std::shared_ptr<PluginParam> poly,
               std::shared_ptr<PluginParam> retrig, std::shared_ptr<PluginParam> loops);

    bool is_mono() const noexcept;
    bool is_per_voice() const noexcept;
    int slot_of (const Voice* voice) const noexcept;
    // The voice that owns the mono envelope; null outside mono mode or without one.
    Voice* get_mono_voice() const noexcept;
    bool loops_on() const noexcept;
    bool needs_restart (const Voice* voice) const noexcept;

    void start (Voice* voice) noexcept;
    void advance (int slot, int n) noexcept;
    void update_voice (Voice* voice, int n) noexcept;
    void update_global (int n) noexcept;
    void stop_voice (Voice* voice) noexcept;

    double get_phase (const Voice* voice) const noexcept;
    double get_increment (const Voice* voice) const noexcept;
    bool is_running (int slot) const noexcept;
    void set_sample_rate (double rate) noexcept;

    const Synth* synth;
    LfoFreq freq;
    std::shared_ptr<PluginParam> poly_param, retrig_param, loops_param;
    double sample_rate = -1.0;
    std::array<LFOPhaseState, 25> states;

private:
    static bool _is_on (const std::shared_ptr<PluginParam>& param) noexcept;
    double _increment_for (const Voice* voice) const noexcept;
};

// The LFO: a modulation source of type "CFO" playing its MSEG shape once per cycle, globally or
// per voice, through its chain "cfo<n>". Its shape lives in the tree's "MSEG" property; every
// change builds a new 4096-point table that crosses to the audio thread through a spin-locked
// pointer, the old one being freed by the release pool on the message thread.
// Message thread: construction, update_mseg, get_phase_and_value, is_slot_running,
// attach_offset. Audio thread: the IModSrc events and values (no allocation, no waiting).
class ModSrcCFO : public IModSrc, public Receiver
{
public:
    // What the LFO asks of its chain's phase-offset block on the audio thread.
    class OffsetBlock
    {
    public:
        virtual ~OffsetBlock() = default;
        // In the chain's active sequence and switched on.
        virtual bool offsets_phase() const noexcept = 0;
    };

    ModSrcCFO (juce::ValueTree tree, juce::String uuid, const Synth* synth);
    ~ModSrcCFO() override;

    void note_started (Voice* voice) override;
    void gate_on (Voice* voice) override;
    void note_released (Voice* voice) override;
    void voice_ended (Voice* voice) override;
    void voice_pre_render (Voice* voice, int n) override;
    void voice_post_render (Voice* voice, int n) override;
    void global_pre_render (int n) override;
    void global_post_render (int n) override;
    void prepare (double rate) override;
    float get_value (Voice* voice) override;
    float get_global_value() override;
    bool is_bipolar() override;
    juce::String get_type_name() override { return "CFO"; }
    void clear_chain() override;
    juce::StringArray get_own_param_ids() override { return own_param_ids; }

    // The phase of the voice's state with the chain's phase offset applied.
    float get_phase (Voice* voice) noexcept;
    float value_at_phase (Voice* voice, float phase) noexcept;
    struct PhaseAndValue
    {
        float phase = 0.0f;
        float value = 0.0f;
    };
    // For the editor's position marker; slot 24 or a slot without a voice means global.
    PhaseAndValue get_phase_and_value (int slot);
    bool is_slot_running (int slot) const noexcept;
    void update_mseg (bool initial);
    void set_sample_rate (double rate);

    // Called by the chain's phase-offset block while the LFO attaches to its chain's blocks; a
    // second block makes the offset ambiguous, so none applies.
    void attach_offset (OffsetBlock* block, std::shared_ptr<PluginParam> offset,
                        std::shared_ptr<PluginParam> mode, std::shared_ptr<PluginParam> on);

    std::shared_ptr<PluginParam> offset_param, offset_mode_param, offset_on_param;
    juce::ValueTree tree;
    std::shared_ptr<LFOPhasor> phasor;
    std::shared_ptr<PluginParam> bipolar_param;
    SpinLockedSharedPtr<MSEG> mseg;
    juce::StringArray own_param_ids;
    ModSrcValues values;
    ValueTreeSignals signals;
    OffsetBlock* offset_block = nullptr;

private:
    void _follow_bipolar() noexcept;

    int _offset_blocks_seen = 0;
};
}
