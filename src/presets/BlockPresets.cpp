/*
 * Loads and saves the module presets of one block type, kept as two name-to-preset lists filled
 * from a user file and a factory file. Both files go through the same checked read, which accepts
 * only a three-element JSON array of the magic value, this block type's id and the preset list;
 * anything else leaves that list untouched. Saving writes the whole user list back, after first
 * keeping aside a user file that would not read. Loading, listing and matching turn each stored
 * value back into a preset with BlockPreset::from_var and pass over entries that do not form a
 * valid preset.
 */
#include "presets/BlockPresets.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PluginLog.h"
#include "core/VarConverters.h"
#include "engine/VoiceBlock.h"

namespace vexa
{
BlockPresets::BlockPresets (const juce::String& block_tid) : _block_tid (block_tid)
{
    // The type id is already set by the initialiser list, which this call needs to find both
    // files.
    for_block();
}

void BlockPresets::for_block()
{
    // An empty type id names no file, so both lists stay empty.
    if (_block_tid.isEmpty())
        return;
    read_presets (get_user_block_preset_file (_block_tid), user_presets);
    read_presets (get_factory_block_preset_file (_block_tid), factory_presets);
}

void BlockPresets::read_presets (const juce::File& file, juce::NamedValueSet& target) const
{
    // A missing file is not an error and logs nothing; only a file that exists reaches the checked
    // read.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;
    // Reading into a local list first means a file that fails part-way through never leaves the
    // target half-filled.
    juce::NamedValueSet list;
    if (_read_file (file, list))
        target = std::move (list);
}

bool BlockPresets::_read_file (const juce::File& file, juce::NamedValueSet& list) const
{
    const auto all = juce::JSON::parse (file.loadFileAsString());
    const auto* arr = all.getArray();
    if (arr == nullptr)
    {
        log_static_error ("Cant read block presets as content is not an array", concat ("all", "=", all));
        return false;
    }
    // Exactly three elements are accepted: magic value, type id and list; an extra fourth element
    // is refused as well.
    if (arr->size() != 3)
    {
        log_static_error ("Cant read block presets as array has invalid size", concat ("all", "=", all),
                          concat ("arr->size()", "=", arr->size()));
        return false;
    }
    const int mid = (*arr)[0];
    if (mid != file_magic)
    {
        log_static_error ("Cant read block presets as magic value is wrong", concat ("mid", "=", mid),
                          concat ("all", "=", all));
        return false;
    }
    const auto file_block_type = (*arr)[1].toString();
    // A file of another block type is refused here, so its presets never reach this block.
    if (file_block_type != _block_tid)
    {
        log_static_error ("Cant read block presets as block_type does not match",
                          concat ("file_block_type", "=", file_block_type), concat ("_block_tid", "=", _block_tid));
        return false;
    }

    bool ok = false;
    auto read = named_value_set_from_var ((*arr)[2], ok);
    if (! ok)
    {
        log_static_error ("Cant read block preset as content is not a NamedValueSet",
                          concat ("arr->getUnchecked( 2 )", "=", (*arr)[2]));
        return false;
    }
    list = std::move (read);
    return true;
}

bool BlockPresets::save_user_presets (Backup* backup) const
{
    const juce::var all = juce::Array<juce::var> { file_magic, _block_tid, named_value_set_to_var (user_presets) };

    const auto user = get_user_block_preset_file (_block_tid);
    if (user.getFullPathName().isEmpty())
    {
        log_static_error ("Cant save user presets as file is invalid", concat ("_block_tid", "=", _block_tid),
                          concat ("user.getFullPathName()", "=", user.getFullPathName()));
        return false;
    }

    // A file cut short by a crash or a full disk still holds the presets saved before.
    juce::NamedValueSet on_disk;
    // Only an existing file that fails the checked read is backed up; a missing or well-formed
    // file gives Backup::none and is simply overwritten.
    const auto kept = user.existsAsFile() && ! _read_file (user, on_disk) ? back_up_unreadable_file (user) : Backup::none;
    if (backup != nullptr)
        *backup = kept;
    if (kept == Backup::failed)
        return false;

    // Every line end CR LF, whatever the writer used.
    const auto text = juce::JSON::toString (all, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    const juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (! write_file_atomically (user, data))
    {
        log_static_error ("Cant write user presets", concat ("user.getFullPathName()", "=", user.getFullPathName()));
        return false;
    }
    return true;
}

UserMessage::Msg BlockPresets::add_user_preset (const BlockPreset& preset)
{
    if (! preset.is_valid())
    {
        log_static_error ("Can't add block_preset as it is invalid", concat ("block_preset._preset_name", "=", preset.name));
        return {};
    }
    // set overwrites the value of an existing name where it stands, so saving a preset again keeps
    // its place in the list.
    user_presets.set (preset.name, preset.to_var());
    auto backup = Backup::none;
    // The save result is not checked here; a failed write still leaves the new preset in
    // user_presets, and the caller hears only of a backup.
    save_user_presets (&backup);
    return backup_notice (backup, get_user_block_preset_file (_block_tid));
}

UserMessage::Msg BlockPresets::save_as_user_preset (const VoiceBlock& block, const juce::String& name)
{
    return add_user_preset (block.make_block_preset (name));
}

void BlockPresets::_load (VoiceBlock& block, const juce::NamedValueSet& list, const juce::String& name,
                          const juce::String& failure)
{
    // A missing name gives a void value, which parses as invalid.
    const auto* stored = name.isNotEmpty() ? list.getVarPointer (name) : nullptr;
    const auto preset = BlockPreset::from_var (stored != nullptr ? *stored : juce::var());
    // Only a valid preset reaches the block, so a bad or missing entry leaves the block's module
    // settings unchanged.
    if (preset.is_valid())
        block.set_module_props (preset);
    else
        log_static_error (failure, concat ("preset_name", "=", name));
}

void BlockPresets::load_factory_preset (VoiceBlock& block, const juce::String& name) const
{
    _load (block, factory_presets, name, "cant load factory preset as it is not valid");
}

void BlockPresets::load_user_preset (VoiceBlock& block, const juce::String& name) const
{
    _load (block, user_presets, name, "cant load user preset as it is not valid");
}

juce::StringArray BlockPresets::collect_presets (const juce::NamedValueSet& list)
{
    juce::StringArray names;
    // Names come out in list order, that is file order, so a name's index here lines up with the
    // position find_matching returns.
    for (const auto& entry : list)
    {
        if (BlockPreset::from_var (entry.value).is_valid())
            names.add (entry.name.toString());
        else
            log_static_error ("Ignored preset because its invalid", concat ("name", "=", entry.name.toString()),
                              concat ("prs", "=", entry.value));
    }
    return names;
}

int BlockPresets::find_matching (const juce::NamedValueSet& list, const BlockPreset& current)
{
    // position counts valid presets only: with entries A (valid), B (invalid), C (valid), a match
    // on C returns 1, its index among the collected names.
    int position = 0;
    for (const auto& entry : list)
    {
        const auto preset = BlockPreset::from_var (entry.value);
        if (! preset.is_valid())
            continue;
        if (preset.matches (current))
            return position;
        ++position;
    }
    return -1;
}

juce::String BlockPresets::make_unique_name (const VoiceBlock& block) const
{
    auto taken = get_user_names();
    taken.addArray (get_factory_names());
    const auto& base = block.block_name;
    for (int n = 1;; ++n)
    {
        // contains ignores case here: with "Filter" and "FILTER 2" taken, the result is "Filter
        // 3".
        const auto candidate = n == 1 ? base : base + " " + juce::String (n);
        if (! taken.contains (candidate, false))
            return candidate;
    }
}
}
