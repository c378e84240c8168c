/*
 * Gives modulation sources their shared defaults: a slow sine of a shared sample counter for voice
 * and global values, a number kept in the source's state tree, a display name built from the type
 * key and that number, and parameter ids and voice maxima built through helpers that take the type
 * key and number.
 */
#include "params/IModSrc.h"

#include "ids/StateIds.h"
#include "synth/ActiveVoices.h"
#include "synth/Synth.h"
#include "synth/Voice.h"

#include <cmath>

namespace vexa
{
IModSrc::IModSrc (juce::String uuid_text, const Synth* owner_synth) : uuid (std::move (uuid_text)), synth (owner_synth) {}

IModSrc::~IModSrc() = default;

float IModSrc::_default_value() const noexcept
{
    // Single precision on purpose: the count is converted to float before the division.
    const float count = sample_counter != nullptr ? (float) sample_counter->load (std::memory_order_relaxed) : 0.0f;
    // With the counter at 44100 the value is sin 1 ≈ 0.84; a null counter gives sin 0 = 0.
    return std::sin (count / 44100.0f);
}

float IModSrc::get_value (Voice*)
{
    return _default_value();
}

float IModSrc::get_global_value()
{
    return _default_value();
}

void IModSrc::init_number_from_tree (juce::ValueTree tree)
{
    if (! tree.hasProperty (StateIds::MOD_SRC_INDEX))
    {
        // Without a synth the number falls back to 1.
        const int n = synth != nullptr ? synth->get_mod_src_index (get_type_name()) : 1;
        tree.setProperty (StateIds::MOD_SRC_INDEX, n, nullptr);
    }
    number = (int) tree.getProperty (StateIds::MOD_SRC_INDEX);
}

juce::String IModSrc::get_display_name()
{
    auto name = get_type_name().replaceCharacter ('_', ' ');
    if (name == "STRIKE")
        name = "VELOCITY";

    static const juce::StringArray numbered { "ADSR", "MOD", "EXP", "MACRO", "CFO", "KEYTRACK", "MATH" };
    if (! numbered.contains (name))
        return name;
    // CFO is in the numbered list under its type key, so the check runs before the rename to LFO.
    if (name == "CFO")
        name = "LFO";
    return name + " " + juce::String (number);
}

juce::String IModSrc::make_param_id (const juce::String& suffix)
{
    return make_indexed_param_id (get_type_name(), number, suffix);
}

float IModSrc::max_over_active_voices (const juce::Array<float>& values) const noexcept
{
    return vexa::max_over_active_voices (synth, [&values] (const Voice* voice)
    { return voice->id >= 0 && voice->id < values.size() ? values.getUnchecked (voice->id) : 0.0f; });
}

}
