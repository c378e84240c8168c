#pragma once

#include "core/Logging.h"
#include "core/PluginLog.h"
#include "support/TestEnvironment.h"

namespace vexa::test
{
// A process log in the test's own folders with one open instance, whose line texts the test
// reads back. Build it inside a UserFoldersTest.
class InstanceLog
{
public:
    InstanceLog() : id (log.open_instance()) {}
    ~InstanceLog() { log.close_instance (id); }

    // The texts of this instance's lines after their "(id) " group, oldest first, from the
    // line after the instance's load line on.
    juce::StringArray texts() const
    {
        juce::StringArray lines, result;
        lines.addLines (log.get_log_file().loadFileAsString());
        const juce::String marker = "(" + juce::String (id) + ") ";
        for (auto& line : lines)
            if (line.contains (marker))
                result.add (line.fromFirstOccurrenceOf (marker, false, false));
        result.remove (0);
        return result;
    }

    // The texts that start with prefix, each without the prefix.
    juce::StringArray after (const juce::String& prefix) const
    {
        juce::StringArray result;
        for (auto& t : texts())
            if (t.startsWith (prefix))
                result.add (t.substring (prefix.length()));
        return result;
    }

    // The texts of the process-wide ("static") lines, after their " [ STATIC ] (-) ", oldest first.
    juce::StringArray static_texts() const
    {
        juce::StringArray lines, result;
        lines.addLines (log.get_log_file().loadFileAsString());
        const juce::String marker = "[ STATIC ] (-) ";
        for (auto& line : lines)
            if (line.contains (marker))
                result.add (line.fromFirstOccurrenceOf (marker, false, false));
        return result;
    }

    // How many lines of the whole process log (instance and static) contain the text.
    int count_lines_containing (const juce::String& text) const
    {
        juce::StringArray lines;
        lines.addLines (log.get_log_file().loadFileAsString());
        int n = 0;
        for (const auto& line : lines)
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    PluginLog log;
    const int id;
    const Logging owner { id, false };
};
}
