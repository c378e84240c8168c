#pragma once

#include "dsp/ParamSmoother.h"

namespace vexa
{
// A dry/wet mix whose wet gain is the product of two ramps, an on/off ramp and a mix ramp, as a
// filter section and a module chain both fade their output in.

// Both ramps at rest with the wet gain at 1: the wet samples stand as they are.
inline bool rests_fully_wet (const ParamSmoother& on, const ParamSmoother& mix) noexcept
{
    return ! (on.is_moving() || mix.is_moving()) && on.get_target() * mix.get_target() == 1.0f;
}

// out = (1 - g) dry + g wet over both channels, g = on x mix advancing a sample at a time; out
// may be the dry or the wet samples themselves. Ramps at rest hold one gain for the whole block,
// so most blocks mix with a constant.
inline void ramped_crossfade (ParamSmoother& on, ParamSmoother& mix, const float* dry_left, const float* dry_right,
                              const float* wet_left, const float* wet_right, float* out_left, float* out_right,
                              int n) noexcept
{
    const auto crossfade = [&] (auto&& next_gain)
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = next_gain();
            out_left[i] = (1.0f - g) * dry_left[i] + g * wet_left[i];
            out_right[i] = (1.0f - g) * dry_right[i] + g * wet_right[i];
        }
    };
    if (! (on.is_moving() || mix.is_moving()))
    {
        const float g = on.get_target() * mix.get_target();
        crossfade ([g] { return g; });
    }
    else
    {
        crossfade ([&on, &mix] { return on.next() * mix.next(); });
    }
}
}
