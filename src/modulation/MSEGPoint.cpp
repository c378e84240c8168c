/*
 * Converts one MSEG break-point to and from its stored array: the marker, then x, y and curve
 * widened to double. Reading takes elements 1 to 3 by position and never checks the marker.
 */
#include "modulation/MSEGPoint.h"

namespace vexa
{
namespace
{
    float number_or_zero (const juce::var& element)
    {
        // A bool counts as a number here, so true reads as 1 and false as 0.
        if (element.isDouble() || element.isInt() || element.isInt64() || element.isBool())
            return static_cast<float> (static_cast<double> (element));
        return 0.0f;
    }
}

juce::var MSEGPoint::to_var() const
{
    juce::Array<juce::var> form;
    form.ensureStorageAllocated (4);
    form.add (marker);
    form.add ((double) x);
    form.add ((double) y);
    form.add ((double) curve);
    return form;
}

MSEGPoint MSEGPoint::from_var (const juce::var& value)
{
    const auto* form = value.getArray();
    if (form == nullptr || form->size() < 4)
        return {};
    return { number_or_zero (form->getReference (1)), number_or_zero (form->getReference (2)),
             number_or_zero (form->getReference (3)) };
}
}
