/*
 * Helpers for modulation tests. FakeSource is a modulation source whose values the test sets
 * directly: one global value and one per voice, picked by the voice's id. FakeVoice exists only to
 * give a Voice a chosen id. modulate pairs sources with depths into a ModValueOffsetComputer,
 * publishes it into a parameter's modulation and returns it so the test can keep it.
 */
#pragma once

#include "ids/StateIds.h"
#include "params/FloatValue.h"
#include "params/IModSrc.h"
#include "params/ModValueOffsetComputer.h"
#include "params/PluginParam.h"
#include "synth/Voice.h"

#include <array>
#include <atomic>

namespace vexa::test
{
// A source with a settable global value and one value per voice.
struct FakeSource : IModSrc
{
    // No further object is passed to the IModSrc base, and the uuid defaults to "fake" so tests
    // that need one source can omit it.
    explicit FakeSource (juce::String uuid = "fake") : IModSrc (std::move (uuid), nullptr) {}

    std::atomic<float> global { 0.0f };
    // Atomics, so a test thread can set values while another thread reads them without a data
    // race.
    std::array<std::atomic<float>, 32> per_voice {};

    float get_value (Voice* voice) override
    {
        // Voices with ids 0 to 31 read their own slot; a null voice or any other id reads the
        // global value. The unsigned cast sends negative ids to the global branch as well: -1
        // becomes a huge value that fails the size check.
        return voice != nullptr && (unsigned) voice->id < per_voice.size() ? per_voice[(size_t) voice->id].load() : global.load();
    }
    float get_global_value() override { return global.load(); }
    juce::String get_type_name() override { return "FAKE"; }
};

struct FakeVoice : Voice
{
    // id is set in the body because it is a member of the Voice base, not a constructor argument.
    explicit FakeVoice (int index) { id = index; }
};

// Publishes a computer of (source, depth) pairs into the parameter.
inline std::shared_ptr<ModValueOffsetComputer> modulate (PluginParam& param,
                                                         std::initializer_list<std::pair<std::shared_ptr<IModSrc>, float>> pairs)
{
    juce::Array<std::shared_ptr<IModSrc>> sources;
    juce::Array<std::shared_ptr<ModulationDepthParam>> depths;
    for (const auto& [source, depth] : pairs)
    {
        // Each depth gets its own MOD node whose value property holds the depth, since
        // ModulationDepthParam reads its value from such a node.
        juce::ValueTree node (StateIds::MOD);
        node.setProperty (StateIds::value, depth, nullptr);
        sources.add (source);
        depths.add (std::make_shared<ModulationDepthParam> (node, nullptr, "mod_depth"));
    }
    // Sources and depths are added in the same loop, so index i of each array belongs to the same
    // pair.
    auto computer = std::make_shared<ModValueOffsetComputer> (sources, depths);
    param.modulation.publish (computer);
    return computer;
}
}
