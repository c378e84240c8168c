#pragma once

namespace vexa
{
class Voice;

// A modulation source as the modulation offsets read it: one value per voice and a global value.
// Audio thread (offsets) and message thread (value bars). The sources' full interface grows from this.
class IModSrc
{
public:
    virtual ~IModSrc() = default;

    // Null voice: the global value.
    virtual float get_value (Voice* voice) = 0;
    virtual float get_global_value() = 0;
    // Summed apart from the global value; a source that does not override it gives its global value.
    virtual float get_global_value_2() { return get_global_value(); }
};
}
