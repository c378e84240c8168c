/*
 * Keeps one static table from colour name to ARGB, filled by parsing "name = value" lines, and a
 * generation counter that each load raises. A NamedColour caches its value together with that
 * generation and resolves again when the counter or its name changes. ColourRegistryUpdater's
 * timer compares the file's modification time and rebuilds the table from the file, then calls
 * on_reload.
 */
#include "ui/framework/NamedColour.h"

#include "ui/framework/Resources.h"

namespace vexa
{
juce::HashMap<juce::String, uint32_t> ColourRegistry::table (101);
int ColourRegistry::count = 0;
uint32_t ColourRegistry::unknown_colour = 0xFFFF0000;
int ColourRegistry::generation = -1;
bool ColourRegistry::high_contrast = false;

bool ColourRegistry::_is_valid_name (const juce::String& text)
{
    // Only ASCII letters, digits and underscores: "shade4" passes, "shade-4" and "" fail.
    return text.isNotEmpty() && text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
}

void ColourRegistry::load (juce::InputStream& input)
{
    while (! input.isExhausted())
    {
        auto line = input.readNextLine();
        // A "#" anywhere cuts the line, so a value cannot be written with a leading "#".
        if (line.contains ("#"))
            line = line.upToFirstOccurrenceOf ("#", false, false);
        if (line.contains ("//"))
            line = line.upToFirstOccurrenceOf ("//", false, false);
        if (! line.contains ("="))
            continue;

        const auto name = line.upToFirstOccurrenceOf ("=", false, false).trim();
        if (! _is_valid_name (name))
            continue;

        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        // "0xFF112233" and "FF112233" both parse as hex; any 8-hex-digit value, such as
        // "deadbeef", is read as a number, never as a name.
        const auto digits = value.startsWith ("0x") ? value.substring (2) : value;
        uint32_t argb = 0;
        if (digits.length() == 8 && digits.containsOnly ("0123456789abcdefABCDEF"))
            argb = (uint32_t) digits.getHexValue64();
        else if (_is_valid_name (value))
            argb = table.contains (value) ? table[value] : unknown_colour;
        else
            continue;

        table.set (name, argb);
        count = table.size();
    }
    // Raised even when no line was added, so every NamedColour resolves again.
    ++generation;
}

void ColourRegistry::load_embedded()
{
    int size = 0;
    if (const char* data = get_named_resource ("Colours", size))
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        load (stream);
    }
}

void ColourRegistry::clear()
{
    table.clear();
    count = 0;
}

uint32_t ColourRegistry::get (const juce::String& name)
{
    // An empty table gives 0, fully transparent, rather than the unknown red.
    if (count == 0)
        return 0;
    return table.contains (name) ? table[name] : unknown_colour;
}

uint32_t ColourRegistry::get_hcm (const juce::String& name)
{
    if (count == 0)
        return 0;
    if (! table.contains (name))
        return unknown_colour;
    const auto hcm_name = "hcm_" + name;
    return table.contains (hcm_name) ? table[hcm_name] : table[name];
}

NamedColour::NamedColour (const juce::String& colour_name) : name (colour_name), resolved_name (colour_name)
{
    resolve();
}

void NamedColour::resolve() const
{
    argb = ColourRegistry::get (name);
    resolved_name = name;
    generation = ColourRegistry::generation;
}

juce::Colour NamedColour::get() const
{
    if (name != resolved_name || generation != ColourRegistry::generation)
        resolve();
    // In high-contrast mode the cache is bypassed and the table is searched on every call.
    return juce::Colour (ColourRegistry::high_contrast ? ColourRegistry::get_hcm (name) : argb);
}

ColourRegistryUpdater::ColourRegistryUpdater (const juce::File& colour_file) : file (colour_file)
{
    if (file.existsAsFile())
        last_modified = file.getLastModificationTime().toMilliseconds();
}

ColourRegistryUpdater::~ColourRegistryUpdater()
{
    stopTimer();
}

void ColourRegistryUpdater::reload()
{
    // Recorded first, as 0 for a missing file, so the timer does not fire the reload again for the
    // same state.
    last_modified = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
    // With no path or no file, the table keeps its entries and only the callback runs.
    if (file != juce::File() && file.existsAsFile())
    {
        ColourRegistry::clear();
        juce::FileInputStream stream (file);
        if (stream.openedOk())
            ColourRegistry::load (stream);
    }
    if (on_reload)
        on_reload();
}

void ColourRegistryUpdater::timerCallback()
{
    const juce::int64 now = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
    if (now != last_modified)
        reload();
}
}
