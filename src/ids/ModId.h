#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// Node type of one modulation. Equal to StateIds::MOD: identifiers compare by text.
inline const juce::Identifier MOD { "MOD" };
}
