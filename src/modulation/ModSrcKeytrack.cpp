/*
 * Fixes each voice's keytrack value once, at note start: the note is scaled to 0..1, passed
 * through the curve and stored in an atomic slot indexed by voice id. Reads return the asking
 * voice's slot, or in mono mode the most recently started voice's slot. The global value is the
 * largest slot among the active voices.
 */
#include "modulation/ModSrcKeytrack.h"

#include "ids/LinearCurveId.h"
#include "synth/ActiveVoices.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

namespace vexa
{
ModSrcKeytrack::ModSrcKeytrack (juce::ValueTree source_tree, juce::String src_uuid, const Synth* owner_synth)
    : IModSrc (std::move (src_uuid), owner_synth),
      tree (std::move (source_tree)),
      values ((size_t) (owner_synth != nullptr ? owner_synth->voice_count : 24)),
      curve (std::make_shared<LinearCurve> (tree, owner_synth != nullptr ? owner_synth->undo_manager : nullptr, LINEAR_CURVE))
{
    for (auto& v : values)
        v.store (0.0f);
    init_number_from_tree (tree);
}

float ModSrcKeytrack::_value_at (int index) const noexcept
{
    // An index outside the slots reads 0 instead of touching memory.
    return index >= 0 && index < (int) values.size() ? values[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
}

int ModSrcKeytrack::_mono_latest() const noexcept
{
    return synth != nullptr && synth->book.mono ? synth->book.latest_voice : -1;
}

void ModSrcKeytrack::note_started (Voice* voice)
{
    if (voice == nullptr || voice->id < 0 || voice->id >= (int) values.size())
        return;
    // Note 64 gives 64 / 127 ≈ 0.504 before the curve maps it.
    const float note = (float) voice->get_note().initialNote / 127.0f;
    // A voice whose id has no slot is ignored here and later reads 0.
    values[(size_t) voice->id].store (curve->map (note), std::memory_order_release);
}

float ModSrcKeytrack::get_value (Voice* voice)
{
    if (const int latest = _mono_latest(); latest >= 0)
        return _value_at (latest);
    if (voice == nullptr)
        return get_global_value();
    return _value_at (voice->id);
}

float ModSrcKeytrack::get_global_value()
{
    if (const int latest = _mono_latest(); latest >= 0)
        return _value_at (latest);
    // In poly mode, the global value is the highest value among the active voices.
    return vexa::max_over_active_voices (synth, [this] (const Voice* voice) { return _value_at (voice->id); });
}
}
