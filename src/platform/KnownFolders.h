#pragma once

#include <juce_core/juce_core.h>

// Stand-ins for the Windows known folders. Message thread and worker threads; never the audio thread.
namespace vexa::platform
{
enum class KnownRoot
{
    appdata,     // per-user settings and user content (%APPDATA%)
    programdata  // content shared by all users, e.g. factory presets (%ProgramData%)
};

// $XDG_CONFIG_HOME, else JUCE's user application data folder (~/.config).
// OMBREX_APPDATA_ROOT, read on every call, and an in-process override win over both.
juce::File appdata_root();

// $XDG_DATA_HOME, else ~/.local/share: JUCE's common folder (/opt) is not writable by users.
// OMBREX_PROGRAMDATA_ROOT, read on every call, and an in-process override win over both.
juce::File programdata_root();

// The user's home folder.
juce::File profile_root();

// The user's downloads folder: $XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads.
juce::File downloads_folder();

// An override that wins over the environment; an empty File removes it.
void set_root_override (KnownRoot root, const juce::File& folder);
}
