#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <type_traits>
#include <utility>

// Text builders of log lines, messages and debug dumps. Stateless; any thread but the audio
// thread (they allocate). Numbers use "." and no grouping whatever the system's locale.
namespace vexa
{
juce::String to_string();
juce::String to_string (int value);
juce::String to_string (float value);   // six significant digits, exponent outside 1e-4 .. 1e5
juce::String to_string (double value);  // fixed, exactly 10 decimals
juce::String to_string (bool value);
juce::String to_string (const juce::String& text);
juce::String to_string (const char* text);
juce::String to_string (const juce::StringArray& texts);  // joined with ", "
juce::String to_string (const juce::var& value);
juce::String to_string (const juce::ValueTree& tree);
juce::String to_string (const juce::Rectangle<int>& r);

// Marks vexa as an associated namespace for the lookup below; never defined or called.
void text_helpers_lookup_marker (const volatile void*);

// A type's own to_string overload is found by argument-dependent lookup alone: the deleted
// declarations here hide vexa's own, and types that vexa is associated with are skipped, so the
// lookup can never find the forwarding template below and call itself round in a circle. Types
// of vexa declare their overloads in vexa, where a qualified call sees them directly.
namespace text_lookup
{
    void to_string() = delete;
    void text_helpers_lookup_marker() = delete;

    template <typename T, typename = void>
    struct is_of_vexa : std::false_type {};
    template <typename T>
    struct is_of_vexa<T, std::void_t<decltype (text_helpers_lookup_marker (std::declval<T*>()))>> : std::true_type {};

    template <typename T, typename = void>
    struct has_own_to_string : std::false_type {};
    template <typename T>
    struct has_own_to_string<T, std::enable_if_t<! is_of_vexa<T>::value,
                                                 std::void_t<decltype (juce::String (to_string (std::declval<const T&>())))>>>
        : std::true_type {};

    template <typename T>
    juce::String own_text (const T& value) { return juce::String (to_string (value)); }
}

// One value of a type that brings its own overload, so that vexa::to_string (x) converts it as
// the forms with several values do.
template <typename T, std::enable_if_t<text_lookup::has_own_to_string<T>::value, int> = 0>
juce::String to_string (const T& value)
{
    return text_lookup::own_text (value);
}

// The values' texts, each followed by a blank, with the very last character dropped. A type
// converts through its own one-argument to_string overload, found where the type lives.
template <typename First, typename Second, typename... Rest>
juce::String to_string (const First& first, const Second& second, const Rest&... rest)
{
    juce::String result;
    result << to_string (first) << " " << to_string (second) << " ";
    ((result << to_string (rest) << " "), ...);
    return result.dropLastCharacters (1);
}

// The values' texts with nothing between them.
template <typename... Values>
juce::String concat (const Values&... values)
{
    juce::String result;
    ((result << to_string (values)), ...);
    return result;
}

// The decimal text of value, with '0' in front until it is width characters long.
juce::String to_padded_string (int value, int width);

// Indented multi-line dumps, each line ended by "\r\n"; indent prefixes the first line.
void append_tree_text (juce::ValueTree tree, juce::String& out, juce::String indent);
void append_var_text (juce::var value, juce::String& out, juce::String indent);

// prefix, "_", then n with a "0" in front for 0..9: ("ADSR", 1) gives "ADSR_01".
juce::String to_two_digits (const juce::String& prefix, int n);
// to_two_digits (prefix, n), "_", suffix: ("ADSR", 2, "attack") gives "ADSR_02_attack".
juce::String make_indexed_param_id (const juce::String& prefix, int n, const juce::String& suffix);
}

// The expression as written, "=", and its value: SHOW (gain) gives gain=0.5000000000.
#define SHOW(expression) ::vexa::concat (#expression, "=", (expression))
