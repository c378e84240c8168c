/*
 * Sends each line with the instance id to the current plug-in log, dropping it when none exists;
 * only an owning object closes the instance on destruction.
 */
#include "core/Logging.h"
#include "core/PluginLog.h"

namespace vexa
{
Logging::~Logging()
{
    if (owns_instance)
        if (auto* current = PluginLog::get_current())
            current->close_instance (instance_id);
}

void Logging::log (const juce::String& message) const
{
    if (auto* current = PluginLog::get_current())
        current->log (message, instance_id);
}

void Logging::log_error (const juce::String& message) const
{
    if (auto* current = PluginLog::get_current())
        current->log_error (message, instance_id);
}
}
