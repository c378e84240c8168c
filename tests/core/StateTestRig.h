#pragma once

#include "InstanceLog.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "processor/TestProcessor.h"

namespace vexa::test
{
// A few host parameters with non-trivial ranges.
inline juce::AudioProcessorValueTreeState::ParameterLayout state_test_layout()
{
    return { std::make_unique<juce::AudioParameterFloat> ("master_gain", "Gain", juce::NormalisableRange<float> (-60.0f, 12.0f), -6.0f),
             std::make_unique<juce::AudioParameterFloat> ("fil_cutoff", "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f), 1000.0f),
             std::make_unique<juce::AudioParameterChoice> ("osc_mode", "Mode", juce::StringArray { "wave", "sample", "grain" }, 1) };
}

// Stands in for the parameter registry until it exists: a listener of the whole tree that only
// follows children entering and leaving, and writes them into a journal.
struct RegistryStandIn : TheState::Listener
{
    explicit RegistryStandIn (juce::StringArray& journal) : TheState::Listener ({}), out (journal) {}

    void child_added (juce::ValueTree&, juce::ValueTree& child) override { out.add ("reg added " + child.getType()); }
    void child_removed (juce::ValueTree&, juce::ValueTree& child, int index) override
    {
        out.add ("reg removed " + child.getType() + " " + juce::String (index));
    }

    juce::StringArray& out;
};

// One instance's undo manager, state lock, parameters and state, built the way the audio model
// builds them.
struct StateRig
{
    StateRig()
        : undo (log.id, 30000, 500),
          hosted (&undo, state_test_layout()),
          state (std::make_shared<TheState> (log.owner, std::make_shared<LockWithCounter>(), &hosted.state, &undo, nullptr))
    {
    }

    InstanceLog log;
    VexaUndoManager undo;
    HostedParameters hosted;
    std::shared_ptr<TheState> state;
};
}
