#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

// Proposed preset names: a character-level Markov model trained on the stock list of names.
// Message thread only; a generator lives as long as the operation that proposes names.
namespace vexa
{
// The generator alphabet: 26 letters, 10 digits, the blank and the end marker "#"; a character's
// position in it is its index in every count table.
int name_alphabet_size();
juce::String name_alphabet_char (int index);
// -1 when the text is not exactly one character of the alphabet.
int name_alphabet_index (const juce::String& one_char);
bool ends_with_name_marker (const juce::String& text);

// The training form of one name: upper case, only letters, digits and blanks, no leading or
// trailing blanks, then the end marker (so an empty name gives "#").
juce::String sanitize_name (const juce::String& name);
// The training forms of the names that are not empty before the marker, in input order.
juce::StringArray sanitize_names (const juce::StringArray& names);

// Cuts the name before its last blank until it fits max_length; a blank-free name stays as it is.
juce::String shorten_name (const juce::String& name, int max_length);

// The built-in list of stock preset names (resources/stock_preset_names.txt).
juce::StringArray get_stock_preset_names();

// How often each alphabet character followed one context.
struct MarkovEntry
{
    void add (int index);
    void add (const juce::String& one_char);

    // Draws the next character from the shared system random generator.
    juce::String sample (float smoothing) const;
    juce::String sample (float smoothing, juce::Random& random) const;
    // The character for the uniform draw r in [0, 1): each character has the probability
    // (count + smoothing) / (total + 38 smoothing); an empty entry draws uniformly.
    juce::String sample_at (float smoothing, float r) const;

    std::array<juce::int32, 38> counts {};
    juce::int32 total = 0;
};

class NameGenerator
{
public:
    // Draws from the shared system random generator.
    NameGenerator();
    // Draws from the given generator, which must outlive this one (a seeded one gives
    // reproducible names).
    explicit NameGenerator (juce::Random& random);

    // Trains with names already in their training form; words shorter than the order are ignored.
    void add_words (const juce::StringArray& words);
    void train (const juce::StringArray& names);

    // One name-part, at most 30 characters where it has a blank to cut at; "ERROR" untrained.
    juce::String generate_word (float smoothing);
    // A proposed name: a part of 7 or more characters alone, a shorter one followed by a blank
    // and a second part. Smoothing 0 draws only what followed a context in training.
    juce::String generate (float smoothing);

    juce::StringArray starts;
    std::map<juce::String, MarkovEntry> transitions;
    juce::int32 order = 3;

private:
    juce::Random* _random;
};
}
