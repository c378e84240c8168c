/*
 * Asks the mod-source provider for the type's next free number, or gives 1 when there is no
 * provider.
 */
#include "engine/Synth.h"

#include "modulation/ModSrcProvider.h"

namespace vexa
{
int Synth::get_mod_src_index (const juce::String& type_name) const
{
    return mod_src_provider != nullptr ? mod_src_provider->next_free_number (type_name) : 1;
}
}
