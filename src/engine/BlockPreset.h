#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// The settings of one block under a name: its parameter values by generic id (the declared id,
// without version tag, chain prefix or instance id) in the parameters' own units, and its stored
// properties without the block prefix. So one preset fits every instance of the block's type, in
// any chain and on any voice. A plain value; any thread but the audio thread.
struct BlockPreset
{
    static constexpr int file_magic_id = 11278379;

    BlockPreset() = default;
    BlockPreset (juce::String preset_name, juce::NamedValueSet params, juce::NamedValueSet props);

    // The stored form [magic id, name, params, properties], each set as a flat name/value array.
    juce::var to_var() const;
    // Any fault gives an invalid preset and one static error line; a set whose conversion fails
    // is left empty.
    static BlockPreset from_var (const juce::var& value);

    bool is_valid() const { return name.isNotEmpty(); }
    // Same parameters and properties, in any order; names are not compared. Parameter values
    // count as the same within a few float steps (see the source).
    bool matches (const BlockPreset& other) const;

    // Empty: the preset is invalid.
    juce::String name;
    juce::NamedValueSet named_params;
    juce::NamedValueSet properties;
    juce::int32 magic_id = file_magic_id;
};
}
