#pragma once

#include "core/Signal.h"
#include "params/IModSys.h"

#include <memory>

namespace vexa
{
// Rebuilds a destination's offset computer whenever one of its modulations comes or goes and
// hands it to the audio thread through the parameter's offsets and the modulated list.
// Message thread only, synchronously inside the tree change that caused it.
class ModulationUpdater : public Receiver
{
public:
    // Connects to the modulation registry of the hub, which must exist already.
    explicit ModulationUpdater (std::shared_ptr<IModSys> sys);
    ~ModulationUpdater() override;

    void on_modulation_added (juce::String src_uuid, juce::String dest_id);
    // When the last modulation went, every offset of the parameter is 0 before this returns.
    void on_modulation_removed (juce::String src_uuid, juce::String dest_id);

private:
    std::shared_ptr<IModSys> _mod_sys;
};
}
