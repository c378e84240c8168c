/*
 * Checks a character-level name model. Names are sanitised to an alphabet of 38 symbols: the
 * letters A–Z, the digits, the blank and a "#" end marker. A MarkovEntry counts which symbol
 * follows a context and picks one from a number in [0, 1). NameGenerator learns three-character
 * starts and transitions from a list, then generates names of one or two parts. Draws come either
 * from fixed positions through sample_at or from a seeded juce::Random handed to the generator, so
 * each expectation repeats exactly.
 */
#include "presets/NameGenerator.h"

#include <gtest/gtest.h>

#include <set>

namespace vexa
{
namespace
{
// Adds each character as many times as its count, so the entry's total is the sum of the counts.
MarkovEntry entry_with (std::initializer_list<std::pair<const char*, int>> counts)
{
    MarkovEntry entry;
    for (auto& [c, n] : counts)
        for (int i = 0; i < n; ++i)
            entry.add (juce::String (c));
    return entry;
}

// The share of each character over a fine, even grid of draws.
std::map<juce::String, double> shares (const MarkovEntry& entry, float smoothing)
{
    // 79800 draws, a multiple of both 42 and 38, the denominators of the smoothed and untrained
    // cases below, so each expected share is a whole number of grid cells (4/42 of 79800 is 7600).
    constexpr int steps = 42 * 38 * 50;
    std::map<juce::String, double> result;
    // Each draw sits in the middle of its cell, away from the boundaries between characters.
    for (int k = 0; k < steps; ++k)
        result[entry.sample_at (smoothing, ((float) k + 0.5f) / (float) steps)] += 1.0 / steps;
    return result;
}

int word_count (const juce::String& name)
{
    return juce::StringArray::fromTokens (name, " ", "").size();
}
}

TEST (NameGenerator, SanitisingKeepsLettersDigitsAndInnerBlanksAndDropsEmptyNames)
{
    const juce::StringArray in { "Bass-Storm!", "   ", "a(b)", "  Deep  Sea 9 ", "", "?!" };
    // Letters are upper-cased and anything other than a letter, digit or blank is dropped. Outer
    // blanks go, inner ones stay as they are even when doubled, and "#" is appended. Names left
    // with nothing are dropped from the list.
    EXPECT_EQ (sanitize_names (in), juce::StringArray ({ "BASSSTORM#", "AB#", "DEEP  SEA 9#" }));
    // A single name that sanitises to nothing still gets the end marker; only the list form drops
    // such names.
    EXPECT_EQ (sanitize_name ("?!"), "#");
}

TEST (NameGenerator, AlphabetIndexes)
{
    struct Case { const char* text; int index; };
    // Letters come first, then the digits, the blank and the marker. Lower case, other symbols,
    // several characters and the empty string all give -1.
    const Case cases[] = { { "A", 0 }, { "Z", 25 }, { "0", 26 }, { "9", 35 }, { " ", 36 }, { "#", 37 },
                           { "a", -1 }, { "-", -1 }, { "AB", -1 }, { "", -1 } };
    EXPECT_EQ (name_alphabet_size(), 38);
    for (auto& c : cases)
    {
        EXPECT_EQ (name_alphabet_index (c.text), c.index) << c.text;
        // The index and character mappings undo each other for every valid entry.
        if (c.index >= 0) { EXPECT_EQ (name_alphabet_char (c.index), c.text); }
    }
    EXPECT_TRUE (ends_with_name_marker ("AB#"));
    EXPECT_FALSE (ends_with_name_marker ("A#B"));
}

TEST (NameGenerator, SampleDrawsInProportionToCountsPlusSmoothing)
{
    const auto entry = entry_with ({ { "A", 3 }, { "B", 1 } });
    EXPECT_EQ (entry.total, 4);

    struct Case { float r; const char* expected; };
    // With no smoothing the range splits by the counts, 3 of 4 going to A: r below 0.75 gives A
    // and 0.75 onward gives B.
    for (auto& c : { Case { 0.0f, "A" }, Case { 0.7499f, "A" }, Case { 0.75f, "B" }, Case { 0.9999f, "B" } })
        EXPECT_EQ (entry.sample_at (0.0f, c.r), c.expected) << c.r;

    // Smoothing 1 adds one to each of the 38 characters: A weighs 3 + 1, B weighs 1 + 1 and every
    // other character weighs 1, out of 4 + 38 = 42.
    const auto smoothed = shares (entry, 1.0f);
    EXPECT_NEAR (smoothed.at ("A"), 4.0 / 42, 1e-3);
    EXPECT_NEAR (smoothed.at ("B"), 2.0 / 42, 1e-3);
    for (int i = 2; i < 38; ++i)
        EXPECT_NEAR (smoothed.at (name_alphabet_char (i)), 1.0 / 42, 1e-3) << i;

    // An entry never trained draws every character alike, whatever the smoothing asked.
    const auto empty = shares (MarkovEntry(), 0.0f);
    ASSERT_EQ (empty.size(), 38u);
    for (auto& [c, share] : empty)
        EXPECT_NEAR (share, 1.0 / 38, 1e-3) << c;
}

TEST (NameGenerator, TrainingRecordsStartsAndFollowers)
{
    NameGenerator generator;
    // Each word already ends with the marker, as sanitised names do.
    generator.add_words ({ "AB#", "A#", "ABCD#", "ABCE#" });

    // A start is a word's first three characters. "A#" is too short to give one, and repeated
    // starts are kept.
    EXPECT_EQ (generator.starts, juce::StringArray ({ "AB#", "ABC", "ABC" }));
    ASSERT_EQ (generator.transitions.size(), 3u);
    // ABC is followed once by D (index 3) and once by E (index 4), hence the total of 2.
    const auto& abc = generator.transitions.at ("ABC");
    EXPECT_EQ (abc.total, 2);
    EXPECT_EQ (abc.counts[3], 1); // D
    EXPECT_EQ (abc.counts[4], 1); // E
    // Index 37 is the marker, so these contexts end a word.
    EXPECT_EQ (generator.transitions.at ("BCD").counts[37], 1);
    EXPECT_EQ (generator.transitions.at ("BCE").counts[37], 1);
    // A start that already ends with the marker has no follower and so no entry.
    EXPECT_EQ (generator.transitions.count ("AB#"), 0u);
}

TEST (NameGenerator, UntrainedAndTinyModels)
{
    NameGenerator untrained;
    // An untrained generator yields the placeholder word, and a whole name made of two of them.
    EXPECT_EQ (untrained.generate_word (0.0f), "ERROR");
    EXPECT_EQ (untrained.generate (0.0f), "ERROR ERROR");

    NameGenerator tiny;
    tiny.train ({ "ab" });
    // train sanitises its input, so the lower-case "ab" becomes the start "AB#", which ends the
    // word at once.
    EXPECT_EQ (tiny.generate_word (0.0f), "AB");

    // Parts of six characters or fewer are always joined by a second part, longer ones stand alone.
    juce::Random random (7);
    NameGenerator short_parts (random);
    short_parts.train ({ "Ice", "Fog", "Dust" });
    const juce::StringArray parts { "ICE", "FOG", "DUST" };
    for (int i = 0; i < 50; ++i)
    {
        const auto name = short_parts.generate (0.0f);
        const auto split = juce::StringArray::fromTokens (name, " ", "");
        ASSERT_EQ (split.size(), 2) << name;
        EXPECT_TRUE (parts.contains (split[0]) && parts.contains (split[1])) << name;
    }
    NameGenerator long_part;
    long_part.train ({ "Thunderhead" });
    // The single eleven-letter part stands alone.
    EXPECT_EQ (long_part.generate (0.0f), "THUNDERHEAD");
}

TEST (NameGenerator, ShortenCutsAtBlanksOnly)
{
    struct Case { const char* name; int max; const char* expected; };
    // A name over the limit loses whole words from its end. A first word longer than the limit is
    // kept whole rather than cut, as the "max 2" case and the long single word show.
    const Case cases[] = {
        { "ECHOES OF THE ANCIENT TITANS OF OLD", 30, "ECHOES OF THE ANCIENT TITANS" },
        { "ECHOES OF OLD", 30, "ECHOES OF OLD" },
        { "ECHOES OF OLD", 13, "ECHOES OF OLD" },
        { "ECHOES OF OLD", 12, "ECHOES OF" },
        { "ECHOES OF OLD", 2, "ECHOES" },
        { "THUNDERHEADTHUNDERHEADTHUNDERHEAD", 30, "THUNDERHEADTHUNDERHEADTHUNDERHEAD" },
        { "", 30, "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (shorten_name (c.name, c.max), c.expected) << c.name << " / " << c.max;
}

TEST (NameGenerator, SeededGeneratorRepeatsItsNames)
{
    const auto names_for = [] (int seed) {
        juce::Random random (seed);
        NameGenerator generator (random);
        generator.train (get_stock_preset_names());
        juce::StringArray names;
        for (int i = 0; i < 15; ++i)
            names.add (generator.generate (0.0f));
        return names;
    };
    // The same seed gives the same 15 names; another seed gives another list.
    EXPECT_EQ (names_for (42), names_for (42));
    EXPECT_NE (names_for (42), names_for (43));
}

TEST (NameGenerator, TrainedOnStockNamesProposesNeitherEmptyNorOverlongNames)
{
    const auto stock = get_stock_preset_names();
    for (int seed : { 1, 2, 3, 17, 99, 1234, 31337, 65535, 271828, 3141592 })
    {
        juce::Random random (seed);
        NameGenerator generator (random);
        generator.train (stock);
        for (int i = 0; i < 200; ++i)
        {
            const auto name = generator.generate (0.0f);
            EXPECT_FALSE (name.trim().isEmpty()) << seed;
            EXPECT_LE (name.length(), 30) << seed << ": " << name;
            // No name carries the end marker or any symbol other than letters, digits and the
            // blank.
            EXPECT_TRUE (name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")) << seed << ": " << name;
            EXPECT_EQ (name, name.trim()) << seed << ": " << name;
        }
    }
}

TEST (NameGenerator, StockListShape)
{
    const auto names = get_stock_preset_names();
    ASSERT_EQ (names.size(), 3568);

    std::set<juce::String> distinct;
    int words[5] {};
    int digits = 0, shortest = 1000, longest = 0;
    for (const auto& name : names)
    {
        distinct.insert (name);
        // Names of five or more words share the last bucket.
        ++words[juce::jlimit (1, 5, word_count (name)) - 1];
        digits += name.containsAnyOf ("0123456789") ? 1 : 0;
        shortest = juce::jmin (shortest, name.length());
        longest = juce::jmax (longest, name.length());
        EXPECT_EQ (name, name.trim());
    }
    // These counts pin the list's contents: 3568 names, of which 3215 are distinct.
    EXPECT_EQ (distinct.size(), 3215u);
    EXPECT_EQ (std::vector<int> (words, words + 5), (std::vector<int> { 1676, 917, 429, 224, 322 }));
    EXPECT_EQ (shortest, 2);
    EXPECT_EQ (longest, 88);
    EXPECT_EQ (digits, 24);
    // Every name leaves something to learn from after sanitising.
    EXPECT_EQ (sanitize_names (names).size(), names.size());
}
}
