#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <utility>

namespace vexa
{
// How often each kind of undoable action was begun: the first two words of a transaction name
// -> count. The model counts its run and merges it into the lifetime file when it ends.
// Message thread; no lock.
struct UserStats
{
    std::map<juce::String, int> counts;  // juce::String orders by code point

    // Counts one event under the text's first two words.
    void count (const juce::String& text);

    static void log (const UserStats& counters, const juce::String& title);
    // Merges the run into the statistics file. An unreadable file is replaced by the run, once
    // its content is kept as "use_stats.txt.bak" beside it; a file that cannot be replaced as a
    // whole keeps its content.
    static void save (const UserStats& run);
    static void merge_into (UserStats& target, const UserStats& source);
    static juce::var to_var (const UserStats& counters);
    static std::pair<UserStats, bool> from_var (const juce::var& value);
    static juce::StringArray as_lines (const UserStats& counters);

    static constexpr int format_tag = 6327822;
    static constexpr const char* backup_name = "use_stats.txt.bak";
};
}
