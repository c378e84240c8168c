#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
// The user settings file shared by every instance of every process: each change is saved at
// once, and before the save the file is read again so that keys other instances wrote since
// this one last read it are kept, not overwritten by this instance's older copy. Keys changed
// here win over the file's. Message thread.
class SettingsFile : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& file, const Options& options);

    // Takes in what others saved; keys this instance changed are already on disk.
    bool reload_from_disk();

protected:
    void propertyChanged() override;

private:
    juce::StringPairArray _synced;
    bool _merging = false;
};
}
