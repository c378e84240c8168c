/*
 * Checks UpperCaseFilter on its own, via filterNewText against an editor in a prepared state, and
 * then through a TextEditor's key handling. Input is upper-cased, characters outside a non-empty
 * allowed set are dropped, and the result is cut to the room left under max_length. Text about to
 * be replaced by the selection does not use up room, and a limit of zero or less means no limit.
 */
#include "ui/widgets/UpperCaseFilter.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (UpperCaseFilter, KeepsAllowedCharactersWithinTheLengthInCapitals)
{
    struct Case
    {
        const char* what;
        int max_length;
        const char* allowed;
        const char* before;
        juce::Range<int> selected;
        const char* input;
        const char* expected;
    };
    // Room left is max_length minus the text that survives the selection: limit 5 with "abc"
    // leaves 2, giving "DE"; limit 4 with "abcd" and 2 selected leaves 4 - 2 = 2, giving "XY".
    const Case cases[] = {
        { "upper-cased", 36, "", "", {}, "pad no.2", "PAD NO.2" },
        { "characters outside the set dropped", 36, "abc ", "", {}, "a-b!c d", "ABC " },
        { "cut to the room left", 5, "", "abc", {}, "defg", "DE" },
        { "full editor takes nothing", 3, "", "abc", {}, "d", "" },
        { "selection replaced does not count", 4, "", "abcd", { 1, 3 }, "xyz", "XY" },
        { "no limit", 0, "", "abcdef", {}, "ghijkl", "GHIJKL" },
        { "negative limit means none", -1, "", "abc", {}, "de", "DE" },
    };
    for (auto& c : cases)
    {
        juce::TextEditor editor;
        editor.setText (juce::String::fromUTF8 (c.before), false);
        editor.setHighlightedRegion (c.selected);
        UpperCaseFilter filter (c.max_length, c.allowed);
        EXPECT_EQ (filter.filterNewText (editor, juce::String::fromUTF8 (c.input)), juce::String::fromUTF8 (c.expected)) << c.what;
    }
}

TEST (UpperCaseFilter, TypingThroughTheEditorStopsAtTheLimit)
{
    juce::TextEditor editor;
    // The true flag hands ownership of the filter to the editor; seven typed letters stop at six,
    // "SHADOW".
    editor.setInputFilter (new UpperCaseFilter (6, ""), true);
    for (auto c : juce::String ("shadows"))
        editor.keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));
    EXPECT_EQ (editor.getText(), "SHADOW");
}
}
