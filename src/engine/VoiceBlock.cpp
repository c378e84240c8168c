/*
 * Gives the engine's processing blocks their parameters, a smoother per parameter, an on/off
 * crossfade and their strip properties. BlockWithParams gathers the ordinary parameters and then
 * the extra ones into one array, so index i below num_params is an ordinary parameter and
 * num_params + i is extra i. VoiceBlock stays registered with the model's block registry for its
 * lifetime. It reads and writes its properties in the owning strip's value tree under prefixed
 * keys and turns parameters and properties into presets and back. The on/off wrappers decide, per
 * block and alone or in groups, whether a block is skipped, processed or crossfaded with its dry
 * input.
 */
#include "engine/VoiceBlock.h"

#include "core/PluginLog.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockRegistry.h"
#include "engine/BlockStripState.h"
#include "engine/EngineLog.h"
#include "engine/Model.h"
#include "params/ParamDecl.h"
#include "params/PluginParam.h"

#include <array>

namespace vexa
{
namespace
{
    // A null model gives a null parameter, which the constructor treats like an unregistered id.
    std::shared_ptr<PluginParam> lookup (Model* model, const juce::String& id)
    {
        return model != nullptr ? model->get_param (id) : nullptr;
    }
}

BlockWithParams::BlockWithParams (BlockBase identity, Voice* owner_voice, const juce::String& is_on_id,
                                  const juce::StringArray& param_ids, const juce::StringArray& extra_param_ids)
    : BlockBase (std::move (identity)), voice (owner_voice)
{
    // Adds parameters in the order of the ids, nulls included, so positions stay aligned with the
    // ids. Returns how many were added.
    auto add_all = [this] (const juce::StringArray& ids)
    {
        for (const auto& id : ids)
        {
            auto p = lookup (model, id);
            // Read on the audio thread: the accessors give neutral values for the hole.
            if (p == nullptr)
            {
                log_with_two_texts ("block parameter is not registered:", id, "in block", block_prefix);
                jassertfalse;
            }
            params.add (std::move (p));
        }
        return ids.size();
    };

    // Ordinary parameters come first, then the extras; the extra getters offset their index by
    // num_params.
    num_params = add_all (param_ids);
    num_extra = add_all (extra_param_ids);

    // An empty id leaves is_on_param null, which is_switched_on reads as on.
    if (is_on_id.isNotEmpty())
        is_on_param = lookup (model, is_on_id);
    if (model != nullptr)
        undo_manager = model->undo_manager;
}

BlockWithParams::~BlockWithParams() = default;

VoiceBlock::VoiceBlock (const juce::String& prefix, const juce::String& iid, const juce::String& tid,
                        const juce::String& name, const juce::String& short_text, int instance, int order,
                        const juce::String& help, Voice* owner_voice, const juce::String& is_on_id,
                        const juce::StringArray& param_ids, const juce::StringArray& extra_param_ids, Model* the_model)
    : BlockWithParams (BlockBase (prefix, iid, tid, name, short_text, instance, order, help, the_model),
                       owner_voice, is_on_id, param_ids, extra_param_ids),
      dry_copy (std::make_shared<StereoBuffer> (32))
{
    // There is one smoother per ordinary parameter and none for the extras, so smoother i matches
    // parameter i.
    for (int i = 0; i < num_params; ++i)
        smoothers.add (ParamSmoother (0.02f));

    if (model != nullptr)
        registry = model->block_registry;
    // The registry lists every live block, and get_instances searches it; the destructor removes
    // this entry again.
    if (registry != nullptr)
        registry->add (this);
}

VoiceBlock::~VoiceBlock()
{
    if (registry != nullptr)
        registry->remove (this);
    unlink_all();
}

// Each change on the strip's property signal is filtered by this block's prefix in
// _on_strip_property_changed.
void VoiceBlock::set_bc_and_bss (BlockChain* owner_chain, BlockStripState* owner_strip_state)
{
    chain = owner_chain;
    strip_state = owner_strip_state;
    if (strip_state != nullptr)
        strip_state->_on_property_changed.connect (this, &VoiceBlock::_on_strip_property_changed);
}

// Forwards only properties named with this block's prefix and an underscore, with that part
// stripped. E.g. with prefix "f1", "f1_mode" emits "mode", while "f12_mode" does not start with
// "f1_" and is dropped.
void VoiceBlock::_on_strip_property_changed (juce::String name)
{
    const auto prefix = block_prefix + "_";
    if (name.startsWith (prefix))
        _on_property_changed.emit (name.substring (prefix.length()));
}

float VoiceBlock::get_param_value (int i) const noexcept
{
    return get_param_value_for (i, voice);
}

// A null parameter reads as 0; otherwise this is the value modulated for the given voice.
float VoiceBlock::get_param_value_for (int i, Voice* for_voice) const noexcept
{
    const auto* p = param (i);
    if (p == nullptr)
        return 0.0f;
    return p->get_voice_modulated_value (for_voice);
}

// Takes the normalised value plus the parameter's modulation offset scaled by mod_scale, clamped
// to 0..1. E.g. 0.8 with an offset of 0.5 and a scale of 1 gives 1.
float VoiceBlock::get_param01_modulated (int i) const noexcept
{
    const auto* p = param (i);
    if (p == nullptr)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, p->get_value01() + p->modulation.get_offset() * p->description.mod_scale);
}

std::shared_ptr<PluginParam> VoiceBlock::get_extra_param (int i) const
{
    if (i < 0 || i >= num_extra)
        return {};
    return params[num_params + i];
}

// Extra i is params[num_params + i]. A null one reads as off here, as choice 0 in get_choice and
// as an empty id in get_extra_param_id.
bool VoiceBlock::get_switch (int i) const noexcept
{
    const auto* p = param (num_params + i);
    return p != nullptr && p->get_value01() > 0.5f;
}

int VoiceBlock::get_choice (int i) const noexcept
{
    const auto* p = param (num_params + i);
    return p != nullptr ? (int) p->get_value() : 0;
}

juce::String VoiceBlock::get_extra_param_id (int i) const
{
    const auto* p = param (num_params + i);
    return p != nullptr ? p->description.id : juce::String();
}

// Linear search on the full id; the first match wins.
std::shared_ptr<PluginParam> VoiceBlock::find_param (const juce::String& id) const
{
    for (const auto& p : params)
        if (p != nullptr && p->description.id == id)
            return p;
    return {};
}

// Every registered block with the same prefix, this one included.
juce::Array<VoiceBlock*> VoiceBlock::get_instances() const
{
    juce::Array<VoiceBlock*> result;
    if (registry != nullptr)
        for (auto* b : registry->get_blocks())
            if (b->block_prefix == block_prefix)
                result.add (b);
    return result;
}

// With no on parameter, the block counts as switched on.
bool VoiceBlock::is_switched_on() const noexcept
{
    return is_on_param == nullptr || is_on_param->get_value01() > 0.5f;
}

// Smoother i takes the value modulated for this block's own voice as its new target.
void VoiceBlock::update_param_smoother (int i) noexcept
{
    smoothers.getReference (i).set_target (get_param_value (i));
}

void VoiceBlock::update_all_param_smoothers() noexcept
{
    for (int i = 0; i < num_params; ++i)
        update_param_smoother (i);
}

bool VoiceBlock::any_smoother_moving() const noexcept
{
    for (const auto& s : smoothers)
        if (s.is_moving())
            return true;
    return false;
}

void VoiceBlock::snap_all_smoothers() noexcept
{
    for (auto& s : smoothers)
        s.snap_next = true;
}

// The new time takes effect at the stored rate, and the next target is reached at once instead of
// ramped.
void VoiceBlock::set_smoother_time (int i, float seconds)
{
    auto& s = smoothers.getReference (i);
    s.ramp_seconds = seconds;
    s.set_sample_rate (sample_rate);
    s.snap_next = true;
}

// Stores the rate for later set_smoother_time calls, retunes every smoother and the on/off ramp,
// then calls the block's own prepare.
void VoiceBlock::set_sample_rate (double rate)
{
    sample_rate = rate;
    for (auto& s : smoothers)
        s.set_sample_rate (rate);
    on_ramp.set_sample_rate (rate);
    prepare (rate);
}

// Any change of use drops the on/off ramp to zero and lets it ramp up from there.
void VoiceBlock::set_in_use (bool value) noexcept
{
    in_use = value;
    on_ramp.jump_to (0.0f);
    on_ramp.snap_next = false;
}

// Consumes one pending activation atomically, so only the first caller after a request sees true.
// That caller's block is reset and its on/off ramp starts again from zero.
bool VoiceBlock::take_activation() noexcept
{
    if (! _activation_pending.exchange (false, std::memory_order_acq_rel))
        return false;
    on_ramp.jump_to (0.0f);
    on_ramp.snap_next = false;
    reset();
    return true;
}

// A note start jumps the on/off ramp straight to its next target instead of fading it in.
void VoiceBlock::begin_note (float frequency_hz) noexcept
{
    on_ramp.snap_next = true;
    start_note (frequency_hz);
}

// Default group processing: each block processes its own buffer in turn.
void VoiceBlock::process_group (VoiceBlock* const* blocks, StereoBuffer* const* buffers, int count, int n) noexcept
{
    for (int i = 0; i < count; ++i)
        blocks[i]->process (*buffers[i], n);
}

// Sets the ramp target from both the chain's switch and the block's own switch, adds n to the clip
// counter, and classifies the block. Resting at 0 means skip, resting at 1 means on, and anything
// else means ramping.
VoiceBlock::OnOff VoiceBlock::_begin_on_off (int n, bool chain_on) noexcept
{
    jassert (n <= dry_copy->left.size);
    on_ramp.set_target (chain_on && is_switched_on() ? 1.0f : 0.0f);
    // Only the audio thread counts: a plain add, not a locked one.
    samples_since_clip.store (samples_since_clip.load (std::memory_order_relaxed) + n, std::memory_order_relaxed);

    // A block that has faded out is reset once, on its first silent block, not on every silent
    // block. was_reset clears as soon as the block sounds again.
    if (on_ramp.rests_at (0.0f))
    {
        if (! was_reset)
        {
            reset();
            was_reset = true;
        }
        return OnOff::skip;
    }

    was_reset = false;
    return on_ramp.rests_at (1.0f) ? OnOff::on : OnOff::ramping;
}

// Any sample above 1 in magnitude on either side restarts the clip counter at zero.
void VoiceBlock::_scan_for_clip (const StereoBuffer& buffer, int n) noexcept
{
    const float* left = buffer.left.data;
    const float* right = buffer.right.data;
    // The whole block without an early exit, so that the loop runs in vector lanes.
    int clipped = 0;
    for (int i = 0; i < n; ++i)
        clipped |= static_cast<int> (std::abs (left[i]) > 1.0f) | static_cast<int> (std::abs (right[i]) > 1.0f);
    if (clipped != 0)
        samples_since_clip.store (0, std::memory_order_relaxed);
}

// Keeps a dry copy, processes in place, then crossfades per sample from dry to processed by the
// on/off ramp. E.g. g = 0.25 gives 0.75 × dry + 0.25 × processed. Clipping is judged on the
// crossfaded output.
void VoiceBlock::_process_ramping (StereoBuffer& buffer, int n) noexcept
{
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    const float* dry_left = dry_copy->left.data;
    const float* dry_right = dry_copy->right.data;
    // dry_copy holds 32 samples, so n must not exceed that, which _begin_on_off asserts before
    // this is reached.
    dry_copy->left.copy_from (buffer.left, n);
    dry_copy->right.copy_from (buffer.right, n);
    process (buffer, n);

    bool clipped = false;
    for (int i = 0; i < n; ++i)
    {
        const float g = on_ramp.next();
        const float l = (1.0f - g) * dry_left[i] + g * left[i];
        const float r = (1.0f - g) * dry_right[i] + g * right[i];
        clipped = clipped || std::abs (l) > 1.0f || std::abs (r) > 1.0f;
        left[i] = l;
        right[i] = r;
    }
    if (clipped)
        samples_since_clip.store (0, std::memory_order_relaxed);
}

// A skipped block leaves the buffer untouched, so the signal passes through dry.
void VoiceBlock::process_with_on_off (StereoBuffer& buffer, int n, bool chain_on) noexcept
{
    switch (_begin_on_off (n, chain_on))
    {
        case OnOff::skip: return;
        case OnOff::on:
            process (buffer, n);
            _scan_for_clip (buffer, n);
            return;
        case OnOff::ramping: _process_ramping (buffer, n); return;
    }
}

// Each block is classified on its own, and ramping blocks are processed at once, one by one. Only
// the fully on blocks are gathered for one grouped call and then scanned for clipping. The fixed
// arrays limit count to max_group.
void VoiceBlock::process_group_with_on_off (VoiceBlock* const* blocks, StereoBuffer* const* buffers, const bool* chain_on,
                                            int count, int n) noexcept
{
    jassert (count <= max_group);
    std::array<VoiceBlock*, max_group> on_blocks;
    std::array<StereoBuffer*, max_group> on_buffers;
    int on_count = 0;
    for (int i = 0; i < count; ++i)
    {
        switch (blocks[i]->_begin_on_off (n, chain_on[i]))
        {
            case OnOff::skip: break;
            case OnOff::on:
                on_blocks[(size_t) on_count] = blocks[i];
                on_buffers[(size_t) on_count] = buffers[i];
                ++on_count;
                break;
            case OnOff::ramping: blocks[i]->_process_ramping (*buffers[i], n); break;
        }
    }

    // With no block fully on, there is no first block to make the group call.
    if (on_count == 0)
        return;
    // The first fully on block's process_group handles the whole gathered group.
    on_blocks[0]->process_group (on_blocks.data(), on_buffers.data(), on_count, n);
    for (int i = 0; i < on_count; ++i)
        on_blocks[(size_t) i]->_scan_for_clip (*on_buffers[(size_t) i], n);
}

juce::ValueTree VoiceBlock::_strip_node() const
{
    return strip_state != nullptr ? strip_state->get_tree() : juce::ValueTree();
}

// Writes only keys the strip's tree already holds, named with the prefix, an underscore and the
// name, and passes the undo manager to the value tree. Unknown names and a missing strip are
// logged and ignored.
void VoiceBlock::set_property (const juce::String& name, const juce::var& value)
{
    if (strip_state == nullptr)
    {
        log_with_two_texts ("bss is not set for block", block_prefix, "when setting property", name);
        return;
    }

    const juce::Identifier key (block_prefix + "_" + name);
    auto node = _strip_node();
    if (! node.hasProperty (key))
    {
        log_with_text ("the value tree for the blockstrip cant set unknown property", key.toString());
        return;
    }
    node.setProperty (key, value, undo_manager);
}

// Reads the same prefixed key; a missing strip or an unknown key is logged and gives a void var.
juce::var VoiceBlock::get_property (const juce::String& name) const
{
    if (strip_state == nullptr)
    {
        log_with_two_texts ("bss is not set for block", block_prefix, "when reading property", name);
        return {};
    }

    const juce::Identifier key (block_prefix + "_" + name);
    const auto node = _strip_node();
    if (! node.hasProperty (key))
    {
        log_with_text ("the value tree for the blockstrip does not know the property", key.toString());
        return {};
    }
    return node.getProperty (key);
}

// Each parameter, and then the on switch, is set to its default inside its own gesture. Afterwards
// every property with a declared default is written back.
void VoiceBlock::reset_to_defaults()
{
    auto to_default = [] (PluginParam& p)
    {
        auto& v = *p.float_value;
        v.begin_gesture();
        v.set_value01 (v.get_default_value01());
        v.end_gesture();
    };

    for (const auto& p : params)
        if (p != nullptr)
            to_default (*p);
    if (is_on_param != nullptr)
        to_default (*is_on_param);

    for (const auto& [name, value] : get_property_defaults())
        set_property (name.toString(), value);
}

// Builds the host parameter id from a version tag, the strip's name, the instance id and the
// generic id. Without a chain and a strip, it logs and returns the generic id unchanged.
juce::String VoiceBlock::make_specific_param_id (const juce::String& generic_id) const
{
    if (chain == nullptr || strip_state == nullptr)
    {
        log_static_error ("Cant make specific param id as block is not part of block chain", generic_id, instance_id);
        return generic_id;
    }

    // The tag registration gave the parameter: a declaration's own tag wins when it is later
    // than the block's.
    auto tag = version_tag;
    for (const auto& decl : get_param_decls())
        if (decl.id == generic_id)
        {
            // Tags compare as strings, e.g. a declaration tagged "b" beats a block tag of "a",
            // while an empty declaration tag never replaces the block's.
            if (decl.version_tag.isNotEmpty() && decl.version_tag.compare (version_tag) > 0)
                tag = decl.version_tag;
            break;
        }
    return make_host_param_id (tag, strip_state->strip_name.toString(), instance_id, generic_id);
}

// Maps each declared generic id to the current value of its specific parameter. Declarations
// without a matching parameter are logged and left out.
juce::NamedValueSet VoiceBlock::get_preset_params() const
{
    juce::NamedValueSet result;
    for (const auto& decl : get_param_decls())
    {
        const auto specific = make_specific_param_id (decl.id);
        if (auto p = find_param (specific))
            result.set (decl.id, (double) p->get_value());
        else
            log_static_error ("Cant find specifc param", concat ("generic_param_id", "=", decl.id),
                              concat ("specific_param_id", "=", specific));
    }
    return result;
}

// The current value of every property that has a default, keyed by its bare name.
juce::NamedValueSet VoiceBlock::get_preset_properties() const
{
    juce::NamedValueSet result;
    for (const auto& entry : get_property_defaults())
        result.set (entry.name, get_property (entry.name.toString()));
    return result;
}

BlockPreset VoiceBlock::make_block_preset (const juce::String& name) const
{
    auto props = get_preset_properties();
    auto preset_params = get_preset_params();
    return BlockPreset (name, std::move (preset_params), std::move (props));
}

// Parameters and properties are applied between one named begin and end of a transaction when an
// undo manager is set.
void VoiceBlock::set_module_props (const BlockPreset& preset)
{
    if (undo_manager != nullptr)
        undo_manager->begin_transaction ("Set module-props for Module " + block_prefix);
    apply_preset_params (preset.named_params);
    apply_preset_properties (preset.properties);
    if (undo_manager != nullptr)
        undo_manager->end_transaction();
}

// Each value is snapped to a legal value of its parameter's range (clamped into it, and onto its
// steps if it has any), then normalised and set inside a gesture. Unknown names are logged and
// skipped.
void VoiceBlock::apply_preset_params (const juce::NamedValueSet& named_params)
{
    for (const auto& entry : named_params)
    {
        const auto x = (float) (double) entry.value;
        const auto generic = entry.name.toString();
        const auto specific = make_specific_param_id (generic);
        auto p = find_param (specific);
        if (p == nullptr)
        {
            log_static ("ignore non existing param", concat ("generic_param_id", "=", generic),
                        concat ("specific_param_id", "=", specific));
            continue;
        }
        auto& value = *p->float_value;
        const auto& range = value.get_range();
        const auto w = range.convertTo0to1 (range.snapToLegalValue (x));
        value.begin_gesture();
        value.set_value01 (w);
        value.end_gesture();
    }
}

// Only properties this block already has are taken from the preset. Extra entries are ignored, and
// properties the preset lacks keep their current value.
void VoiceBlock::apply_preset_properties (const juce::NamedValueSet& props)
{
    for (const auto& entry : get_preset_properties())
        if (const auto* value = props.getVarPointer (entry.name))
            set_property (entry.name.toString(), *value);
}
}
