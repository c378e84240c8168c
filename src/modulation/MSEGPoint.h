#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// One break-point of an MSEG shape and its stored form: an array of four doubles, a marker then
// x, y and curve, each widened exactly from its float, so that a shape reads back bit for bit.
// Value type; any thread but the audio thread for the conversions (they allocate).
struct MSEGPoint
{
    float x = 0.0f;
    float y = 0.0f;
    // Bend of the segment from this point to the next: 0 straight, the sign the direction.
    float curve = 0.0f;

    // Written into every stored point; never checked when reading.
    static constexpr double marker = 2473187.314;

    juce::var to_var() const;

    // Elements 1, 2 and 3 by position. Stored data is outside input: a value that is no array of
    // at least four elements reads as the default point, and an element that is not a number
    // reads as 0.
    static MSEGPoint from_var (const juce::var& value);
};
}
