/*
 * Looks parameters up through the shared registry, giving an empty pointer without one.
 */
#include "processor/Model.h"

#include "processor/ParamRegistry.h"

namespace vexa
{
std::shared_ptr<PluginParam> Model::get_param (const juce::String& id) const
{
    if (param_registry == nullptr)
        return {};
    return param_registry->get_param (id);
}
}
