/*
 * Sums the modulation of one destination: each source's value times its depth, once for the global
 * values and once per voice, with depths read afresh on every call.
 */
#include "params/ModValueOffsetComputer.h"

#include "params/FloatValue.h"
#include "params/IModSrc.h"

namespace vexa
{
ModValueOffsetComputer::ModValueOffsetComputer (const juce::Array<std::shared_ptr<IModSrc>>& sources,
                                                const juce::Array<std::shared_ptr<ModulationDepthParam>>& depth_params)
    : srcs (sources), depths (depth_params)
{
    jassert (srcs.size() == depths.size());
}

void ModValueOffsetComputer::compute_offsets (float& offset, float& offset2) const noexcept
{
    offset = 0.0f;
    offset2 = 0.0f;
    // The loop stops at the shorter array, so index i is valid in both arrays even when their
    // sizes differ in a release build.
    const int n = juce::jmin (srcs.size(), depths.size());
    for (int i = 0; i < n; ++i)
    {
        const float depth = depths.getReference (i)->get_value();
        auto& src = *srcs.getReference (i);
        offset += src.get_global_value() * depth;
        offset2 += src.get_global_value_2() * depth;
    }
}

float ModValueOffsetComputer::compute_voice_offset (Voice* voice) const noexcept
{
    float sum = 0.0f;
    const int n = juce::jmin (srcs.size(), depths.size());
    for (int i = 0; i < n; ++i)
        sum += srcs.getReference (i)->get_value (voice) * depths.getReference (i)->get_value();
    return sum;
}
}
