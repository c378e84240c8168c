#pragma once

#include <juce_core/juce_core.h>

// Preset packs: a folder of presets as one zip file ".OmbrexPack" that is made from a folder and
// installed into a sub-folder of the packs folder. Neither operation writes outside its own
// folders or removes a file it did not make: the copies are staged in a fresh folder of the
// rendered-audio folder, which alone is removed afterwards, and a pack is installed only when
// every entry lands inside its pack folder. Synchronous; message thread.
namespace vexa
{
struct PackResult
{
    // No path on failure.
    juce::File pack_file;
    // Empty on success.
    juce::String error;
};

// Packs every non-hidden preset below the folder into rendered-audio folder / (folder name +
// ".OmbrexPack"), replacing a pack of that name there. Presets deeper than one sub-folder go
// into their first-level sub-folder. The caller moves the pack to its final place.
PackResult create_pack (const juce::File& folder);

// Installs the pack into packs folder / its upper-case name, overwriting the files it holds and
// keeping the others, and drops a "__MACOSX" folder. A pack with an entry that would land
// outside that folder (a "..", an absolute path, an empty or "." part) or with a symbolic link is
// refused before anything is written, and so is an archive without entries or one that cannot
// be read. Empty when installed, else the error text.
juce::String import_pack (const juce::File& pack_file);

// An existing file (no folder) whose extension is ".OmbrexPack", letter case included.
bool is_pack_file (const juce::File& file);
bool is_pack_file (const juce::String& path);
// Whether the first path names a pack file; false for an empty list.
bool is_pack_file_list (juce::StringArray paths);
}
