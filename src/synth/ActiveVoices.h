#pragma once

#include "synth/Synth.h"
#include "synth/Voice.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vexa
{
// The strongest value_of (voice) over the synthesiser's active voices, stopping after as many as
// it counts active: the largest, or with two_sided the one farthest from 0 (ties keep the positive
// one found first); 0 without a synthesiser or when none is active. Audio thread.
template <typename ValueOf>
float max_over_active_voices (const Synth* synth, ValueOf&& value_of, bool two_sided = false) noexcept
{
    if (synth == nullptr)
        return 0.0f;
    float best = 0.0f;
    int seen = 0;
    const int active = synth->active_voices.load (std::memory_order_relaxed);
    for (int i = 0; i < synth->voices.size() && seen < active; ++i)
    {
        auto* voice = synth->voices.getUnchecked (i);
        if (voice == nullptr || ! voice->is_active())
            continue;
        const float v = value_of (voice);
        if (v > best || (two_sided && std::abs (v) > std::abs (best)))
            best = v;
        ++seen;
    }
    return best;
}
}
