#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// Controller number of a MIDI or CC source. Equal to StateIds::CC_NUM: identifiers compare by text.
inline const juce::Identifier CC_NUM { "CC_NUM" };
}
