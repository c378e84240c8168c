#pragma once

#include "ids/Invalid.h"

namespace vexa
{
// Node type of the preset metadata part below PARTS; the preset library reads tags and author
// from it in preset files.
inline const juce::Identifier KORV_SPECIFIC_STATE { "KORV_SPECIFIC_STATE" };
}
