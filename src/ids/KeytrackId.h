#pragma once

#include "ids/Invalid.h"

namespace vexa
{
// The key-tracking source's node type, for sources that need no other state identifier.
// Equal to StateIds::KEYTRACK: identifiers compare by text.
inline const juce::Identifier KEYTRACK { "KEYTRACK" };
}
