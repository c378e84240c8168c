#pragma once

#include "core/LockWithCounter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{
class BlockStripState;
class ModulationRegistry;
class ParamRegistry;
class PluginParam;
class VexaUndoManager;

// What the engine's strips and blocks read of the audio model: its undo manager, state lock,
// parameter and modulation registries, and the list of its strips. The model grows from this.
// Message thread only.
class Model
{
public:
    Model() = default;
    virtual ~Model() = default;

    Model (const Model&) = delete;
    Model& operator= (const Model&) = delete;

    // The registered parameter of that id; empty without a registry or for an unknown id.
    std::shared_ptr<PluginParam> get_param (const juce::String& id) const;

    VexaUndoManager* undo_manager = nullptr;
    std::shared_ptr<LockWithCounter> state_lock;
    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<ModulationRegistry> modulation_registry;
    // Not owning: each strip appends itself and lives as long as the model.
    juce::Array<BlockStripState*> block_strips;
};
}
