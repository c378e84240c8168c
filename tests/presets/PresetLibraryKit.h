#pragma once

#include "PresetTestFiles.h"
#include "core/VarConverters.h"
#include "presets/PresetInfo.h"

namespace vexa::test
{
// A summary made in memory, for the filter stages that never look at the disk.
inline PresetInfo make_info (const juce::String& name, const juce::String& pack, const juce::String& sub_folder,
                             const juce::StringArray& tags = {}, const juce::String& author = {},
                             const juce::String& notes = {})
{
    return PresetInfo (PresetInfo::Info::make (name, juce::File ("/presets/" + pack + "/" + name + ".ombrex"), pack,
                                               sub_folder, author, notes, tags));
}

// A preset file as the model saves it: the three quick root properties and an empty part list.
inline juce::File write_preset (const juce::File& file, const juce::StringArray& tags = {},
                                const juce::String& author = "someone", const juce::String& notes = {})
{
    juce::ValueTree root ("Korv_Plugin");
    root.setProperty ("Q_TAGS", string_array_to_var (tags), nullptr);
    root.setProperty ("Q_NOTES", notes, nullptr);
    root.setProperty ("Q_AUTHOR", author, nullptr);
    root.appendChild (juce::ValueTree ("PARTS"), nullptr);
    return write_tree (file, root);
}

inline juce::StringArray names_of (const juce::Array<PresetInfo>& presets)
{
    juce::StringArray names;
    for (const auto& p : presets)
        names.add (p->name);
    return names;
}
}
