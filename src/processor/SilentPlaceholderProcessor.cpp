/*
 * A processor with one stereo output and no inputs that renders silence and consumes all incoming
 * MIDI.
 */
#include "processor/SilentPlaceholderProcessor.h"

namespace vexa
{
SilentPlaceholderProcessor::SilentPlaceholderProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

bool SilentPlaceholderProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Any input bus is rejected, even a disabled one.
    return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void SilentPlaceholderProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Clears the buffer, since hosts may pass in buffers holding old content.
    buffer.clear();
    midi.clear();
}
}
