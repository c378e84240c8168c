/*
 * Holds one atomic float per voice plus a trailing global slot, and turns a raw slot into the
 * value modulation targets see: raw, then the response curve in its bipolar or unipolar mapping,
 * then the modulation chain. The message-thread setters keep an attached chain in step. set_chain
 * links the chain back to this store and passes it the bipolar flag and sample rate, while
 * set_bipolar and set_sample_rate forward their changes. A voice maps to its slot by id, and any
 * voice without a valid slot falls back to the global one.
 */
#include "modulation/ModSrcValues.h"

#include "synth/ActiveVoices.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <cmath>

namespace vexa
{
// Example: 16 voices give 17 entries, with index 16 as the global slot.
ModSrcValues::ModSrcValues (const Synth* owner_synth, IModSrc* owner_source)
    : values ((size_t) (owner_synth != nullptr ? owner_synth->voice_count : 24) + 1), synth (owner_synth), owner (owner_source)
{
    for (auto& v : values)
        v.store (0.0f);
}

ModSrcValues::~ModSrcValues()
{
    // The back-pointer is cleared only while the chain still points here, so a chain moved to
    // another store keeps that link.
    if (chain != nullptr && chain->mod_values == this)
        chain->mod_values = nullptr;
}

void ModSrcValues::set_chain (std::shared_ptr<IModChain> new_chain)
{
    if (chain != nullptr && chain->mod_values == this)
        chain->mod_values = nullptr;
    chain = std::move (new_chain);
    if (chain == nullptr)
        return;
    chain->mod_values = this;
    chain->set_mod_flag (is_bipolar());
    // sample_rate starts at -1, so a chain attached before any rate is known gets prepared later
    // through set_sample_rate.
    if (sample_rate > 0.0)
        chain->prepare (sample_rate);
}

void ModSrcValues::set_bipolar (bool is_bipolar)
{
    bipolar.store (is_bipolar, std::memory_order_relaxed);
    if (chain != nullptr)
        chain->set_mod_flag (is_bipolar);
}

void ModSrcValues::set_sample_rate (double rate)
{
    sample_rate = rate;
    if (chain != nullptr)
        chain->prepare (rate);
}

void ModSrcValues::set_curve (std::shared_ptr<LinearCurve> new_curve)
{
    curve.publish (std::move (new_curve));
}

int ModSrcValues::_index_of (const Voice* voice) const noexcept
{
    // A null voice, or an id below 0 or at or past the global index, lands on the global slot
    // instead of indexing out of range.
    if (voice == nullptr || voice->id < 0 || voice->id >= global_index())
        return global_index();
    return voice->id;
}

float ModSrcValues::get_raw_at (int index) const noexcept
{
    if (index < 0 || index >= size())
        return 0.0f;
    return values[(size_t) index].load (std::memory_order_relaxed);
}

void ModSrcValues::set_raw_at (int index, float value) noexcept
{
    // Writes to an out-of-range index are dropped silently.
    if (index >= 0 && index < size())
        values[(size_t) index].store (value, std::memory_order_release);
}

void ModSrcValues::note_started (Voice* voice) noexcept
{
    if (chain != nullptr)
        chain->mod_note_start (voice);
}

void ModSrcValues::note_released (Voice* voice) noexcept
{
    if (chain != nullptr)
        chain->mod_note_stop (voice);
}

float ModSrcValues::value (Voice* voice) noexcept
{
    float x = get_raw (voice);
    // With no curve published, the raw value passes through unmapped.
    if (const auto mapping = curve.get_current())
        x = is_bipolar() ? mapping->map_bipolar (x) : mapping->map (x);
    if (chain != nullptr)
        x = chain->transform_mod_value (voice, x);
    return x;
}

float ModSrcValues::value_at (int index) noexcept
{
    if (index == global_index() || synth == nullptr)
        return value (nullptr);
    return value (synth->voices[index]);
}

float ModSrcValues::max_value() noexcept
{
    // Without a synthesiser there are no voices to scan.
    if (synth == nullptr)
        return 0.0f;
    return vexa::max_over_active_voices (synth, [this] (Voice* voice) { return value (voice); }, is_bipolar());
}
}
