#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// Colours by name: the editor never names a colour by its value. Message thread only: loads,
// lookups and the high-contrast flag are not locked.
namespace vexa
{
// The process-wide table from colour name to ARGB, filled from the embedded colour file each
// time an editor opens and never emptied when one closes.
class ColourRegistry
{
public:
    // Adds the "name = value" entries of a colour text (value: 8 hex digits after an optional
    // "0x", or the name of an earlier entry, copied now); "#" and "//" start comments; invalid
    // lines are skipped silently. Raises the generation afterwards.
    static void load (juce::InputStream& input);
    // Loads the embedded "Colours" file.
    static void load_embedded();
    // Removes every entry; the generation stays.
    static void clear();

    // 0 while the table is empty, else the entry or the unknown colour.
    static uint32_t get (const juce::String& name);
    // As get, but "hcm_" + name wins when both exist; a name unknown itself stays unknown.
    static uint32_t get_hcm (const juce::String& name);

    static juce::HashMap<juce::String, uint32_t> table;
    static int count;
    // Opaque red, so a misspelt name stands out on screen.
    static uint32_t unknown_colour;
    static int generation;
    static bool high_contrast;

private:
    static bool _is_valid_name (const juce::String& text);
};

// A widget's colour: the name, which layout keys may change, and the value cached against the
// registry's generation, so a reload or a new name shows at the next paint.
class NamedColour
{
public:
    explicit NamedColour (const juce::String& colour_name);

    void resolve() const;
    juce::Colour get() const;

    juce::String name;
    mutable juce::String resolved_name;
    mutable uint32_t argb = 0;
    // -314: never resolved.
    mutable int generation = -314;
};

// Reloads the registry from a colour file on disk. The editor gives it no path and calls reload
// when the high-contrast flag changes, so then only the callback runs.
class ColourRegistryUpdater : public juce::Timer
{
public:
    explicit ColourRegistryUpdater (const juce::File& colour_file);
    ~ColourRegistryUpdater() override;

    void reload();
    void timerCallback() override;

    juce::File file;
    juce::int64 last_modified = 0;
    std::function<void()> on_reload;
};
}
