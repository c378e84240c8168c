#pragma once

#include "synth/Synth.h"
#include "synth/Voice.h"

#include <juce_core/juce_core.h>

namespace vexa
{
// The largest of value_of (voice) over the synthesiser's active voices, stopping after as many as
// it counts active; 0 without a synthesiser or when none is active. Audio thread.
template <typename ValueOf>
float max_over_active_voices (const Synth* synth, ValueOf&& value_of) noexcept
{
    if (synth == nullptr)
        return 0.0f;
    float best = 0.0f;
    int seen = 0;
    const int active = synth->active_voices.load (std::memory_order_relaxed);
    for (int i = 0; i < synth->voices.size() && seen < active; ++i)
    {
        const auto* voice = synth->voices.getUnchecked (i);
        if (voice == nullptr || ! voice->is_active())
            continue;
        best = juce::jmax (best, value_of (voice));
        ++seen;
    }
    return best;
}
}
