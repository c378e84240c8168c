/*
 * Keeps named preset collections as text files of preset keys, and tracks the group of them for
 * one instance. Each question or change on a PresetCollection first re-reads its file through
 * _read_unless_unsaved, unless changes are pending. It then edits keys in memory through _add or
 * _remove and writes the file back on save. PresetCollectionGroup owns the collections and
 * forwards renames and removals to each of them. When the folder observer reports that a
 * collection's file changed, the group reloads that collection and emits _on_collection_changed.
 */
#include "presets/PresetCollection.h"

#include "core/PathText.h"
#include "core/Paths.h"
#include "presets/PresetLocation.h"

namespace vexa
{
namespace
{
// Every line is an entry, also the empty one after a final line break; an empty text has none.
juce::StringArray split_lines (const juce::String& text)
{
    juce::StringArray lines;
    if (text.isEmpty())
        return lines;

    auto rest = text.getCharPointer();
    auto start = rest;
    while (! rest.isEmpty())
    {
        const auto c = *rest;
        if (c == '\r' || c == '\n')
        {
            // A CR LF pair counts as one break, and so does a lone CR or LF. Example: "a\r\nb\n"
            // gives "a", "b" and a final "".
            lines.add (juce::String (start, rest));
            ++rest;
            if (c == '\r' && *rest == '\n')
                ++rest;
            start = rest;
        }
        else
        {
            ++rest;
        }
    }
    // The tail after the last break is always added, which yields the final empty entry when the
    // text ends in a break.
    lines.add (juce::String (start, rest));
    return lines;
}
}

PresetCollection::PresetCollection (const juce::String& name_)
    : file (get_collections_dir().getChildFile (name_ + ".txt")), name (name_)
{
    load();
}

void PresetCollection::load()
{
    // A missing file means no members. load replaces keys wholesale and marks them as matching the
    // file; no_file_member is not stored, so it stays as it is.
    keys = file.existsAsFile() ? split_lines (file.loadFileAsString()) : juce::StringArray();
    unsaved_ = false;
}

void PresetCollection::save()
{
    // Keys are joined with LF and replaceWithText writes each LF as CR LF, with no break after the
    // last key, so split_lines reads the same keys back.
    file.replaceWithText (keys.joinIntoString ("\n"), false, false, "\r\n");
    unsaved_ = false;
}

bool PresetCollection::contains (const juce::File& preset)
{
    _read_unless_unsaved();
    // A file with an empty path has no key, so its membership lives only in no_file_member.
    if (preset.getFullPathName().isEmpty())
        return no_file_member;
    return contains_key (get_preset_key (preset));
}

void PresetCollection::_add (const juce::File& preset)
{
    if (preset.getFullPathName().isEmpty())
        no_file_member = true;
    else
    {
        // Keys compare exactly. A key already present is not added twice, but the list is still
        // marked unsaved.
        keys.addIfNotAlreadyThere (get_preset_key (preset), false);
        unsaved_ = true;
    }
}

void PresetCollection::_remove (const juce::File& preset)
{
    if (preset.getFullPathName().isEmpty())
        no_file_member = false;
    else
    {
        keys.removeString (get_preset_key (preset), false);
        unsaved_ = true;
    }
}

void PresetCollection::_read_unless_unsaved()
{
    // A load would replace the pending changes, so they win over the file until save clears the
    // flag.
    if (! unsaved_)
        load();
}

void PresetCollection::add (const juce::File& preset, bool save_now)
{
    _read_unless_unsaved();
    _add (preset);
    if (save_now)
        save();
}

void PresetCollection::remove (const juce::File& preset, bool save_now)
{
    _read_unless_unsaved();
    _remove (preset);
    if (save_now)
        save();
}

void PresetCollection::set_member (const juce::File& preset, bool member)
{
    if (member)
        add (preset, true);
    else
        remove (preset, true);
}

void PresetCollection::toggle_member (const juce::File& preset)
{
    // contains re-reads the file first, so the flip is made against the stored state, and
    // set_member saves at once.
    set_member (preset, ! contains (preset));
}

void PresetCollection::add_files (const juce::Array<juce::File>& presets)
{
    _read_unless_unsaved();
    for (const auto& preset : presets)
        _add (preset);
    // The whole batch is written with a single save instead of one save per file.
    save();
}

void PresetCollection::remove_files (const juce::Array<juce::File>& presets)
{
    _read_unless_unsaved();
    for (const auto& preset : presets)
        _remove (preset);
    save();
}

PresetCollectionGroup::PresetCollectionGroup (Atom<bool>* closing) : observer (closing)
{
    observer.add_folder (get_collections_dir());
    observer._on_file_changed.connect (this, &PresetCollectionGroup::_file_changed);
}

PresetCollectionGroup::~PresetCollectionGroup()
{
    unlink_all();
}

void PresetCollectionGroup::add_collection (const juce::String& name)
{
    // The constructor reads the file, so a collection already stored on disk brings its members
    // with it.
    if (has_collection (name) < 0)
        collections.add (std::make_shared<PresetCollection> (name));
}

int PresetCollectionGroup::has_collection (const juce::String& name) const
{
    for (int i = 0; i < collections.size(); ++i)
        if (collections.getReference (i)->name == name)
            return i;
    return -1;
}

std::shared_ptr<PresetCollection> PresetCollectionGroup::get_collection_at (int index) const
{
    // Any index out of range, including the -1 from has_collection, gives nullptr.
    return juce::isPositiveAndBelow (index, collections.size()) ? collections.getReference (index) : nullptr;
}

std::shared_ptr<PresetCollection> PresetCollectionGroup::get_collection (const juce::String& name) const
{
    return get_collection_at (has_collection (name));
}

void PresetCollectionGroup::rename_in_all (const juce::File& old_preset, const juce::File& new_preset)
{
    for (auto& collection : collections)
    {
        // Example: if A holds the old preset and B does not, A gains the new key and B loses it.
        // Each collection saves at once, and only after the loop does the old key leave all of
        // them.
        if (collection->contains (old_preset))
            collection->add (new_preset, true);
        else
            collection->remove (new_preset, true);
    }
    remove_from_all (old_preset);
}

void PresetCollectionGroup::remove_from_all (const juce::File& preset)
{
    for (auto& collection : collections)
        collection->remove (preset, true);
}

void PresetCollectionGroup::_file_changed (juce::File file)
{
    // A copy: a handler of the signal may add collections.
    const auto current = collections;
    for (const auto& collection : current)
    {
        if (same_path (collection->file, file))
        {
            // load takes the file's keys in place of those in memory and clears the unsaved mark.
            collection->load();
            // A handler that bails out stops the walk, so later collections with the same path are
            // not reloaded.
            if (_on_collection_changed.emit (collection->name) == BailoutState::bailed_out)
                return;
        }
    }
}
}
