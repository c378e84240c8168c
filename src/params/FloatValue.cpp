/*
 * Implements the FloatValue base and its three kinds of value. The base caches the normalised form
 * of the current real value in one atomic word and adds text conversion, reset and range mapping
 * on top of the virtual getters. HostParameter forwards to a host parameter and turns its listener
 * callbacks into signals. ValueTreeParameter and ModulationDepthParam keep their value in a node's
 * value property through a CachedValue, which mirrors that property into an atomic float and
 * refreshes it whenever the tree changes, including on undo.
 */
#include "params/FloatValue.h"

#include "ids/StateIds.h"
#include "params/ParamDescription.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace vexa
{
namespace
{
// Never equal to a real value, so a fresh value computes its normalised form at the first read.
constexpr float unset_value = -6666666.0f;

// Packs the real value into the high 32 bits and the normalised value into the low 32. memcpy
// copies the float bits without breaking type-aliasing rules.
std::uint64_t pack (float value, float value01) noexcept
{
    std::uint32_t a, b;
    std::memcpy (&a, &value, sizeof (a));
    std::memcpy (&b, &value01, sizeof (b));
    return ((std::uint64_t) a << 32) | b;
}

void unpack (std::uint64_t word, float& value, float& value01) noexcept
{
    const auto a = (std::uint32_t) (word >> 32);
    const auto b = (std::uint32_t) (word & 0xffffffffu);
    std::memcpy (&value, &a, sizeof (a));
    std::memcpy (&value01, &b, sizeof (b));
}

// Exact comparison in which NaN counts as different.
bool differs (float a, float b) noexcept { return ! (a == b); }

juce::String property_text (const juce::ValueTree& tree, const juce::Identifier& property, const juce::String& absent)
{
    return tree.hasProperty (property) ? tree.getProperty (property).toString() : absent;
}
}

FloatValue::FloatValue() : last_values_ (pack (unset_value, unset_value))
{
    set_default_conversion_methods (2);
}

float FloatValue::get_value01() const noexcept
{
    const float v = get_value();
    float last, last01;
    unpack (last_values_.load (std::memory_order_relaxed), last, last01);
    // A fresh value holds unset_value, so the first read always recomputes. A NaN value never
    // compares equal, so it is recomputed on every read. Two threads racing here each store a pair
    // computed from a single value.
    if (differs (v, last))
    {
        last01 = get_range().convertTo0to1 (v);
        last_values_.store (pack (v, last01), std::memory_order_relaxed);
    }
    return last01;
}

void FloatValue::set_default_conversion_methods (int decimals)
{
    // With decimals above 0 the text is fixed-point: 0.5 with 2 decimals gives "0.50". With 0 or
    // fewer decimals the stream's default formatting applies and gives "0.5".
    value_to_text = [decimals] (float value) -> juce::String
    {
        if (decimals > 0)
            return juce::String ((double) value, decimals);
        std::ostringstream stream;
        stream << (double) value;
        return stream.str();
    };
    text_to_value = [] (const juce::String& text) { return param_value_from_text (text); };
}

void FloatValue::reset_to_default()
{
    const float default01 = get_default_value01();
    // The comparison is in normalised units. When it fails, the gesture brackets the set so the
    // host sees a single edit.
    if (std::abs (default01 - get_value01()) <= 1.0e-6f)
        return;
    begin_gesture();
    set_value01 (default01);
    end_gesture();
}

float FloatValue::get_default_value() const
{
    return to_value (get_default_value01());
}

float FloatValue::to_value (float value01) const
{
    const auto& range = get_range();
    // The input is clamped to 0..1 before mapping, and snapToLegalValue also keeps the result
    // inside the range.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value01)));
}

float FloatValue::to_value01 (float value) const
{
    const auto& range = get_range();
    // Snapping first clamps an out-of-range value, so on a 0..10 range the value 15 maps to 1.
    return range.convertTo0to1 (range.snapToLegalValue (value));
}

//==============================================================================
HostParameter::HostParameter (juce::AudioParameterFloat& parameter, int decimals, bool notify_from_any_thread)
    : parameter_ (parameter), notify_from_any_thread_ (notify_from_any_thread)
{
    // Listening starts here with attached_ true, so detach removes this registration exactly once.
    parameter_.addListener (this);
    type_id = parameter_.getParameterID();
    object_id = parameter_.getParameterID();
    set_default_conversion_methods (decimals);
    undo_name = "Change Param " + parameter_.getName (1024);
}

HostParameter::~HostParameter()
{
    detach();
}

void HostParameter::detach()
{
    // A second call to detach does not remove the listener again.
    if (attached_)
        parameter_.removeListener (this);
    attached_ = false;
}

float HostParameter::get_value() const noexcept { return parameter_.get(); }

// Called through the base-class reference, where getDefaultValue is public.
float HostParameter::get_default_value01() const { return static_cast<const juce::AudioProcessorParameter&> (parameter_).getDefaultValue(); }

const juce::NormalisableRange<float>& HostParameter::get_range() const noexcept { return parameter_.range; }

void HostParameter::_set_and_notify (float value01)
{
    juce::AudioProcessorParameter& base = parameter_;
    base.setValue (value01);
    // sendValueChangedMessageToListeners also reaches this object's parameterValueChanged. On the
    // message thread, widgets therefore hear the read-back value before set_value01 runs its own
    // check.
    base.sendValueChangedMessageToListeners (value01);
}

void HostParameter::set_value01 (float value01)
{
    _set_and_notify (value01);
    // A skewed range can read the value back as a neighbouring float; the widget that set it
    // still hears the value it asked for.
    if (differs (get_value01(), value01))
        _on_value01_changed.emit (value01);
}

void HostParameter::set_value01_async (float value01)
{
    _set_and_notify (value01);
    if (differs (get_value01(), value01))
        _on_value01_changed.emit_async (value01);
}

void HostParameter::begin_gesture()
{
    parameter_.beginChangeGesture();
    _on_gesture_changed.emit (true);
}

void HostParameter::end_gesture()
{
    parameter_.endChangeGesture();
    _on_gesture_changed.emit (false);
}

// When notify_from_any_thread is false, a change that arrives off the message thread is dropped
// entirely.
void HostParameter::parameterValueChanged (int, float new_value)
{
    // Slots may touch the editor and emitting allocates: on the audio thread only the flag.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        _on_value01_changed.emit (new_value);
    else if (notify_from_any_thread_)
        changed_off_message_thread_.store (true);
}

void HostParameter::parameterGestureChanged (int, bool starting)
{
    // Gesture changes that arrive off the message thread are dropped, and no flag records them.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        _on_gesture_changed.emit (starting);
}

//==============================================================================
CachedValue::CachedValue (juce::ValueTree tree, juce::UndoManager* undo_manager)
    : tree_ (std::move (tree)), undo_manager_ (undo_manager)
{
    // The cache is filled before the listener is added, so it holds the property from the start
    // even if no change ever arrives.
    cached_.store (read_property());
    tree_.addListener (this);
}

CachedValue::~CachedValue()
{
    tree_.removeListener (this);
}

float CachedValue::read_property() const
{
    if (! tree_.isValid() || ! tree_.hasProperty (StateIds::value))
        return 0.0f;
    return (float) tree_.getProperty (StateIds::value);
}

void CachedValue::set_value (float x)
{
    // An equal value skips the write, so setting the same value adds no undo action and notifies
    // no one.
    if (! differs (x, get()))
        return;
    // The cache is stored before setProperty, so listeners that run inside setProperty already
    // read the new value.
    cached_.store (x);
    tree_.setProperty (StateIds::value, x, undo_manager_);
}

void CachedValue::set_value_without_undo (float x)
{
    if (! differs (x, get()))
        return;
    cached_.store (x);
    // Notifies the node's listeners only when the stored value changed.
    tree_.setProperty (StateIds::value, x, nullptr);
}

void CachedValue::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Re-reading the property here keeps the cache correct after undo, redo and loads, which write
    // the tree directly.
    if (tree == tree_ && property == StateIds::value)
        cached_.store (read_property());
}

//==============================================================================
ValueTreeParameter::ValueTreeParameter (juce::ValueTree tree, float min, float max, float default01, float centre,
                                        juce::UndoManager* undo_manager, const juce::String& short_name)
    : tree_ (tree),
      cache_ (tree, undo_manager),
      range_ (min, max, 0.0f, centre_skew (min, max, centre), false),
      default01_ (default01)
{
    // A node without type_id reads as "INVALID", and one without object_id reads as an empty
    // string.
    type_id = property_text (tree_, StateIds::type_id, "INVALID");
    object_id = property_text (tree_, StateIds::object_id, {});
    // A missing value is written as the default, in real units and without undo, so binding to a
    // fresh node adds no undo action.
    if (! tree_.hasProperty (StateIds::value))
        tree_.setProperty (StateIds::value, to_value (default01_), nullptr);
    tree_.addListener (this);
    undo_name = "Change Param " + short_name;
}

ValueTreeParameter::~ValueTreeParameter()
{
    tree_.removeListener (this);
}

void ValueTreeParameter::set_value01 (float value01)
{
    // value01 is clamped to 0..1 first, so 1.3 sets the range's maximum. The signal below carries
    // the value01 that was passed in.
    const float c = range_.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value01));
    // Through the undo manager: an action of the open transaction; the node's listeners (this
    // one among them) announce the written value at once.
    cache_.set_value (c);
    _on_value01_changed.emit (value01);
}

void ValueTreeParameter::set_value01_async (float value01)
{
    // Written without undo, so this set leaves no undo action.
    cache_.set_value_without_undo (range_.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value01)));
    _on_value01_changed.emit_async (value01);
}

void ValueTreeParameter::begin_gesture() { _on_gesture_changed.emit (true); }
void ValueTreeParameter::end_gesture() { _on_gesture_changed.emit (false); }

void ValueTreeParameter::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Undo, redo and sound loading reach the widgets this way.
    if (tree != tree_ || property != StateIds::value)
        return;
    // Mirrors the new property into the cache, doing nothing when it already matches, and
    // announces the value in normalised units.
    const float v = (float) tree.getProperty (StateIds::value);
    cache_.set_value (v);
    _on_value01_changed.emit (range_.convertTo0to1 (v));
}

//==============================================================================
ModulationDepthParam::ModulationDepthParam (juce::ValueTree tree, juce::UndoManager* undo_manager, const juce::String& short_name)
    : tree_ (tree), cache_ (tree, undo_manager)
{
    type_id = property_text (tree_, StateIds::type_id, "INVALID");
    object_id = property_text (tree_, StateIds::object_id, {});
    // A node without a value starts at depth 0, written without undo.
    if (! tree_.hasProperty (StateIds::value))
        tree_.setProperty (StateIds::value, 0.0f, nullptr);
    tree_.addListener (this);
    undo_name = "Change ModDepth " + short_name;
}

ModulationDepthParam::~ModulationDepthParam()
{
    tree_.removeListener (this);
}

void ModulationDepthParam::set_value01 (float value01)
{
    // The depth is 2 * value01 - 1, so 0.75 gives 0.5 and 0.5 gives 0.
    cache_.set_value (2.0f * value01 - 1.0f);
    _on_value01_changed.emit (value01);
}

void ModulationDepthParam::set_value01_async (float value01)
{
    cache_.set_value_without_undo (2.0f * value01 - 1.0f);
    _on_value01_changed.emit_async (value01);
}

void ModulationDepthParam::begin_gesture() { _on_gesture_changed.emit (true); }
void ModulationDepthParam::end_gesture() { _on_gesture_changed.emit (false); }

void ModulationDepthParam::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != tree_ || property != StateIds::value)
        return;
    const float depth = (float) tree.getProperty (StateIds::value);
    // Inverts set_value01's mapping: a depth of 0.5 gives (0.5 + 1) * 0.5 = 0.75.
    _on_value01_changed.emit ((depth + 1.0f) * 0.5f);
}
}
