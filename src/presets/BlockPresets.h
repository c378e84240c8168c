#pragma once

#include "core/UserMessage.h"
#include "engine/BlockPreset.h"

#include <juce_core/juce_core.h>

namespace vexa
{
class VoiceBlock;

// The module presets of one block type: a read-only factory file and a user file, both
// "BLOCK_PRESETS" / type id + ".bps", each holding [38123123, type id, [name, preset, ...]] as
// JSON. A file that is missing or malformed leaves its list as it was. Each list maps a preset
// name to the preset's stored form, in file order; invalid entries stay in the list and are
// skipped (and logged) by the name, match and load operations. Message thread only.
class BlockPresets
{
public:
    static constexpr int block_presets_file_magic = 38123123;

    // Reads both files when the type id is not empty.
    explicit BlockPresets (const juce::String& block_tid);

    // Re-reads the user file, then the factory file.
    void for_block();
    // Replaces the target only with the list of a well-formed file of this block type.
    void read_presets (const juce::File& file, juce::NamedValueSet& target) const;
    // Replaces the user file as a whole; false, with an error line, when it was not written. A
    // file there that is not a well-formed file of this block type is first kept beside it
    // (back_up_unreadable_file); when that fails nothing is written. backup, when given, tells
    // what became of such a file.
    bool save_user_presets (Backup* backup = nullptr) const;
    // Replaces the entry of that name in place or appends it, then saves the user file. Returns
    // what the user is to be told of an unreadable user file (backup_notice), else nothing.
    UserMessage::Msg add_user_preset (const BlockPreset& preset);
    UserMessage::Msg save_as_user_preset (const VoiceBlock& block, const juce::String& name);
    void load_factory_preset (VoiceBlock& block, const juce::String& name) const;
    void load_user_preset (VoiceBlock& block, const juce::String& name) const;

    static juce::StringArray collect_presets (const juce::NamedValueSet& list);
    juce::StringArray get_factory_names() const { return collect_presets (factory_presets); }
    juce::StringArray get_user_names() const { return collect_presets (user_presets); }

    // Position among the list's valid presets of the first one that matches; -1 for none.
    static int find_matching (const juce::NamedValueSet& list, const BlockPreset& current);
    int find_matching_factory (const BlockPreset& current) const { return find_matching (factory_presets, current); }
    int find_matching_user (const BlockPreset& current) const { return find_matching (user_presets, current); }

    // The block's name when no valid preset has it, else the name followed by " 2", " 3", ...
    juce::String make_unique_name (const VoiceBlock& block) const;

    juce::String _block_tid;
    juce::NamedValueSet user_presets;
    juce::NamedValueSet factory_presets;
    juce::int32 file_magic = block_presets_file_magic;

private:
    // The list of a well-formed file of this block type; false, with an error line, otherwise.
    bool _read_file (const juce::File& file, juce::NamedValueSet& list) const;
    static void _load (VoiceBlock& block, const juce::NamedValueSet& list, const juce::String& name,
                       const juce::String& failure);
};
}
