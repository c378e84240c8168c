/*
 * Saves a value tree through an in-memory stream and one atomic write, and loads one through a
 * chain of checks that each end in their own error: existence, opening, a capped read, a capped
 * parse and the root type.
 */
#include "presets/StateFiles.h"

#include "core/FileHelpers.h"
#include "core/PluginLog.h"
#include "core/TreeStream.h"

namespace vexa
{
bool save_value_tree_to_file (juce::ValueTree tree, juce::File file)
{
    juce::MemoryBlock data;
    {
        // The stream lives in its own scope so it is destroyed, and the block trimmed to the
        // written bytes, before the data is saved.
        juce::MemoryOutputStream out (data, false);
        tree.writeToStream (out);
    }

    if (write_file_atomically (file, data))
        return true;

    log_static_error ("Can't save current state - failed to open " + file.getFullPathName());
    log_static_error (file.getParentDirectory().isDirectory() ? juce::String ("The file could not be written completely")
                                                              : "Its folder does not exist");
    return false;
}

juce::ValueTree load_value_tree_from_file (const juce::File& file, const juce::Identifier& expected_type,
                                           bool& ok, juce::String& error)
{
    // Cleared first so every early return reports failure.
    ok = false;
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ! file.existsAsFile())
    {
        error = "File does not exist: " + path;
        return {};
    }
    if (! juce::FileInputStream (file).openedOk())
    {
        error = "Could not open file: " + path;
        return {};
    }

    juce::MemoryBlock data;
    // The same cap bounds the read and the parse below, so an oversized file is refused before any
    // tree is built.
    if (! read_file_capped (file, data, max_state_stream_bytes))
    {
        error = "Could not read file: " + path;
        return {};
    }

    auto tree = read_tree_stream (data.getData(), data.getSize(), max_state_stream_bytes);
    if (! tree.isValid())
    {
        error = "Corrupt file format: " + path;
        return {};
    }
    if (tree.getType() != expected_type)
    {
        error = "Wrong file format: " + path;
        return {};
    }

    error = {};
    ok = true;
    return tree;
}
}
