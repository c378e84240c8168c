#pragma once

#include <juce_core/juce_core.h>

// Where presets live and how a preset file is recognised: the three named roots (the user's
// presets, the factory presets and the installed packs), the searches the menus use, and a
// preset's location and key, the text by which collections and the preset list name it.
// Stateless free functions; message thread.
namespace vexa
{
// The root name of installed packs.
inline const juce::String PACKS_ROOT_NAME ("PACKS");

struct PresetRoot
{
    juce::String name;  // "USER", "FACTORY" or "PACKS"
    juce::File folder;
};

struct PresetLocation
{
    juce::String root;              // name of the root that holds the file; empty: none does
    juce::String pack;              // the pack's folder name below PACKS, else the root name
    juce::StringArray sub_folders;  // between the root (or pack) folder and the file, outermost first
    juce::String name;              // get_preset_name of the file
};

// User presets, then each installed pack (by path, ignoring case), with the factory folder
// first after the user folder or last. The factory folder is listed even when it is missing.
juce::Array<juce::File> get_preset_roots (bool factory_last);

// "USER", "FACTORY", "PACKS" with their folders, in this order. Built on every call so that the
// folder getters re-create a deleted user or packs folder.
juce::Array<PresetRoot> get_named_preset_roots();

// An existing file whose extension, with its dot and in its letter case, is a preset extension.
bool is_preset_file (const juce::File& file);

// Presets directly in the folder, or (when asked) directly in one of its sub-folders.
bool contains_preset_files (const juce::File& folder, bool look_one_level_deeper);

// For each existing root: the root when it holds presets itself, then its sub-folders (by path,
// ignoring case) that hold presets directly or one level down.
juce::Array<juce::File> get_preset_folders();

// The folder's preset files in natural name order.
juce::Array<juce::File> find_preset_files (const juce::File& folder, bool recursive);

// Only the first dropped path decides.
bool is_preset_file_list (const juce::StringArray& paths);

// An existing file at any depth below the factory tutorials folder.
bool is_tutorial_preset (const juce::File& file);

// "01_BASS" shows as "BASS": the first three characters go when the name is longer than three
// and its first two are digits or '_'.
juce::String strip_number_prefix (juce::String name);

// The file name without extension, made legal ("PRESET" when nothing is left), in upper case.
juce::String get_preset_name (const juce::File& file);

PresetLocation get_preset_location (const juce::File& file);

// USER:Leads:MY LEAD.ombrex, PACKS:Cinematic:Pads:NAME.ombrex, or the full path of a file that
// lies under no root. Folder names keep their spelling, the name is upper case.
juce::String get_preset_key (const juce::File& file);
}
