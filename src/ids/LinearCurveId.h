#pragma once

#include "ids/Invalid.h"

namespace vexa
{
// Property holding a source's response curve in the stored form of a linear curve.
inline const juce::Identifier LINEAR_CURVE { "LINEAR_CURVE" };
}
