/*
 * Merges this instance's edits into the settings file before each save. _synced holds the
 * properties as last read from or written to disk. propertyChanged compares the current properties
 * with _synced, reloads the file, applies that difference again on top, then lets the base class
 * save.
 */
#include "core/SettingsFile.h"

namespace vexa
{
SettingsFile::SettingsFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, options), _synced (getAllProperties())
{
}

bool SettingsFile::reload_from_disk()
{
    const juce::ScopedLock sl (getLock());
    const bool ok = reload();
    _synced = getAllProperties();
    return ok;
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock sl (getLock());
    // A call that arrives during the merge below returns at once, so the merge never runs inside
    // itself.
    if (_merging)
        return;

    auto& mine = getAllProperties();
    juce::StringPairArray changed (true);
    juce::StringArray removed;
    for (int i = 0; i < mine.size(); ++i)
    {
        const auto key = mine.getAllKeys()[i];
        const auto value = mine.getAllValues()[i];
        // A key counts as changed when it is new or its value differs from the disk copy.
        if (! _synced.containsKey (key) || _synced[key] != value)
            changed.set (key, value);
    }
    for (const auto& key : _synced.getAllKeys())
        if (! mine.containsKey (key))
            removed.add (key);

    _merging = true;
    reload();
    for (int i = 0; i < changed.size(); ++i)
        mine.set (changed.getAllKeys()[i], changed.getAllValues()[i]);
    for (const auto& key : removed)
        mine.remove (juce::StringRef (key));
    _merging = false;

    // The base class saves the merged set; after that, disk and memory agree again.
    juce::PropertiesFile::propertyChanged();
    _synced = getAllProperties();
}
}
