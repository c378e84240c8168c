#pragma once

#include "core/PluginLog.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vexa::test
{
// Creates the file and its folders with the given content.
inline juce::File make_file (const juce::File& file, const juce::String& content = "x")
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (content);
    return file;
}

inline juce::MemoryBlock tree_bytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out (data, false);
    tree.writeToStream (out);
    return data;
}

inline juce::File write_tree (const juce::File& file, const juce::ValueTree& tree)
{
    file.getParentDirectory().createDirectory();
    const auto data = tree_bytes (tree);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

// A process log in the test's folders; static lines are read back without their prefix.
// Build it inside a UserFoldersTest.
class StaticLog
{
public:
    StaticLog() : log_ (std::make_unique<PluginLog>()) {}

    juce::StringArray lines() const
    {
        juce::StringArray result;
        for (auto& line : juce::StringArray::fromLines (log_->get_log_file().loadFileAsString()))
            if (line.contains (" [ STATIC ] (-) "))
                result.add (line.fromFirstOccurrenceOf (" [ STATIC ] (-) ", false, false));
        return result;
    }

    bool has_line_starting (const juce::String& prefix) const
    {
        for (auto& line : lines())
            if (line.startsWith (prefix))
                return true;
        return false;
    }

private:
    std::unique_ptr<PluginLog> log_;
};
}
