/*
 * Counts events under the first two words of a text and keeps the totals in a JSON file tagged
 * with format_tag. save reads the lifetime totals, adds this run's counts key by key, and rewrites
 * the whole file atomically with CR LF lines. to_var and from_var are inverses over a
 * three-element array: the tag, the keys and the values.
 */
#include "presets/UserStats.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PluginLog.h"

namespace vexa
{
void UserStats::count (const juce::String& text)
{
    juce::StringArray words;
    words.addTokens (text, " \n\r\t", "");
    // Indexing past the end of a StringArray gives an empty string, so "Move block A" counts as
    // "Move block", and "Delete" counts as "Delete " with a trailing space.
    counts[words[0] + " " + words[1]] += 1;
}

void UserStats::log (const UserStats& counters, const juce::String& title)
{
    log_static ("User Stats: " + title);
    for (const auto& line : as_lines (counters))
        log_static (line);
    log_static ("-----------");
}

void UserStats::save (const UserStats& run)
{
    const auto file = get_user_stats_file();
    const auto content = file.loadFileAsString();
    // A missing or empty file parses to a void var, so ok is false and the backup path runs.
    const auto [lifetime, ok] = from_var (juce::JSON::parse (content));
    UserStats result;
    if (ok)
    {
        merge_into (result, lifetime);
        merge_into (result, run);
    }
    else
    {
        log_static ("Cant read global user stats, save session stats.");
        // Unreadable is not worthless: the old counts stay beside the new file.
        if (back_up_unreadable_file (file) == Backup::failed)
            return;
        // The run's counts alone become the new file; the old content survives only in the backup.
        result = run;
    }

    // Collapsing CR LF to LF first keeps the second replace from producing CR CR LF.
    const auto text = juce::JSON::toString (to_var (result), false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    if (! write_file_atomically (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())))
        return;
    if (ok)
        log (result, "global");
}

void UserStats::merge_into (UserStats& target, const UserStats& source)
{
    for (const auto& [key, n] : source.counts)
        target.counts[key] += n;
}

juce::var UserStats::to_var (const UserStats& counters)
{
    juce::Array<juce::var> keys, values;
    for (const auto& [key, n] : counters.counts)
    {
        keys.add (key);
        values.add (n);
    }
    return juce::Array<juce::var> { format_tag, keys, values };
}

std::pair<UserStats, bool> UserStats::from_var (const juce::var& value)
{
    UserStats result;
    const auto* all = value.getArray();
    // Only exactly three elements led by the tag are accepted. A key repeated in the file keeps
    // its last value rather than a sum.
    if (all == nullptr || all->size() != 3 || (int) (*all)[0] != format_tag)
        return { result, false };
    const auto* keys = (*all)[1].getArray();
    const auto* values = (*all)[2].getArray();
    if (keys == nullptr || values == nullptr || keys->size() != values->size())
        return { result, false };
    for (int i = 0; i < keys->size(); ++i)
        result.counts[(*keys)[i].toString()] = (int) (*values)[i];
    return { result, true };
}

juce::StringArray UserStats::as_lines (const UserStats& counters)
{
    juce::StringArray lines;
    for (const auto& [key, n] : counters.counts)
        lines.add (key + ": " + juce::String (n));
    return lines;
}
}
