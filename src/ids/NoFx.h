#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// Marker text for "no effect selected".
inline const juce::String NOFX { "NOFX" };
}
