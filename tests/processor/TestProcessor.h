/*
 * A processor that does nothing, plus two holders that attach an AudioProcessorValueTreeState to
 * it, so tests can exercise host parameters without the plugin. HostedParameters takes a whole
 * layout and an optional undo manager. OneHostParameter registers one declaration, builds a layout
 * holding just that parameter and exposes it as a float parameter.
 */
#pragma once

#include "params/ParamDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa::test
{
// A processor that does nothing, to host the value-tree state of host parameters in tests.
class TestProcessor : public juce::AudioProcessor
{
public:
    // One stereo output bus, no input.
    TestProcessor() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}

    const juce::String getName() const override { return "test"; }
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
};

// The host parameters of every registered description, in a value-tree state of type "Korv_Plugin".
struct HostedParameters
{
    explicit HostedParameters (juce::UndoManager* undo = nullptr,
                               juce::AudioProcessorValueTreeState::ParameterLayout layout = {})
        : state (processor, undo, "Korv_Plugin", std::move (layout))
    {
    }

    // Declared before state so it is constructed first: the state's constructor takes this
    // processor.
    TestProcessor processor;
    juce::AudioProcessorValueTreeState state;
};

// One host parameter, registered from its declaration, in a value-tree state of its own.
struct OneHostParameter
{
    explicit OneHostParameter (const ParamDecl& decl)
    {
        register_description (decl);
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (ParamDescription::find (decl.id)._create_ranged_audio_parameter (nullptr));
        // The holder is built only after the layout is filled, because the value-tree state takes
        // its parameters when it is constructed.
        hosted = std::make_unique<HostedParameters> (nullptr, std::move (layout));
        // The cast gives null when the created parameter is not a float parameter.
        parameter = dynamic_cast<juce::AudioParameterFloat*> (hosted->state.getParameter (decl.id));
    }

    std::unique_ptr<HostedParameters> hosted;
    juce::AudioParameterFloat* parameter = nullptr;
};
}
