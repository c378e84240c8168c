#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Reading and clicking the menus the controllers build, without showing them.
namespace vexa::test
{
// The texts of the top-level entries; a separator reads `separator`, or is left out when that is
// empty.
inline juce::StringArray menu_texts (const juce::PopupMenu& menu, const juce::String& separator = "-")
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            texts.add (item.text);
        else if (separator.isNotEmpty())
            texts.add (separator);
    }
    return texts;
}

// Runs the first entry of that text that has an action, as a click on it does (looking into the
// sub-menus too when asked); a test failure when there is none.
inline void choose (const juce::PopupMenu& menu, const juce::String& text, bool in_sub_menus = false)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, in_sub_menus); it.next();)
        if (it.getItem().text == text && it.getItem().action)
            return it.getItem().action();
    ADD_FAILURE() << "no item " << text;
}
}
