#pragma once

#include <juce_core/juce_core.h>

// Path texts the way the platform's juce::File reads them, so code that works on file names
// and compares paths behaves alike on Windows ("\", case ignored) and Linux ("/", case kept).
// Stateless; any thread.
namespace vexa
{
// The text after the last separator: "Pads/Warm.ombrex" gives "Warm.ombrex".
juce::String file_name (const juce::String& path);

// The file name without its extension: "Warm.ombrex" gives "Warm"; ".hidden" gives "".
juce::String base_name (const juce::String& path);

// The extension with its dot, empty when the file name has no dot: "Warm.ombrex" gives ".ombrex".
juce::String extension (const juce::String& path);

// Whether two paths name the same file: exact where file names are case-sensitive (Linux),
// ignoring case where they are not (Windows).
bool same_path (const juce::String& a, const juce::String& b);
bool same_path (const juce::File& a, const juce::File& b);

// Whether the file lies at any depth below the folder, with the path texts compared as
// same_path compares them. A folder without a path holds nothing.
bool lies_below (const juce::File& file, const juce::File& folder);
}
