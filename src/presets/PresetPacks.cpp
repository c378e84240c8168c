/*
 * Builds and installs preset packs with plain file and zip calls. create_pack checks the folder
 * and its name, collects its presets, copies them into a fresh staging folder inside the
 * rendered-audio folder, zips that folder in memory and writes the pack beside it; a guard removes
 * the staging folder on every return once it exists. import_pack takes its target folder from the
 * pack's file name and vets every zip entry before it creates anything. It then extracts with
 * overwriting and removes a "__MACOSX" folder.
 */
#include "presets/PresetPacks.h"

#include "core/CallOnExit.h"
#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PluginLog.h"
#include "ids/ProductConstants.h"

namespace vexa
{
namespace
{
    const juce::String title = "Pack";
    constexpr int pack_compression_level = 7;

    PackResult failure (const juce::String& error) { return { juce::File(), error }; }

    // "." and ".." point at the current or parent folder, and an empty name adds nothing to a
    // path, so none of them names a folder of its own.
    bool is_refused_name (const juce::String& name) { return name.isEmpty() || name == "." || name == ".."; }

    // Why the entry may not be installed; empty when it may. Checked before anything is written,
    // so a hostile pack leaves no trace; the extraction checks the paths once more.
    juce::String refused_entry_reason (const juce::ZipFile::ZipEntry& entry, const juce::File& target)
    {
        if (entry.isSymbolicLink)
            return "it is a symbolic link";

        // Backslashes count as separators, so "..\x" is split and refused like "../x".
        auto path = entry.filename.replaceCharacter ('\\', '/');
        if (path.endsWithChar ('/'))
            path = path.dropLastCharacters (1); // a folder entry
        // A doubled or leading slash yields an empty part, so "a//b" and an absolute "/x" are
        // refused by the empty-name test; ':' refuses drive forms such as "C:x".
        juce::StringArray parts;
        parts.addTokens (path, "/", "");
        for (const auto& part : parts)
            if (is_refused_name (part) || part.containsChar (':'))
                return "its path is not a plain relative path";
        // A leading "~" is the home folder to the file layer.
        if (path.startsWithChar ('~') || ! target.getChildFile (path).isAChildOf (target))
            return "its path leads outside the pack's folder";
        return {};
    }
}

PackResult create_pack (const juce::File& folder)
{
    if (! folder.isDirectory())
        return failure ("This is not a directory of presets.");

    // A drive root has no name, so its pack would have none either; it is refused before the
    // whole drive is searched.
    const auto folder_name = folder.getFullPathName().fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto rendered = get_rendered_wavs_dir();
    const auto pack_file = rendered.getChildFile (folder_name + PACK_EXTENSION);
    // folder_name is the text after the last separator: "/x/Leads" gives "Leads" and the pack
    // rendered/Leads plus the extension. A path ending in the separator gives an empty name, and
    // the parent check refuses a name that would put the pack elsewhere.
    if (is_refused_name (folder_name) || pack_file.getParentDirectory() != rendered)
        return failure ("Can't make a " + title + " of a folder without a name: " + folder.getFullPathName());

    log_static ("Create " + title + ": collect presets...");
    const auto presets = find_files_with_extensions (folder, true, PRESET_EXTENSIONS);
    if (presets.isEmpty())
        return failure ("The directory does not contain any preset.");

    log_static ("Create " + title + ": create temp dir for the " + title + "...");

    // A folder of our own, so that nothing but our copies is ever deleted.
    const auto staging = rendered.getNonexistentChildFile (title.toUpperCase() + " STAGING", "", false);
    // The folder must lie inside the rendered folder and not exist before this run, so the
    // recursive delete below removes only a folder this run created.
    if (! staging.isAChildOf (rendered) || staging.exists() || ! staging.createDirectory().wasOk() || ! staging.isDirectory())
        return failure ("Can't create the directory for the " + title + ": " + staging.getFullPathName());
    // Runs on every later return, success or failure, so a failed copy leaves no staging folder.
    const CallOnExit remove_staging ([&staging]
    {
        log_static ("Create " + title + ": cleanup ...");
        staging.deleteRecursively();
    });

    log_static ("Create " + title + ": iterate presets ...");
    for (const auto& preset : presets)
    {
        const auto sub_folder = top_subfolder_name (folder, preset);
        const auto target = sub_folder.isEmpty() ? staging : staging.getChildFile (sub_folder);
        if (! target.isDirectory())
            target.createDirectory();
        if (! target.isDirectory())
            return failure ("Can't create the sub-directory for the " + title + ": " + target.getFullPathName());

        const auto destination = target.getChildFile (preset.getFileName());
        // Flattening can bring two presets with one file name together: "Pads/a/X" and "Pads/b/X"
        // both become staging/Pads/X, and the second stops the whole pack instead of overwriting
        // the first.
        if (destination.exists())
            return failure ("Duplicate preset file name: " + destination.getFullPathName());
        if (! preset.copyFileTo (destination))
            return failure ("Can't copy " + preset.getFullPathName());
    }

    log_static ("Create " + title + ": create zipfile ...");
    juce::ZipFile::Builder builder;
    // Entry names are paths relative to staging, so the archive holds the staged layout without
    // the staging folder's own name.
    for (const auto& file : find_files_sorted (staging, true, false))
        builder.addFile (file, pack_compression_level, file.getRelativePathFrom (staging));

    log_static ("Create " + title + ": write zipfile ...");
    juce::MemoryOutputStream archive;
    if (! builder.writeToStream (archive, nullptr))
        return failure ("Can't zip " + pack_file.getFullPathName());
    // A pack of that name from an earlier run is replaced only once the new one is complete.
    if (! write_file_atomically (pack_file, archive.getMemoryBlock()))
        return failure ("Can't save " + pack_file.getFullPathName());

    return { pack_file, {} };
}

juce::String import_pack (const juce::File& pack_file)
{
    if (! is_pack_file (pack_file))
        return "The file '" + pack_file.getFullPathName() + "' is not a pack file.";

    // "Cinematic.OmbrexPack" gives "CINEMATIC"; dropping by the extension's length is sound
    // because is_pack_file has just matched that exact extension.
    const auto name = pack_file.getFileName().dropLastCharacters (PACK_EXTENSION.length()).toUpperCase();
    const auto packs = get_packs_dir();
    const auto target = safe_child_file (packs, name, "");
    // The target must lie inside the packs folder and be neither a link nor an existing file; an
    // existing pack folder is reused and its other files kept.
    if (is_refused_name (name) || target == juce::File() || ! target.isAChildOf (packs) || target.isSymbolicLink()
        || (target.exists() && ! target.isDirectory()))
        return "The pack '" + pack_file.getFullPathName() + "' can't be installed as its name gives no folder of its own in "
               + packs.getFullPathName();

    juce::ZipFile zip (pack_file);
    // A damaged archive lists no entries; installing nothing is no success.
    if (zip.getNumEntries() == 0)
        return "The pack '" + pack_file.getFullPathName() + "' holds no files or can't be read.";
    // Every entry is vetted before the folder is made or a byte is written, so one refused entry
    // stops the whole pack.
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto reason = refused_entry_reason (*entry, target);
        if (reason.isNotEmpty())
            return "The pack '" + pack_file.getFullPathName() + "' was not installed: its entry '" + entry->filename
                   + "' is refused as " + reason + ".";
    }

    if (! target.isDirectory() && ! target.createDirectory().wasOk())
        return "Can't create the folder of the pack: " + target.getFullPathName();

    // true overwrites files already there; when extraction fails midway the files written so far
    // stay, hence "in part".
    const auto result = zip.uncompressTo (target, true);
    if (result.failed())
    {
        log_static_error (result.getErrorMessage());
        return "The pack '" + pack_file.getFullPathName() + "' was installed only in part: " + result.getErrorMessage();
    }

    // A link of that name is removed as a link, so whatever it points at is left alone.
    const auto mac_folder = target.getChildFile ("__MACOSX");
    if (mac_folder.isSymbolicLink())
        mac_folder.deleteFile();
    else if (mac_folder.isDirectory())
        mac_folder.deleteRecursively();
    return {};
}

bool is_pack_file (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! file.exists() || file.isDirectory())
        return false;
    // The dot must follow the last separator, so "/a.b/file" is not a pack; the substring keeps
    // the dot and is compared with its letter case.
    const auto dot = path.lastIndexOfChar ('.');
    return dot > path.lastIndexOfChar (juce::File::getSeparatorChar()) && path.substring (dot) == PACK_EXTENSION;
}

bool is_pack_file (const juce::String& path)
{
    // A relative path would be read against the working folder, which no caller means.
    return juce::File::isAbsolutePath (path) && is_pack_file (juce::File (path));
}

bool is_pack_file_list (juce::StringArray paths)
{
    return ! paths.isEmpty() && is_pack_file (paths[0]);
}
}
