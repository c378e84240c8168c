#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vexa
{
// The display colour of a layer's magnitude spectrum (bins 0 .. n-1 spanning 0 Hz to half the
// rate): hue from the nearest colour prototypes, saturation from how peaky it is, brightness
// from its centroid.
// Not built yet: every spectrum gets the same mid grey until the prototype table arrives.
// Threads: the re-synthesis thread.
juce::Colour colour_of_spectrum (const std::vector<float>& spectrum, double sample_rate);
}
