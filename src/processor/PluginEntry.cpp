#include "processor/TheProcessor.h"

// The host's factory call lands here, in every plug-in format.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vexa::TheProcessor();
}
