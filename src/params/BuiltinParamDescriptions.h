#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{
// The parameters that no block list or host table declares: the modulation amount "amt" and
// the seven envelope parameters of the envelope sources' DYN_PARAM nodes, in registration order.
// They are registered when the description registry comes into being, before any processor.
struct BuiltinParamEntry
{
    const char* id;
    const char* short_name;
    const char* name;
    float min;
    float max;
    float default01;
    float centre;
    bool automatable;
};

const std::vector<BuiltinParamEntry>& builtin_param_entries();
}
