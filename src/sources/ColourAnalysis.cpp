#include "sources/ColourAnalysis.h"

namespace vexa
{
juce::Colour colour_of_spectrum (const std::vector<float>&, double)
{
    return juce::Colour::fromHSV (0.0f, 0.0f, 0.5f, 1.0f);
}
}
