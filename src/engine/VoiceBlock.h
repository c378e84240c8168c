#pragma once

#include "core/Signal.h"
#include "dsp/FloatBuffer.h"
#include "dsp/ParamSmoother.h"
#include "engine/BlockBase.h"
#include "engine/BlockPreset.h"
#include "params/ParamDecl.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vexa
{
class BlockRegistry;
class BlockWidget;
class IModSrc;
class PluginParam;
class PluginUi;
class TheUixBase;
class UiKit;
class VexaUndoManager;
class Voice;

// A block with its host parameters: the ordinary ones (num_params, each with a smoother in
// VoiceBlock), then the extra ones (switches and choices read as settings), and its on switch.
// Message thread: construction and the declaration queries.
class BlockWithParams : public BlockBase
{
public:
    // Looks every id up in the model's parameter registry. An id that is not registered leaves
    // an empty entry, logged as an error; an empty or unknown on-switch id leaves none.
    BlockWithParams (BlockBase identity, Voice* voice, const juce::String& is_on_id,
                     const juce::StringArray& param_ids, const juce::StringArray& extra_param_ids);
    virtual ~BlockWithParams();

    BlockWithParams (const BlockWithParams&) = delete;
    BlockWithParams& operator= (const BlockWithParams&) = delete;

    // Name of the layout block the editor builds the block's widget from; empty: the generic one.
    virtual juce::String get_widget_type() const { return {}; }
    virtual juce::Array<ParamDecl> get_param_decls() const = 0;
    // Names of the stored properties, without the block prefix, and their defaults.
    virtual juce::NamedValueSet get_property_defaults() const = 0;

    juce::Array<std::shared_ptr<PluginParam>> params;
    int num_params = 0;
    int num_extra = 0;
    // The voice whose chain owns this instance; null in a global chain.
    Voice* voice = nullptr;
    std::shared_ptr<PluginParam> is_on_param;
    VexaUndoManager* undo_manager = nullptr;
};

// The one interface between the engine and the block types: chains prepare, reset, process and
// notify blocks through it; modulation sources pass values through it; the editor lets a block
// build and bind its widgets through it. Besides, every block has an on/off ramp with a dry copy
// for the crossfade, a clip counter, per-parameter smoothers and stored properties kept in its
// strip's node ("<block_prefix>_<name>").
// Threads: the audio-thread operations are noexcept and neither allocate nor lock (parameter
// reads go through the parameters' atomics); construction, binding, the widget operations,
// engines, properties, defaults and set_sample_rate belong to the message thread.
class VoiceBlock : public BlockWithParams, public Receiver
{
public:
    VoiceBlock (const juce::String& block_prefix, const juce::String& instance_id, const juce::String& type_id,
                const juce::String& block_name, const juce::String& short_name, int instance_number, int sort_order,
                const juce::String& help_text, Voice* voice, const juce::String& is_on_id,
                const juce::StringArray& param_ids, const juce::StringArray& extra_param_ids, Model* model);
    ~VoiceBlock() override;

    // ---- the block types' hooks; the defaults do nothing (or pass the value on) ----
    // No caller in the engine: a fixed reference value of the type.
    virtual double get_reference_value() const { return 0.0; }
    // When placed into the active sequence, each time the on/off gain reached 0, on chain resets.
    virtual void reset() noexcept {}
    // Message thread, after the smoothers were re-timed.
    virtual void prepare (double sample_rate) {}
    // In place on n <= 32 samples.
    virtual void process (StereoBuffer& buffer, int n) noexcept {}
    // The same block of every voice at once, each left exactly as its own process would leave it:
    // blocks[0] is this block, all of one type, each with its voice's buffer. A type whose core is
    // one long chain of dependent steps runs the voices side by side to fill that chain's idle time.
    virtual void process_group (VoiceBlock* const* blocks, StereoBuffer* const* buffers, int count, int n) noexcept;
    virtual void start_note (float frequency_hz) noexcept {}
    virtual void set_note_pitch (float frequency_hz) noexcept {}
    // Unipolar values in 0..1, bipolar ones in -0.5..0.5 (as set_mod_flag told).
    virtual float transform_mod_value (Voice* voice, float value) noexcept { return value; }
    virtual void set_mod_flag (bool bipolar) noexcept {}
    // Per-voice state of global modulation blocks: entry voice->id, or entry 24 for a null voice.
    virtual void mod_note_start (Voice* voice) noexcept {}
    virtual void mod_note_stop (Voice* voice) noexcept {}
    virtual void mod_post (Voice* voice, int n) noexcept {}
    virtual void mod_pre (Voice* voice, int n) noexcept {}
    virtual void process_midi (juce::MidiBuffer& midi, int n, bool chain_on) noexcept {}
    // Once the chain's note-off sweep has ended.
    virtual void reset_midi() noexcept {}
    // Once, when the block joins its chain's pool (after set_bc_and_bss).
    virtual void _init() {}
    virtual void _init_ui (UiKit* kit, PluginUi* editor) {}
    virtual void _init_uix (UiKit& kit, TheUixBase& controller, BlockWidget* widget) {}
    // Just before the block is placed into the active sequence / after it was taken out. An
    // engine is held by shared pointer so that an audio pass still running finishes on it.
    virtual void acquire_engine() {}
    virtual void release_engine() {}
    virtual void mod_sources_attached() {}
    // Before the block leaves the active sequence.
    virtual void on_removed() {}
    virtual void attach_mod_source (IModSrc* source) {}
    // Once, inside the editor's "Add module" transaction.
    virtual void on_added_by_user() {}

    // ---- binding (message thread) ----
    // Stores chain and strip and forwards the strip's property changes that start with
    // block_prefix + "_" to _on_property_changed, without that prefix.
    void set_bc_and_bss (BlockChain* owner_chain, BlockStripState* owner_strip_state);

    // ---- parameters (audio thread unless noted) ----
    // Unchecked index 0 .. num_params + num_extra - 1; the entry may be empty.
    PluginParam* param (int i) const noexcept { return params.getReference (i).get(); }
    const std::shared_ptr<PluginParam>& param_ptr (int i) const noexcept { return params.getReference (i); }
    // In the parameter's units with this block's voice's modulation; 0 for an empty entry.
    float get_param_value (int i) const noexcept;
    float get_param_value_for (int i, Voice* for_voice) const noexcept;
    // Normalised, with the global modulation offset only, within 0..1.
    float get_param01_modulated (int i) const noexcept;
    // Checked: empty outside 0 .. num_extra - 1.
    std::shared_ptr<PluginParam> get_extra_param (int i) const;
    bool get_switch (int i) const noexcept;
    int get_choice (int i) const noexcept;
    juce::String get_extra_param_id (int i) const;
    std::shared_ptr<PluginParam> find_param (const juce::String& id) const;
    // Message thread: every live block with this block's prefix (this one among them).
    juce::Array<VoiceBlock*> get_instances() const;

    bool is_switched_on() const noexcept;
    bool is_active() const noexcept { return in_use && is_switched_on(); }
    bool is_fully_on() const noexcept { return on_ramp.rests_at (1.0f); }
    bool is_fully_off() const noexcept { return on_ramp.rests_at (0.0f); }
    // Any thread.
    bool is_clipping() const noexcept { return samples_since_clip.load (std::memory_order_relaxed) < clip_hold_samples; }
    static constexpr std::int64_t clip_hold_samples = 10000;

    // ---- smoothers of the ordinary parameters (audio thread but set_smoother_time) ----
    void update_param_smoother (int i) noexcept;
    void update_all_param_smoothers() noexcept;
    float get_smoothed_value (int i) const noexcept { return smoothers.getReference (i).get_current(); }
    float next_smoothed_value (int i) noexcept { return smoothers.getReference (i).next(); }
    void skip_smoother (int i, int n) noexcept { smoothers.getReference (i).skip (n); }
    bool is_smoother_moving (int i) const noexcept { return smoothers.getReference (i).is_moving(); }
    bool any_smoother_moving() const noexcept;
    void snap_smoother (int i) noexcept { smoothers.getReference (i).snap_next = true; }
    void snap_all_smoothers() noexcept;
    void set_smoother_time (int i, float seconds);

    // ---- life cycle ----
    // Message thread: re-times every smoother and the on/off ramp, then prepare.
    void set_sample_rate (double rate);
    // Message thread: stores in_use and silences the on/off ramp (0, no ramp, no snap).
    void set_in_use (bool value) noexcept;
    // The on/off gain takes its target at once on the next pass; then start_note.
    void begin_note (float frequency_hz) noexcept;
    // The chain's call for one active block: ramps the on/off gain toward chain_on and the
    // block's switch, resets once at 0 and skips, processes in place at 1, crossfades against
    // the dry copy while ramping; counts samples since the output last left [-1, 1].
    void process_with_on_off (StereoBuffer& buffer, int n, bool chain_on) noexcept;
    // process_with_on_off for the same block of several voices (count <= max_group), all of one
    // type: the ones resting fully on go through the type's process_group together.
    static void process_group_with_on_off (VoiceBlock* const* blocks, StereoBuffer* const* buffers, const bool* chain_on,
                                           int count, int n) noexcept;
    static constexpr int max_group = 32;

    // ---- stored properties (message thread) ----
    // Writes only a property the strip's node already has, with the undo manager.
    void set_property (const juce::String& name, const juce::var& value);
    // A void value, with an error line, when unbound or when the node lacks it.
    juce::var get_property (const juce::String& name) const;
    // Parameters and on switch to their defaults (one gesture each), then the stored properties.
    void reset_to_defaults();

    // ---- module presets (message thread) ----
    BlockPreset make_block_preset (const juce::String& name) const;
    // Declared parameters by generic id, in their own units; the on switch never belongs to it.
    juce::NamedValueSet get_preset_params() const;
    juce::NamedValueSet get_preset_properties() const;
    // The host id under which this instance registered the declared parameter; the generic id
    // itself, with an error line, while the block has no chain.
    juce::String make_specific_param_id (const juce::String& generic_id) const;
    // Parameters, then properties, as one undo transaction named after the block.
    void set_module_props (const BlockPreset& preset);
    // Each value is snapped and clamped to its parameter's range and set as one gesture; ids the
    // block does not have are logged and skipped.
    void apply_preset_params (const juce::NamedValueSet& named_params);
    // Only the declared properties; declared ones missing from the set keep their value.
    void apply_preset_properties (const juce::NamedValueSet& props);

    // ---- activation hand-over (used by the chain) ----
    // Message thread: the next audio pass of the chain silences the ramp and resets the block,
    // so that neither overlaps a pass still running the block in an older sequence.
    void request_activation() noexcept { _activation_pending.store (true, std::memory_order_release); }
    // Audio thread: runs a requested activation; true when there was one.
    bool take_activation() noexcept;
    bool is_activation_pending() const noexcept { return _activation_pending.load (std::memory_order_acquire); }

    ParamSmoother on_ramp { 0.02f };
    double sample_rate = -1.0;
    std::shared_ptr<StereoBuffer> dry_copy;
    juce::Array<ParamSmoother> smoothers;
    bool was_reset = false;
    Signal<juce::String> _on_property_changed { "VoiceBlock::_on_property_changed" };
    std::atomic<std::int64_t> samples_since_clip { 100000 };
    std::shared_ptr<BlockRegistry> registry;

private:
    std::atomic<bool> _activation_pending { false };

    enum class OnOff { skip, on, ramping };
    // Ramps toward the target, resets once at rest at 0, counts samples.
    OnOff _begin_on_off (int n, bool chain_on) noexcept;
    void _scan_for_clip (const StereoBuffer& buffer, int n) noexcept;
    void _process_ramping (StereoBuffer& buffer, int n) noexcept;

    void _on_strip_property_changed (juce::String name);
    juce::ValueTree _strip_node() const;
};
}
