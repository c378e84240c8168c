/*
 * Finds the base folders for settings, shared content, home and downloads. Each root is the first
 * non-empty candidate among an in-process override, a variable of its own, the XDG variable and a
 * fixed default. The overrides live in one mutex-guarded object shared by set_root_override and
 * the lookups.
 */
#include "platform/KnownFolders.h"

#include <mutex>

namespace vexa::platform
{
namespace
{
    struct Overrides
    {
        std::mutex lock;
        juce::File appdata, programdata;
    };

    Overrides& overrides()
    {
        // Built on first call, which C++ makes thread-safe, so the order of static initialisation
        // does not matter.
        static Overrides instance;
        return instance;
    }

    juce::File overridden (KnownRoot root)
    {
        auto& o = overrides();
        const std::lock_guard<std::mutex> guard (o.lock);
        return root == KnownRoot::appdata ? o.appdata : o.programdata;
    }

    // Only absolute paths count, as the XDG rules require; a relative value is ignored.
    juce::File folder_from_environment (const char* name)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
        return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    }

    juce::File first_of (std::initializer_list<juce::File> candidates)
    {
        for (auto& f : candidates)
            if (f != juce::File())
                return f;
        return {};
    }
}

juce::File appdata_root()
{
    return first_of ({ overridden (KnownRoot::appdata),
                       folder_from_environment ("OMBREX_APPDATA_ROOT"),
                       folder_from_environment ("XDG_CONFIG_HOME"),
                       juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory) });
}

juce::File programdata_root()
{
    return first_of ({ overridden (KnownRoot::programdata),
                       folder_from_environment ("OMBREX_PROGRAMDATA_ROOT"),
                       folder_from_environment ("XDG_DATA_HOME"),
                       profile_root().getChildFile (".local/share") });
}

juce::File profile_root()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File downloads_folder()
{
    juce::StringArray lines;
    // An absent or unreadable file leaves lines empty and falls through to ~/Downloads.
    profile_root().getChildFile (".config/user-dirs.dirs").readLines (lines);

    for (auto& line : lines)
    {
        if (! line.trimStart().startsWith ("XDG_DOWNLOAD_DIR"))
            continue;

        // Example: XDG_DOWNLOAD_DIR="$HOME/Dl" with home /home/u becomes /home/u/Dl.
        const auto path = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted()
                              .replace ("$HOME", profile_root().getFullPathName());
        // A relative result is skipped and later lines are still tried.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return profile_root().getChildFile ("Downloads");
}

void set_root_override (KnownRoot root, const juce::File& folder)
{
    auto& o = overrides();
    const std::lock_guard<std::mutex> guard (o.lock);
    (root == KnownRoot::appdata ? o.appdata : o.programdata) = folder;
}
}
