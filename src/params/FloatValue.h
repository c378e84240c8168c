#pragma once

#include "core/Signal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vexa
{
// The one value interface that parameters, syncers and depth sliders bind to: a float in real
// units with a range, a normalised view, a default, a value signal and a gesture signal.
// Reads (get_value, get_value01, get_range) are safe on the audio thread: no lock, no
// allocation. Sets, gestures and signals belong to the message thread.
class FloatValue
{
public:
    FloatValue();
    virtual ~FloatValue() = default;

    FloatValue (const FloatValue&) = delete;
    FloatValue& operator= (const FloatValue&) = delete;

    // Cached: the range mapping is recomputed only when the real value changed.
    virtual float get_value01() const noexcept;
    virtual float get_value() const noexcept = 0;
    virtual float get_default_value01() const = 0;
    // As set_value01, but the value's own extra emission is delivered on the message thread.
    virtual void set_value01_async (float value01) = 0;
    virtual void begin_gesture() = 0;
    virtual void end_gesture() = 0;
    virtual void set_value01 (float value01) = 0;
    virtual const juce::NormalisableRange<float>& get_range() const noexcept = 0;

    void set_default_conversion_methods (int decimals);
    // Skipped (no gesture, no signal) when the value is within 1e-6 of the default.
    void reset_to_default();
    float get_default_value() const;
    float to_value (float value01) const;
    float to_value01 (float value) const;

    std::function<juce::String (float)> value_to_text;
    std::function<float (const juce::String&)> text_to_value;

    Signal<float> _on_value01_changed { "FloatValue::_on_value01_changed" };
    Signal<bool> _on_gesture_changed { "FloatValue::_on_gesture_changed" };

    juce::String undo_name;
    juce::String type_id;
    juce::String object_id;

private:
    // The real value and its normalised form in one word, so that two threads refreshing the
    // cache at once can never leave a value paired with another value's normalised form.
    mutable std::atomic<std::uint64_t> last_values_;
};

// A view of one host parameter; the processor owns the parameter, which must outlive this.
// A host change off the message thread never emits here: for an automatable parameter it only
// raises the changed flag, which the parameter registry's timer turns into a value signal.
class HostParameter : public FloatValue, private juce::AudioProcessorParameter::Listener
{
public:
    HostParameter (juce::AudioParameterFloat& parameter, int decimals, bool notify_from_any_thread);
    ~HostParameter() override;

    float get_value() const noexcept override;
    float get_default_value01() const override;
    void set_value01_async (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value01 (float value01) override;
    const juce::NormalisableRange<float>& get_range() const noexcept override;

    juce::AudioParameterFloat& get_parameter() const noexcept { return parameter_; }

    // Message thread: whether a host change arrived off the message thread since the last call.
    bool take_changed_flag() noexcept { return changed_off_message_thread_.exchange (false); }

    // Message thread: stops listening to the host parameter. The registry calls it as it goes,
    // since the release pool may free this view after the processor freed the parameter.
    void detach();

private:
    void parameterValueChanged (int index, float new_value) override;
    void parameterGestureChanged (int index, bool starting) override;
    void _set_and_notify (float value01);

    juce::AudioParameterFloat& parameter_;
    const bool notify_from_any_thread_;
    std::atomic<bool> changed_off_message_thread_ { false };
    bool attached_ = true;
};

// A float copy of a node's "value" property, so that readers never touch the tree.
class CachedValue : private juce::ValueTree::Listener
{
public:
    CachedValue (juce::ValueTree tree, juce::UndoManager* undo_manager);
    ~CachedValue() override;

    float get() const noexcept { return cached_.load (std::memory_order_relaxed); }
    // The word get reads, for readers that keep its address.
    const std::atomic<float>& get_word() const noexcept { return cached_; }
    // The property as float; 0 for an invalid node or a missing property.
    float read_property() const;
    // Undoable write through the undo manager; nothing when x is the cached value.
    void set_value (float x);
    void set_value_without_undo (float x);

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree tree_;
    juce::UndoManager* undo_manager_;
    std::atomic<float> cached_ { 0.0f };
};

// A parameter kept as the "value" property (real units) of a DYN_PARAM node. Sets are undoable.
class ValueTreeParameter : public FloatValue, private juce::ValueTree::Listener
{
public:
    ValueTreeParameter (juce::ValueTree tree, float min, float max, float default01, float centre,
                        juce::UndoManager* undo_manager, const juce::String& short_name);
    ~ValueTreeParameter() override;

    float get_value() const noexcept override { return cache_.get(); }
    // The word get_value reads; lives as long as this parameter.
    const std::atomic<float>& get_value_word() const noexcept { return cache_.get_word(); }
    float get_default_value01() const override { return default01_; }
    void set_value01_async (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value01 (float value01) override;
    const juce::NormalisableRange<float>& get_range() const noexcept override { return range_; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree tree_;
    CachedValue cache_;
    juce::NormalisableRange<float> range_;
    float default01_;
};

// The depth (-1..1) of one modulation, kept as the "value" property of its node. Its default is
// depth 0, the middle of the normalised range, so that a reset removes the modulation's effect.
class ModulationDepthParam : public FloatValue, private juce::ValueTree::Listener
{
public:
    ModulationDepthParam (juce::ValueTree tree, juce::UndoManager* undo_manager, const juce::String& short_name);
    ~ModulationDepthParam() override;

    float get_value() const noexcept override { return cache_.get(); }
    float get_value01() const noexcept override { return (cache_.get() + 1.0f) * 0.5f; }
    float get_default_value01() const override { return 0.5f; }
    void set_value01_async (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value01 (float value01) override;
    const juce::NormalisableRange<float>& get_range() const noexcept override { return range_; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::ValueTree tree_;
    CachedValue cache_;
    juce::NormalisableRange<float> range_ { -1.0f, 1.0f, 0.0f, 1.0f, false };
};
}
