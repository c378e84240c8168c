#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <type_traits>

// Conversions between juce::var and the lists that state-tree properties and preset data hold.
// Stateless; any thread but the audio thread.
namespace vexa
{
// An array var of string vars, in list order.
juce::var string_array_to_var (const juce::StringArray& texts);

// The text of each element of an array var; anything that is not an array gives an empty list.
juce::StringArray var_to_string_array (const juce::var& value);

// "{ " + the texts joined with ", " + " }".
juce::String string_array_text (const juce::StringArray& texts);

// A binary var of the elements' raw bytes back to back in machine order, with no header.
template <typename T>
juce::var array_to_var (const juce::Array<T>& values)
{
    static_assert (sizeof (T) == 4 && std::is_trivially_copyable_v<T>, "stored as 4-byte elements");
    return juce::var (juce::MemoryBlock (values.begin(), (size_t) values.size() * sizeof (T)));
}

// The elements of a binary var whose size is a multiple of 4; anything else gives an empty array.
template <typename T = float>
juce::Array<T> var_to_array (const juce::var& value)
{
    static_assert (sizeof (T) == 4 && std::is_trivially_copyable_v<T>, "stored as 4-byte elements");
    juce::Array<T> result;
    const auto* block = value.getBinaryData();
    if (block == nullptr || block->getSize() % sizeof (T) != 0)
        return result;

    result.resize ((int) (block->getSize() / sizeof (T)));
    if (! result.isEmpty())
        std::memcpy (result.getRawDataPointer(), block->getData(), block->getSize());
    return result;
}

// [name 1, value 1, name 2, value 2, ...] in the set's order: how the preset library stores named
// values (module presets, state files).
juce::var named_value_set_to_var (const juce::NamedValueSet& set);

// The reverse. Not an array or an odd size: an empty set and ok false. A pair whose name is no
// text is skipped with a log line; ok is then still true.
juce::NamedValueSet named_value_set_from_var (const juce::var& value, bool& ok);
}
