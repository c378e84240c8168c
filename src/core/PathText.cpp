/*
 * Splits path texts into name, base name and extension and compares paths under the platform's
 * case rule; lies_below is a pure text prefix test that resolves no links.
 */
#include "core/PathText.h"

namespace vexa
{
namespace
{
    // juce::File accepts only absolute paths; a relative text keeps its own name part.
    juce::String name_part (const juce::String& path)
    {
        if (juce::File::isAbsolutePath (path))
            return juce::File (path).getFileName();

       #if JUCE_WINDOWS
        const auto separators = "\\/";
       #else
        const auto separators = "/";
       #endif
        // With no separator the index is -1, so the whole text is the name.
        return path.substring (path.lastIndexOfAnyOf (separators) + 1);
    }
}

juce::String file_name (const juce::String& path)
{
    return name_part (path);
}

juce::String base_name (const juce::String& path)
{
    const auto name = name_part (path);
    const auto dot = name.lastIndexOfChar ('.');
    return dot < 0 ? name : name.substring (0, dot);
}

juce::String extension (const juce::String& path)
{
    const auto name = name_part (path);
    const auto dot = name.lastIndexOfChar ('.');
    // Only the last dot counts: "a.tar.gz" gives ".gz".
    return dot < 0 ? juce::String() : name.substring (dot);
}

bool same_path (const juce::String& a, const juce::String& b)
{
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

bool same_path (const juce::File& a, const juce::File& b)
{
    return same_path (a.getFullPathName(), b.getFullPathName());
}

bool lies_below (const juce::File& file, const juce::File& folder)
{
    auto prefix = folder.getFullPathName();
    if (prefix.isEmpty())
        return false;
    if (! prefix.endsWith (juce::File::getSeparatorString()))
        prefix += juce::File::getSeparatorString();
    const auto path = file.getFullPathName();
    // The appended separator keeps /a/bc from counting as below /a/b, and the length test keeps
    // the folder itself out.
    return path.length() > prefix.length() && same_path (path.substring (0, prefix.length()), prefix);
}
}
