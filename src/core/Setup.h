#pragma once

#include "core/Signal.h"
#include "core/ValueTreeSignals.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <memory>

namespace vexa
{
// A small key/value store beside the sound (never in the state tree, never undone), saved to and
// loaded from setup files. Every change of a key is announced as (key, value); `modified` says
// whether the store changed since it was last saved or loaded. Message thread; no lock.
struct Setup : public Receiver
{
    explicit Setup (juce::String type);
    ~Setup() override;

    // A user edit: changes only keys that exist, and marks the store modified.
    void set_value (juce::String key, juce::var value);
    // Publishes a key, adding it when missing; leaves `modified` alone.
    void _init_value (juce::String key, juce::var value);
    void set_modified (bool new_modified);

    // Both return the message for the user; neither logs. A failed save or load changes nothing,
    // and a failed save leaves any previous file whole. A load takes only a file that holds a
    // tree of this store's own type; an empty file is refused too.
    juce::String save (juce::File file, bool clear_modified);
    juce::String load (juce::File file);

    juce::ValueTree tree;
    ValueTreeSignals signals;
    bool modified = false;
    Signal<juce::String, juce::var> _on_value_change;
    Signal<bool> _on_modified_change;
};

namespace setup_detail
{
    inline juce::String from_var (const juce::var& v, juce::String*) { return v.toString(); }
    inline double from_var (const juce::var& v, double*) { return (double) v; }
    inline int from_var (const juce::var& v, int*) { return (int) v; }
    inline juce::var from_var (const juce::var& v, juce::var*) { return v; }

    inline bool differs (const juce::String& a, const juce::String& b) { return a != b; }
    inline bool differs (double a, double b) { return std::isnan (a) || std::isnan (b) || a != b; }
    inline bool differs (int a, int b) { return a != b; }
    inline bool differs (const juce::var& a, const juce::var& b) { return ! (a == b); }
}

// One key of a store with its value as T, following every announcement of the key.
template <typename T>
struct SetupVal : public Receiver
{
    SetupVal (std::shared_ptr<Setup> store, juce::String key_name, T default_value)
        : setup (std::move (store)), key (std::move (key_name)), value (default_value)
    {
        setup->_init_value (key, juce::var (default_value));
        setup->_on_value_change.add_connection (this, [this] (juce::String k, juce::var v)
        {
            if (k != key)
                return;
            auto converted = setup_detail::from_var (v, static_cast<T*> (nullptr));
            if (setup_detail::differs (converted, value))
            {
                value = converted;
                _on_change.emit (value);
            }
        });
    }

    ~SetupVal() override { unlink_all(); }

    // The cached value follows through the store's announcement.
    void set (T new_value) { setup->set_value (key, juce::var (new_value)); }

    std::shared_ptr<Setup> setup;
    juce::String key;
    Signal<T> _on_change;
    T value;
};
}
