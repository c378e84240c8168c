/*
 * Maps preset files to the roots, packs and sub-folders the browser groups them by, and derives
 * the key under which collections store a preset. get_preset_location matches a file against the
 * named roots and splits its folder path. get_preset_key turns that location into text, using root
 * names instead of the folder paths. The remaining functions find preset files and folders under
 * the roots.
 */
#include "presets/PresetLocation.h"

#include "core/FileHelpers.h"
#include "core/PathText.h"
#include "core/Paths.h"
#include "ids/ProductConstants.h"

namespace vexa
{
juce::Array<juce::File> get_preset_roots (bool factory_last)
{
    const auto factory = get_common_product_dir().getChildFile ("FACTORY");

    juce::Array<juce::File> roots;
    roots.add (get_user_presets_dir());
    // User presets always come first; factory_last only moves the factory folder after the pack
    // folders.
    if (! factory_last)
        roots.add (factory);
    roots.addArray (list_subfolders (get_packs_dir(), true));
    if (factory_last)
        roots.add (factory);
    return roots;
}

juce::Array<PresetRoot> get_named_preset_roots()
{
    return { PresetRoot { "USER", get_user_presets_dir() },
             PresetRoot { "FACTORY", get_factory_presets_dir() },
             PresetRoot { PACKS_ROOT_NAME, get_packs_dir() } };
}

bool is_preset_file (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;
    return PRESET_EXTENSIONS.contains (file.getFileExtension(), false);
}

bool contains_preset_files (const juce::File& folder, bool look_one_level_deeper)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (! entry.isHidden() && is_preset_file (entry.getFile()))
            return true;

    if (look_one_level_deeper)
        for (const auto& sub_folder : list_subfolders (folder, false))
            if (contains_preset_files (sub_folder, false))
                return true;

    return false;
}

juce::Array<juce::File> get_preset_folders()
{
    juce::Array<juce::File> folders;
    for (const auto& root : get_preset_roots (false))
    {
        if (! root.isDirectory())
            continue;
        // A root counts when presets lie directly in it. Each of its sub-folders counts when
        // presets lie in it or one level below.
        if (contains_preset_files (root, false))
            folders.add (root);
        for (const auto& sub_folder : list_subfolders (root, true))
            if (contains_preset_files (sub_folder, true))
                folders.add (sub_folder);
    }
    return folders;
}

juce::Array<juce::File> find_preset_files (const juce::File& folder, bool recursive)
{
    juce::Array<juce::File> presets;
    for (const auto& file : find_files_sorted (folder, recursive, true))
        if (is_preset_file (file))
            presets.add (file);
    return presets;
}

bool is_preset_file_list (const juce::StringArray& paths)
{
    // Only the first path is checked; the rest are not looked at.
    if (paths.isEmpty() || ! juce::File::isAbsolutePath (paths[0]))
        return false;
    return is_preset_file (juce::File (paths[0]));
}

bool is_tutorial_preset (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && lies_below (file, get_tutorials_dir()) && file.existsAsFile();
}

juce::String strip_number_prefix (juce::String name)
{
    // Example: "01_BASS" becomes "BASS". The third character is dropped whatever it is, and a name
    // of three characters or fewer stays as is.
    if (name.length() > 3 && name.substring (0, 2).containsOnly ("0123456789_"))
        return name.substring (3);
    return name;
}

juce::String get_preset_name (const juce::File& file)
{
    return make_legal_file_name (file.getFileNameWithoutExtension(), "PRESET").toUpperCase();
}

PresetLocation get_preset_location (const juce::File& file)
{
    PresetLocation location;
    location.name = get_preset_name (file);

    // The first root that holds the file wins.
    for (const auto& root : get_named_preset_roots())
    {
        if (! lies_below (file, root.folder))
            continue;
        if (root.name.isEmpty())
            return location;

        location.root = root.name;
        // Folders are collected from the file upward and inserted at the front, so the outermost
        // comes first. The loop also ends at the top of the file system.
        for (auto folder = file.getParentDirectory();
             ! same_path (folder, root.folder) && folder != folder.getParentDirectory();
             folder = folder.getParentDirectory())
            location.sub_folders.insert (0, folder.getFileName());

        location.pack = root.name;
        // Under the packs root, the first folder is the pack. Example: <packs>/DEEP/BASS/ONE.ext
        // gives pack DEEP and sub-folders [BASS], while <user>/BASS/ONE.ext gives pack USER and
        // sub-folders [BASS].
        if (root.name == PACKS_ROOT_NAME && ! location.sub_folders.isEmpty())
        {
            location.pack = location.sub_folders[0];
            location.sub_folders.remove (0);
        }
        return location;
    }
    return location;
}

juce::String get_preset_key (const juce::File& file)
{
    const auto location = get_preset_location (file);
    // A file under no root is keyed by its full path.
    if (location.root.isEmpty())
        return file.getFullPathName();

    juce::String key = location.root + ":";
    if (location.root == PACKS_ROOT_NAME)
        key << location.pack << ":";
    for (const auto& sub_folder : location.sub_folders)
        key << sub_folder << ":";
    // Example: <user>/Bass/ONE.ext gives "USER:Bass:ONE.ext". Folder names keep their case, the
    // name part comes from get_preset_name in upper case, and the extension is the file's own.
    return key + location.name + file.getFileExtension();
}
}
