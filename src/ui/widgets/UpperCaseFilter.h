#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Typed and pasted text limited in length and characters and turned into capitals. Owned by the
// text editor it is given to. Message thread only.
namespace vexa
{
class UpperCaseFilter : public juce::TextEditor::LengthAndCharacterRestriction
{
public:
    // max_length 0 or less: no limit; allowed empty: every character is allowed.
    UpperCaseFilter (int max_length, const juce::String& allowed);

    // The new text with the characters that are not allowed removed, cut so that the editor holds
    // at most max_length characters once the selection is replaced, upper-cased.
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& new_input) override;

private:
    int _max_length;
    juce::String _allowed;
};
}
