#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// The selected-source value of the modulation strip, and the tab name, when no source is selected.
inline const juce::String NOSRC ("NOSRC");
}
