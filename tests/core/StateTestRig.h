#pragma once

#include "InstanceLog.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa::test
{
// Hosts the value-tree state of a few host parameters with non-trivial ranges, root "Korv_Plugin".
class StateTestProcessor : public juce::AudioProcessor
{
public:
    explicit StateTestProcessor (juce::UndoManager* undo)
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())),
          parameters (*this, undo, "Korv_Plugin", _layout())
    {
    }

    const juce::String getName() const override { return "state test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout _layout()
    {
        return { std::make_unique<juce::AudioParameterFloat> ("master_gain", "Gain", juce::NormalisableRange<float> (-60.0f, 12.0f), -6.0f),
                 std::make_unique<juce::AudioParameterFloat> ("fil_cutoff", "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f), 1000.0f),
                 std::make_unique<juce::AudioParameterChoice> ("osc_mode", "Mode", juce::StringArray { "wave", "sample", "grain" }, 1) };
    }
};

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
          processor (&undo),
          state (std::make_shared<TheState> (log.owner, std::make_shared<LockWithCounter>(), &processor.parameters, &undo, nullptr))
    {
    }

    InstanceLog log;
    VexaUndoManager undo;
    StateTestProcessor processor;
    std::shared_ptr<TheState> state;
};
}
