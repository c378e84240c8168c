#pragma once

#include "core/Atom.h"
#include "core/Signal.h"
#include "presets/FolderObserver.h"

#include <memory>

namespace vexa
{
// A named list of preset keys kept in "Collections/<name>.txt" (one key per line, CR LF between
// lines, none after the last). Several plug-in instances share the files, so a question or a
// change starts from the members stored in the file, except while the list holds changes not
// yet saved: those a re-read would drop. Message thread.
struct PresetCollection
{
    // Reads the file at once, so a first change keeps the members already stored.
    explicit PresetCollection (const juce::String& name);

    juce::File file;
    juce::String name;
    juce::StringArray keys;
    bool no_file_member = false;  // membership of a preset that has no file yet; memory only

    void load();
    void save();

    // Re-reads the file first, unless that would drop changes not yet saved.
    bool contains (const juce::File& preset);
    bool contains_key (const juce::String& key) const { return keys.contains (key, false); }

    void add (const juce::File& preset, bool save_now);
    void remove (const juce::File& preset, bool save_now);
    void set_member (const juce::File& preset, bool member);
    void toggle_member (const juce::File& preset);
    void add_files (const juce::Array<juce::File>& presets);
    void remove_files (const juce::Array<juce::File>& presets);

private:
    void _read_unless_unsaved();
    void _add (const juce::File& preset);
    void _remove (const juce::File& preset);

    bool unsaved_ = false;  // keys differ from what was last read or written
};

// All collections of one plug-in instance; reloads a collection whose file another instance (or
// an editor) changed and reports it through _on_collection_changed. Message thread.
struct PresetCollectionGroup : public Receiver
{
    explicit PresetCollectionGroup (Atom<bool>* closing);
    ~PresetCollectionGroup() override;

    // Adds a collection unless one of that name exists; its file is written by a later save.
    void add_collection (const juce::String& name);
    int has_collection (const juce::String& name) const;
    std::shared_ptr<PresetCollection> get_collection_at (int index) const;
    std::shared_ptr<PresetCollection> get_collection (const juce::String& name) const;

    // The new preset takes the old one's memberships; the old one leaves every collection.
    void rename_in_all (const juce::File& old_preset, const juce::File& new_preset);
    void remove_from_all (const juce::File& preset);

    juce::Array<std::shared_ptr<PresetCollection>> collections;
    Signal<juce::String> _on_collection_changed;
    FolderObserver observer;

private:
    void _file_changed (juce::File file);
};
}
