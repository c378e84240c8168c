#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
class ModSrcRegistry;
class ModulationRegistry;
class ModSrcProvider;
class ModStripState;
class ParamRegistry;
class ModulationUpdater;
class Voice;

// The modulation hub through which the modulation objects find each other. Not owning: each
// object writes itself in at construction and clears its field when it goes. Message thread.
struct IModSys
{
    ModSrcRegistry* mod_src_registry = nullptr;
    ModulationRegistry* modulation_registry = nullptr;
    ModSrcProvider* mod_src_provider = nullptr;
    ModStripState* mod_strip_state = nullptr;
    ParamRegistry* param_registry = nullptr;
    ModulationUpdater* modulation_updater = nullptr;
    // The synthesiser's own list of its voices, set once the synthesiser exists.
    const juce::Array<Voice*>* voices = nullptr;
};
}
