#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{
// Stands in for the real processor until it exists: one stereo output bus "Output",
// MIDI in, MPE-capable, and it renders silence. Host threads as JUCE defines them.
class SilentPlaceholderProcessor final : public juce::AudioProcessor
{
public:
    SilentPlaceholderProcessor();

    const juce::String getName() const override { return "Ombrex"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sample_rate, int max_block) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
}
