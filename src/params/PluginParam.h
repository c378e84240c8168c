#pragma once

#include "core/FloatBits.h"
#include "params/FloatValue.h"
#include "params/ParamDescription.h"
#include "params/ParamModOffsets.h"
#include "synth/Voice.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vexa
{
class Voice;

// One parameter at run time: its description, its value, and its modulation offsets.
// Audio thread: the getters, update_offsets and update_voice_offset (no lock, no allocation).
// Message thread: the setters, randomize, the *_locked updates and clear_modulation.
class PluginParam
{
public:
    // A state-tree parameter on a DYN_PARAM node, described by the node's "type_id".
    PluginParam (juce::ValueTree dyn_param, juce::UndoManager* undo_manager, int num_voices);
    // A host parameter, described by its id.
    PluginParam (juce::AudioParameterFloat& host_parameter, int decimals, int num_voices);

    PluginParam (const PluginParam&) = delete;
    PluginParam& operator= (const PluginParam&) = delete;

    // What float_value's getters give, read without their virtual calls: the audio thread reads
    // dozens of parameters per voice and block.
    float get_value01() const noexcept { return _value01_of (get_value()); }
    float get_value() const noexcept
    {
        return _host != nullptr ? _host->get() : _tree_value->load (std::memory_order_relaxed);
    }
    int get_int_value() const noexcept { return (int) get_value(); }
    bool get_bool_value() const noexcept { return get_value01() > 0.5f; }
    float get_modulated_value() const noexcept { return _offset_to_value (modulation.get_offset()); }
    // Null voice: get_modulated_value. A voice without a slot reads the plain value.
    float get_voice_modulated_value (const Voice* voice) const noexcept
    {
        if (voice == nullptr)
            return get_modulated_value();
        return _offset_to_value (modulation.get_voice_offset (voice->id));
    }
    float get_modulated_value_alt() const noexcept { return _offset_to_value (modulation.get_offset2()); }
    bool is_modulated() const { return modulation.has_modulations(); }

    // Each one gesture without an undo transaction of its own.
    void set_value01 (float value01);
    void set_value (float value);
    void reset_to_default();
    void randomize (float amount);

    void update_offsets() noexcept { modulation.update(); }
    void update_offsets_locked() { modulation.update_locked(); }
    void update_voice_offset (Voice* voice) noexcept { modulation.update_voice (voice); }
    void update_voice_offset_locked (Voice* voice) { modulation.update_voice_locked (voice); }
    void clear_modulation() { modulation.clear(); }

    const ParamDescription description;
    const std::shared_ptr<FloatValue> float_value;
    ParamModOffsets modulation;

private:
    // The last input of a conversion and its result, as bit patterns in one word, so that any
    // thread reads a matching pair. Most reads repeat the last input (an unmodulated parameter,
    // read by every voice and block): the range's conversions, calls through function objects,
    // then do not run. Starts with a key no read produces.
    class LastConversion
    {
    public:
        template <typename Convert>
        float get (float input, Convert&& convert) const noexcept
        {
            const auto key = float_bits (input);
            const auto last = _word.load (std::memory_order_relaxed);
            if (static_cast<std::uint32_t> (last >> 32) == key)
            {
                const auto low = static_cast<std::uint32_t> (last);
                float result;
                std::memcpy (&result, &low, sizeof result);
                return result;
            }
            const float result = convert (input);
            _word.store ((static_cast<std::uint64_t> (key) << 32) | float_bits (result), std::memory_order_relaxed);
            return result;
        }

    private:
        mutable std::atomic<std::uint64_t> _word { 0xffffffff00000000ull };
    };

    // Inline: a voice reads dozens of parameters per block; the conversions stay out of line.
    float _offset_to_value (float offset) const noexcept
    {
        const float x = juce::jlimit (0.0f, 1.0f, get_value01() + offset * _mod_scale);
        return _last_conversion.get (x, [this] (float position) { return _value_at (position); });
    }
    float _value01_of (float value) const noexcept
    {
        return _last_value01.get (value, [this] (float v) { return _position_of (v); });
    }
    float _value_at (float position) const noexcept;
    float _position_of (float value) const noexcept;

    // Exactly one of the two: the host's parameter or the tree value's word.
    juce::AudioParameterFloat* const _host;
    const std::atomic<float>* const _tree_value;
    const juce::NormalisableRange<float>& _range;
    const float _mod_scale;
    // The last value and its position in 0..1; the last position and its value.
    LastConversion _last_value01, _last_conversion;
    void _set_in_gesture (float value01);
};

// The node's "type_id" as text; empty when absent.
juce::String get_type_id (const juce::ValueTree& node);
// A new DYN_PARAM node with a fresh "object_id" and "type_id" = id, set without undo.
juce::ValueTree make_dyn_param (const juce::String& id);
// Appends make_dyn_param (id) as the parent's last child, without undo.
void add_dyn_param (juce::ValueTree& parent, const juce::String& id);
// The first DYN_PARAM child whose "type_id" equals id; an invalid node when there is none.
juce::ValueTree find_dyn_param (const juce::ValueTree& parent, const juce::String& id);
// A DYN_PARAM node's "type_id"; for any other node the ids of its children, in order, recursively.
juce::StringArray collect_dyn_param_type_ids (const juce::ValueTree& tree);
}
