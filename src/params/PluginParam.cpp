/*
 * Builds run-time parameters in two kinds: one backed by a ValueTreeParameter on a DYN_PARAM node,
 * the other wrapping a host's AudioParameterFloat. Both are described by a ParamDescription looked
 * up by id. All setters clamp or snap their input, then pass a 0..1 position to _set_in_gesture,
 * which wraps the write in one gesture. The free functions create, find and list DYN_PARAM nodes
 * by their type_id.
 */
#include "params/PluginParam.h"

#include "ids/StateIds.h"
#include "synth/Voice.h"


namespace vexa
{
namespace
{
std::shared_ptr<FloatValue> make_tree_value (const juce::ValueTree& node, const ParamDescription& d,
                                             juce::UndoManager* undo_manager)
{
    return std::make_shared<ValueTreeParameter> (node, d.min, d.max, d.default01, d.centre, undo_manager, d.short_name);
}

// Only called on the value make_tree_value has just built, which is a ValueTreeParameter; it
// returns the address of its value word.
const std::atomic<float>* tree_value_word (const std::shared_ptr<FloatValue>& value) noexcept
{
    return &static_cast<const ValueTreeParameter&> (*value).get_value_word();
}
}

// The initializers rely on the header's member order: description comes first, float_value is
// built from it, and then _tree_value and _range are read from float_value.
PluginParam::PluginParam (juce::ValueTree dyn_param, juce::UndoManager* undo_manager, int num_voices)
    : description (ParamDescription::find (get_type_id (dyn_param))),
      float_value (make_tree_value (dyn_param, description, undo_manager)),
      modulation (num_voices),
      _host (nullptr),
      _tree_value (tree_value_word (float_value)),
      _range (float_value->get_range()),
      _mod_scale (description.mod_scale)
{
}

PluginParam::PluginParam (juce::AudioParameterFloat& host_parameter, int decimals, int num_voices)
    : description (ParamDescription::find (host_parameter.getParameterID())),
      float_value (std::make_shared<HostParameter> (host_parameter, decimals, description.automatable)),
      modulation (num_voices),
      _host (&host_parameter),
      _tree_value (nullptr),
      _range (float_value->get_range()),
      _mod_scale (description.mod_scale)
{
}

float PluginParam::_position_of (float value) const noexcept
{
    return _range.convertTo0to1 (value);
}

float PluginParam::_value_at (float position) const noexcept
{
    // Example: with a step of 1 on 0..10, position 0.33 maps to 3.3 and then snaps to 3.
    return _range.snapToLegalValue (_range.convertFrom0to1 (position));
}

void PluginParam::_set_in_gesture (float value01)
{
    float_value->begin_gesture();
    float_value->set_value01 (value01);
    float_value->end_gesture();
}

void PluginParam::set_value01 (float value01)
{
    // Out-of-range input is clamped, so 1.3 is written as 1.
    _set_in_gesture (juce::jlimit (0.0f, 1.0f, value01));
}

void PluginParam::set_value (float value)
{
    const auto& range = float_value->get_range();
    // Snaps first so that the stored position is that of a legal value.
    _set_in_gesture (range.convertTo0to1 (range.snapToLegalValue (value)));
}

void PluginParam::reset_to_default()
{
    _set_in_gesture (description.default01);
}

void PluginParam::randomize (float amount)
{
    auto& random = juce::Random::getSystemRandom();
    const int n = description.choices.size();
    float p;
    // Example with 3 choices: k = 0, 1, 2 gives positions 0, 0.5, 1.
    if (n > 0)
    {
        // A one-entry list has only position 0.
        const int k = random.nextInt (n);
        p = n > 1 ? (float) k / (float) (n - 1) : 0.0f;
    }
    else if (amount >= 0.5f)
    {
        // Stretched a little so that the top of the range can be reached.
        p = juce::jlimit (0.0f, 1.0f, random.nextFloat() * 1.001f);
    }
    else
    {
        // Jitters around the current position by up to amount: at 0.9 with r 0.15 upward the
        // result is 1.05, clamped to 1.
        const float r = random.nextFloat() * amount;
        const float sign = random.nextBool() ? 1.0f : -1.0f;
        p = juce::jlimit (0.0f, 1.0f, get_value01() + sign * r);
    }
    _set_in_gesture (p);
}

juce::String get_type_id (const juce::ValueTree& node)
{
    return node.hasProperty (StateIds::type_id) ? node.getProperty (StateIds::type_id).toString() : juce::String();
}

juce::ValueTree make_dyn_param (const juce::String& id)
{
    juce::ValueTree node (StateIds::DYN_PARAM);
    // 32 lowercase hexadecimal digits, like every other object id of the state.
    node.setProperty (StateIds::object_id, juce::Uuid().toString(), nullptr);
    node.setProperty (StateIds::type_id, id, nullptr);
    return node;
}

void add_dyn_param (juce::ValueTree& parent, const juce::String& id)
{
    parent.appendChild (make_dyn_param (id), nullptr);
}

juce::ValueTree find_dyn_param (const juce::ValueTree& parent, const juce::String& id)
{
    // Only direct children are searched, and the first match wins.
    for (const auto& child : parent)
        if (child.hasType (StateIds::DYN_PARAM) && get_type_id (child) == id)
            return child;
    return {};
}

juce::StringArray collect_dyn_param_type_ids (const juce::ValueTree& tree)
{
    // The recursion stops at a DYN_PARAM node, so DYN_PARAM nodes below one are not listed.
    if (tree.hasType (StateIds::DYN_PARAM))
        return juce::StringArray (tree.getProperty (StateIds::type_id).toString());
    juce::StringArray ids;
    for (const auto& child : tree)
        ids.addArray (collect_dyn_param_type_ids (child));
    return ids;
}
}
