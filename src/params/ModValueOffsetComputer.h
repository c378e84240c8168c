#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{
class IModSrc;
class ModulationDepthParam;
class Voice;

// The modulations of one destination parameter as parallel (source, depth) arrays. Immutable
// once published; holds its sources and depths alive while any holder keeps it.
// The sums run on the audio thread: no allocation, no lock.
struct ModValueOffsetComputer
{
    ModValueOffsetComputer() = default;
    ModValueOffsetComputer (const juce::Array<std::shared_ptr<IModSrc>>& sources,
                            const juce::Array<std::shared_ptr<ModulationDepthParam>>& depth_params);

    // offset: sum of depth x global value; offset2: sum of depth x secondary global value.
    void compute_offsets (float& offset, float& offset2) const noexcept;
    float compute_voice_offset (Voice* voice) const noexcept;
    bool has_modulations() const noexcept { return ! srcs.isEmpty(); }

    juce::Array<std::shared_ptr<IModSrc>> srcs;
    juce::Array<std::shared_ptr<ModulationDepthParam>> depths;
};
}
