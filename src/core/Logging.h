#pragma once

#include <juce_core/juce_core.h>

// Mix-in of the objects that belong to one plug-in instance: their lines carry its id. Only the
// object that opened the instance (the processor) closes it.
namespace vexa
{
class Logging
{
public:
    Logging (int instance_id, bool owns_instance) noexcept : instance_id (instance_id), owns_instance (owns_instance) {}

    // Copies the owner's id without owning the instance.
    Logging (const Logging& owner) noexcept : instance_id (owner.instance_id), owns_instance (false) {}
    Logging& operator= (const Logging&) = delete;

    ~Logging();

    void log (const juce::String& message) const;
    void log_error (const juce::String& message) const;

    int get_instance_id() const noexcept { return instance_id; }

protected:
    int instance_id;
    bool owns_instance;
};
}
