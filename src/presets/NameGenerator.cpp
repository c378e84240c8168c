/*
 * Generates preset names with a character-level Markov model. Names are reduced to a fixed
 * upper-case alphabet and closed with an end marker. Training records each name's first three
 * characters as a start and counts, for each three-character context, which character came next.
 * Generation draws a start, then keeps appending characters drawn from the current context's
 * counts, optionally smoothed, until the end marker appears; a part that is too long is cut at a
 * blank.
 */
#include "presets/NameGenerator.h"

#include <BinaryData.h>

namespace vexa
{
namespace
{
const juce::String& generator_alphabet()
{
    // A character's index in this string is its slot in MarkovEntry::counts, so the order must not
    // change; the trailing '#' is the end marker and takes the last slot.
    static const juce::String alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 #");
    return alphabet;
}

const juce::String& training_alphabet()
{
    // The same characters without the marker, so a '#' in a source name is stripped rather than
    // read as a name end.
    static const juce::String alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return alphabet;
}

constexpr juce::juce_wchar end_marker = '#';
// The longest name-part before a blank is looked for to cut at.
constexpr int max_word_length = 30;
}

int name_alphabet_size()
{
    return generator_alphabet().length();
}

juce::String name_alphabet_char (int index)
{
    if (index < 0 || index >= name_alphabet_size())
        return {};
    return juce::String::charToString (generator_alphabet()[index]);
}

int name_alphabet_index (const juce::String& one_char)
{
    if (one_char.length() != 1)
        return -1;
    return generator_alphabet().indexOfChar (one_char[0]);
}

bool ends_with_name_marker (const juce::String& text)
{
    return text.getLastCharacter() == end_marker;
}

juce::String sanitize_name (const juce::String& name)
{
    // Example: " Deep-Bass 2 " becomes "DEEPBASS 2#"; the hyphen is dropped, then the outer blanks
    // are trimmed.
    return name.toUpperCase().retainCharacters (training_alphabet()).trim() + juce::String::charToString (end_marker);
}

juce::StringArray sanitize_names (const juce::StringArray& names)
{
    juce::StringArray result;
    for (const auto& name : names)
        if (const auto word = sanitize_name (name); word.length() > 1)
            result.add (word);
    return result;
}

juce::String shorten_name (const juce::String& name, int max_length)
{
    auto result = name;
    // Example: "RED SKY AT NIGHT" with a limit of 10 loses " NIGHT" and stops at "RED SKY AT",
    // which fits.
    while (result.length() > max_length && result.containsChar (' '))
        result = result.substring (0, result.lastIndexOfChar (' '));
    return result;
}

juce::StringArray get_stock_preset_names()
{
    // Built once, on first use; a missing resource gives an empty list.
    static const juce::StringArray names = [] {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("stock_preset_names_txt", size);
        juce::StringArray lines;
        if (data != nullptr)
            lines.addLines (juce::String::fromUTF8 (data, size));
        // The file's last line end leaves one empty line behind.
        while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
            lines.remove (lines.size() - 1);
        return lines;
    }();
    return names;
}

void MarkovEntry::add (int index)
{
    // Callers sanitise first; a character outside the alphabet is not counted.
    if (index < 0 || index >= (int) counts.size())
        return;
    ++counts[(size_t) index];
    ++total;
}

void MarkovEntry::add (const juce::String& one_char)
{
    add (name_alphabet_index (one_char));
}

juce::String MarkovEntry::sample (float smoothing) const
{
    return sample (smoothing, juce::Random::getSystemRandom());
}

juce::String MarkovEntry::sample (float smoothing, juce::Random& random) const
{
    return sample_at (smoothing, random.nextFloat());
}

juce::String MarkovEntry::sample_at (float smoothing, float r) const
{
    // An entry that has seen nothing draws every character with equal chance, whatever smoothing
    // was asked for.
    if (total == 0)
        smoothing = 1.0f;
    // t falls in [0, total + 38 * smoothing). Example: total 10, smoothing 0.5, r 0.5 give t =
    // 14.5; the counts add up to 10, then each 0.5 of smoothing moves one character on, and the
    // sum first passes 14.5 at index 9, "J".
    const auto t = r * ((float) total + (float) counts.size() * smoothing);

    float sum = 0.0f;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        sum += (float) counts[i];
        if (sum > t)
            return name_alphabet_char ((int) i);
    }
    for (size_t i = 0; i < counts.size(); ++i)
    {
        sum += smoothing;
        if (sum > t)
            return name_alphabet_char ((int) i);
    }
    // Reached only when rounding leaves the sum at or below t; the name then ends.
    return juce::String::charToString (end_marker);
}

NameGenerator::NameGenerator() : NameGenerator (juce::Random::getSystemRandom()) {}

NameGenerator::NameGenerator (juce::Random& random) : _random (&random) {}

void NameGenerator::add_words (const juce::StringArray& words)
{
    for (const auto& word : words)
    {
        const auto length = word.length();
        if (length < order)
            continue;
        // Example with order 3: "ABC D#" adds the start "ABC" and the transitions "ABC" to " ",
        // "BC " to "D" and "C D" to "#".
        starts.add (word.substring (0, order));
        for (int j = 0; j + order < length; ++j)
            transitions[word.substring (j, j + order)].add (word.substring (j + order, j + order + 1));
    }
}

void NameGenerator::train (const juce::StringArray& names)
{
    add_words (sanitize_names (names));
}

juce::String NameGenerator::generate_word (float smoothing)
{
    if (starts.isEmpty())
        return "ERROR";

    auto word = starts[_random->nextInt (starts.size())];
    while (! ends_with_name_marker (word))
        word += transitions[word.getLastCharacters (order)].sample (smoothing, *_random);

    // Drops the trailing end marker.
    word = word.length() < 2 ? juce::String() : word.dropLastCharacters (1);
    return shorten_name (word, max_word_length);
}

juce::String NameGenerator::generate (float smoothing)
{
    const auto first = generate_word (smoothing);
    // A part of 7 or more characters stands alone; a shorter one is joined to a second part.
    if (first.length() >= 7)
        return shorten_name (first, max_word_length);
    return shorten_name (first + " " + generate_word (smoothing), max_word_length);
}
}
