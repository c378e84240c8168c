#pragma once

#include <juce_core/juce_core.h>

// Identifiers compare by their pooled text, so one definition per text serves every source
// that includes the header (C++17 inline variables), from module load to unload. Read-only,
// any thread.
namespace vexa
{
// Names nothing: the start value of identifier members until they are bound, and the text read
// in place of an absent "type_id", "mod_src_uuid", "mod_dest_uuid" or block id.
inline const juce::Identifier INVALID { "INVALID" };
}
