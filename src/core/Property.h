#pragma once

#include "core/Signal.h"

#include <memory>

// Values that announce their changes through signals. Message thread only.
namespace vexa
{
// A named value with a change signal carrying the new value and a trigger without arguments.
// Always made with std::make_shared and shared by its SharedProperty handles.
template <typename T>
class Property : public virtual Receiver
{
public:
    Property (juce::String property_name, T initial) : name (std::move (property_name)), value (std::move (initial))
    {
        _set_debug_name();
    }

    ~Property() override { unlink_all(); }

    // Emits _on_change then _on_change_trigger when the value changed (a NaN always counts as a
    // change) or force is set. bailed_out: the property is gone; touch nothing of it.
    BailoutState set (T new_value, bool force = false)
    {
        if (new_value == value && ! force)
            return BailoutState::normal;

        value = std::move (new_value);

        if (_on_change.emit (value) == BailoutState::bailed_out)
            return BailoutState::bailed_out;

        return _on_change_trigger.emit();
    }

    Signal<T> _on_change { "Property::_on_change" };
    Signal<> _on_change_trigger { "Property::_on_change_trigger" };
    juce::String name;
    T value;

private:
    void _set_debug_name()
    {
        _on_change.set_debug_name (name.isEmpty() ? juce::String() : "Property " + name + ": _on_change");
        _on_change_trigger.set_debug_name (name.isEmpty() ? juce::String() : "Property " + name + ": _on_change_trigger");
    }
};

// A handle on a shared Property. Each handle repeats the property's signals with its own, so a
// listener's connection ends with the handle it connected to.
template <typename T>
class SharedProperty : public Receiver
{
public:
    SharedProperty (juce::String handle_name, T initial)
        : name (std::move (handle_name)), property_ (std::make_shared<Property<T>> (name, std::move (initial)))
    {
        _connect();
        _set_debug_name();
    }

    // Shares other's property, but none of other's listeners.
    SharedProperty (const SharedProperty& other) : Receiver(), name (other.name), property_ (other.property_)
    {
        _connect();
        _set_debug_name();
    }

    SharedProperty& operator= (const SharedProperty&) = delete;

    ~SharedProperty() override { unlink_all(); }

    // From now on this handle follows other's property; every listener of this handle is dropped.
    void share (const SharedProperty& other)
    {
        property_ = other.property_;
        _on_change.unlink_all();
        _on_change_trigger.unlink_all();
        unlink_all();
        _connect();
    }

    Property<T>& get() const noexcept { return *property_; }
    Property<T>* operator->() const noexcept { return property_.get(); }
    const std::shared_ptr<Property<T>>& get_shared() const noexcept { return property_; }

    Signal<T> _on_change { "SharedProperty::_on_change" };
    Signal<> _on_change_trigger { "Property::_on_change_trigger" };
    juce::String name;

private:
    void _connect()
    {
        property_->_on_change.add_connection (this, [this] (T v) { _on_change.emit (v); });
        property_->_on_change_trigger.add_connection (this, [this] { _on_change_trigger.emit(); });
    }

    void _set_debug_name()
    {
        _on_change.set_debug_name (name.isEmpty() ? juce::String() : "SharedProperty " + name + "::_on_change");
    }

    std::shared_ptr<Property<T>> property_;
};

// A plain value with one change signal, for editor states that outlive the editor window.
template <typename T>
struct UixState
{
    UixState() = default;
    explicit UixState (T initial) : value (std::move (initial)) {}

    // Stores and emits only when the value differs, by the type's own comparison.
    void set (T new_value)
    {
        if (new_value != value)
        {
            value = std::move (new_value);
            _on_change.emit (value);
        }
    }

    T value {};
    Signal<T> _on_change { "UixState::_on_change" };
};
}
