#pragma once

#include "core/UserMessage.h"

#include <juce_core/juce_core.h>

// The stored values of a fixed set of controls of one editor panel under a name, grouped by the
// panel kind ("ADSR"). Every group shares the factory library (read only) and the user library
// (appended to). Message thread only.
namespace vexa
{
struct SubPreset
{
    // group and name set, at least one value, one value per id and no empty id.
    bool is_valid() const;

    juce::String group;
    juce::String name;
    // Component ids of the panel's controls, in stored order.
    juce::StringArray param_ids;
    // One value per id, in the control's parameter range (not 0..1).
    juce::Array<double> values;
};

// One library file and its last read content: UTF-8 JSON, an array of flat entries
// [group, name, id 1, value 1, id 2, value 2, ...] of all groups, in the order they were added.
class SubPresets
{
public:
    explicit SubPresets (const juce::File& library_file);

    // A missing, empty or unparsable file leaves content void; false only for a file with text
    // that does not parse.
    bool reload();
    // Replaces the file (through a temporary file) with content as multi-line JSON, CR LF lines.
    void save();
    // Appends a valid preset after re-reading the file, so entries another instance added
    // meanwhile survive; an invalid preset is dropped silently. A file that does not parse is
    // kept beside it first (back_up_unreadable_file), and nothing is written when that fails;
    // returns what the user is to be told of it (backup_notice), else nothing.
    UserMessage::Msg add (const SubPreset& preset);
    // The file's entries of exactly that group, in file order; not validated here.
    juce::Array<SubPreset> read (const juce::String& group);

    juce::var content;
    juce::File file;
};
}
