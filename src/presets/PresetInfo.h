#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

// The summary of one preset file that the preset list, the filters and the browser share:
// name, pack, sub-folder, author, notes and tags, read from the root of the file without
// building its sound when the file carries them there. Message thread; an Info never changes
// after it is made, so its pointer may go to any user without a lock.
namespace vexa
{
// The sub-folder of a preset that lies directly in its root or pack folder.
inline const juce::String NO_SUBDIRS ("<NO SUBDIRS>");

class PresetInfo
{
public:
    struct Info
    {
        juce::String name;        // upper case
        juce::String author;      // upper case
        juce::String pack;        // upper case; empty under no root
        juce::String sub_folder;  // upper case, or NO_SUBDIRS
        juce::String notes;       // as stored
        juce::File file;
        juce::String key;         // get_preset_key of the file
        juce::StringArray tags;   // as stored

        static std::shared_ptr<const Info> make (juce::String name, juce::File file, juce::String pack,
                                                 juce::String sub_folder, juce::String author,
                                                 juce::String notes, juce::StringArray tags);
        // A record whose texts, file and tags are empty: users tell it by its empty name.
        static PresetInfo make_empty();
    };

    explicit PresetInfo (std::shared_ptr<const Info> shared_info) : info (std::move (shared_info)) {}

    const Info* operator->() const noexcept { return info.get(); }
    const Info& get() const noexcept { return *info; }
    bool is_empty() const noexcept { return info->name.isEmpty(); }

    // "FACTORY - BASS:   DEEP ONE.ombrex (by NIGHT OWL)": pack, the sub-folder unless there is
    // none, the name with the file's extension, and the author when there is one.
    juce::String get_display_text() const;

    std::shared_ptr<const Info> info;
};

// Same presets in the same order: every text field, the tags and the file equal.
bool same_preset_list (const juce::Array<PresetInfo>& a, const juce::Array<PresetInfo>& b);

// The summary of a preset file, or the empty record (with a static log line naming what was
// wrong with a file that exists).
PresetInfo read_preset_info (const juce::File& file);

// Exactly the named properties of the file's root tree, read without parsing its children;
// an empty map when the file is unreadable, damaged or lacks one of them.
std::map<juce::String, juce::var> read_root_properties (const juce::File& file, const juce::StringArray& names);
}
