/*
 * Filters editor input with its own length and character checks, then upper-cases it.
 */
#include "ui/widgets/UpperCaseFilter.h"

namespace vexa
{
UpperCaseFilter::UpperCaseFilter (int max_length, const juce::String& allowed)
    : LengthAndCharacterRestriction (max_length, allowed), _max_length (max_length), _allowed (allowed)
{
}

juce::String UpperCaseFilter::filterNewText (juce::TextEditor& editor, const juce::String& new_input)
{
    auto text = _allowed.isNotEmpty() ? new_input.retainCharacters (_allowed) : new_input;
    if (_max_length > 0)
    {
        // Room counts the selection as freed: limit 8, 6 characters with 2 selected, room 4.
        const auto room = _max_length - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength());
        if (room <= 0)
            return {};
        text = text.substring (0, room);
    }
    return text.toUpperCase();
}
}
