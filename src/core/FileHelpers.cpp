/*
 * Helpers for naming, listing and writing files. Names pass through make_legal_file_name before
 * safe_child_file joins them to a folder. Neighbour lookups list a folder, sort the listing,
 * filter it by extension patterns, and step with wrap-around. Subfolder collection keeps a set of
 * the folders it has entered so that links cannot loop it. Writes go through a hidden temporary
 * file that replaces the target only after its size checks out. A file that cannot be read can be
 * copied to a ".bak" sibling.
 */
#include "core/FileHelpers.h"

#include "core/PathText.h"
#include "core/PluginLog.h"
#include "core/SortHelper.h"

#include <set>

namespace vexa
{
namespace
{
    // Names are cut to 40 characters after the forbidden characters are removed.
    constexpr int max_legal_name_length = 40;
    constexpr int max_subfolder_depth = 100;

    bool is_digit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    void collect_subfolders_once (juce::Array<juce::File>& list, const juce::File& folder, bool recursive,
                                  std::set<juce::File>& entered)
    {
        // Recording the link target means a later link to the same folder is listed but not
        // descended into.
        entered.insert (folder.isSymbolicLink() ? folder.getLinkedTarget() : folder);

        // Only the entries this call appends are recursed into, so whatever the caller's list
        // already held is left alone.
        const auto first_new = list.size();
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                                juce::File::findDirectories | juce::File::ignoreHiddenFiles))
            list.add (entry.getFile());

        if (! recursive)
            return;

        const auto last_new = list.size();
        for (int i = first_new; i < last_new; ++i)
        {
            const auto sub = list[i];
            // Real folders form a tree; only a link can lead back to a folder already entered.
            if (! sub.isSymbolicLink() || entered.count (sub.getLinkedTarget()) == 0)
                collect_subfolders_once (list, sub, true, entered);
        }
    }
}

juce::String make_legal_file_name (juce::String text, juce::String fallback)
{
    // Characters are removed before the name is cut, so "a/b" becomes "ab".
    text = text.removeCharacters ("\"#@,;:<>*^|?\\/").substring (0, max_legal_name_length);

   #if ! JUCE_WINDOWS
    // Leading dots and spaces are stripped, so ".hidden" becomes "hidden" and "..." becomes empty,
    // which then falls back.
    int start = 0;
    while (start < text.length() && (text[start] == '.' || juce::CharacterFunctions::isWhitespace (text[start])))
        ++start;
    text = text.substring (start);
   #endif

    // The fallback is used when only whitespace remains, and it is trimmed as well.
    if (text.trim().isEmpty())
        text = fallback;

    return text.trim();
}

juce::StringArray audio_file_extensions()
{
    return { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3", ".wmf" };
}

bool is_audio_file (const juce::File& file)
{
    return has_one_of_extensions (file.getFullPathName(), audio_file_extensions());
}

bool has_one_of_extensions (const juce::String& path, const juce::StringArray& extensions)
{
    // The comparison ignores case, so "Song.WAV" matches ".wav".
    const auto upper = path.toUpperCase();
    for (const auto& ext : extensions)
        if (upper.endsWith (ext.toUpperCase()))
            return true;
    return false;
}

bool matches_extension_pattern (const juce::String& path, juce::String pattern)
{
    // "*.*" accepts every file, including files without an extension. "*.wav" is matched as the
    // suffix ".wav", and a pattern without a star is matched as given.
    if (pattern == "*.*")
        return true;
    if (pattern.startsWithChar ('*'))
        pattern = pattern.substring (1);
    return path.toUpperCase().endsWith (pattern.toUpperCase());
}

juce::Array<juce::File> filter_by_extensions (const juce::Array<juce::File>& files, const juce::StringArray& patterns)
{
    // An empty pattern list accepts every file.
    const auto effective = patterns.isEmpty() ? juce::StringArray { "*.*" } : patterns;

    juce::Array<juce::File> result;
    for (const auto& file : files)
    {
        const auto path = file.getFullPathName();
        for (const auto& pattern : effective)
        {
            if (matches_extension_pattern (path, pattern))
            {
                result.add (file);
                // The break adds a file that matches several patterns only once; file order is
                // kept.
                break;
            }
        }
    }
    return result;
}

juce::Array<juce::File> find_files_sorted (const juce::File& folder, bool recursive, bool sort)
{
    // noCycles: a symbolic link back to a parent folder must not make the scan endless.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, recursive, "*",
                                        juce::File::FollowSymlinks::noCycles);
    if (sort)
        SortHelper::sort (files);
    return files;
}

juce::Array<juce::File> find_files_with_extensions (const juce::File& folder, bool recursive,
                                                    const juce::StringArray& patterns)
{
    return filter_by_extensions (find_files_sorted (folder, recursive, true), patterns);
}

juce::String neighbour_file_in_folder (const juce::String& path, const juce::StringArray& extensions, int step)
{
    // A relative path, a missing folder, or a folder without matching files returns the path
    // unchanged.
    if (! juce::File::isAbsolutePath (path))
        return path;

    const juce::File file (path);
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return path;

    const auto files = find_files_with_extensions (folder, false, extensions);
    if (files.isEmpty())
        return path;

    const auto count = files.size();
    for (int index = 0; index < count; ++index)
    {
        if (same_path (files.getReference (index), file))
        {
            // The index wraps in both directions: with 5 files, index 0 and step -1 give 4, and
            // index 4 and step 1 give 0.
            const auto neighbour = ((index + step) % count + count) % count;
            return files.getReference (neighbour).getFullPathName();
        }
    }
    // A file that is not in the filtered list, such as one with another extension, leads to the
    // first file.
    return files.getFirst().getFullPathName();
}

juce::String previous_file_in_folder (const juce::String& path, const juce::String& ext)
{
    return neighbour_file_in_folder (path, juce::StringArray { ext }, -1);
}

juce::String previous_file_in_folder (const juce::String& path, const juce::StringArray& extensions)
{
    return neighbour_file_in_folder (path, extensions, -1);
}

juce::String next_file_in_folder (const juce::String& path, const juce::String& ext)
{
    return neighbour_file_in_folder (path, juce::StringArray { ext }, 1);
}

juce::String next_file_in_folder (const juce::String& path, const juce::StringArray& extensions)
{
    return neighbour_file_in_folder (path, extensions, 1);
}

void collect_subfolders (juce::Array<juce::File>& list, const juce::File& folder, bool recursive)
{
    std::set<juce::File> entered;
    collect_subfolders_once (list, folder, recursive, entered);
}

juce::Array<juce::File> list_subfolders (const juce::File& folder, bool sort)
{
    juce::Array<juce::File> folders;
    collect_subfolders (folders, folder, false);

    if (sort)
        std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
            const auto order = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
            // Names that differ only in case (possible on Linux) still get one fixed order.
            return order != 0 ? order < 0 : a.getFullPathName() < b.getFullPathName();
        });
    return folders;
}

juce::String top_subfolder_name (const juce::File& folder, const juce::File& file)
{
    auto child = file;
    auto parent = file.getParentDirectory();

    // For folder /a and file /a/b/c/x.wav the walk meets /a at level 3 and returns "b". A file
    // directly inside the folder returns an empty name, and so does a path deeper than 100 levels.
    for (int level = 1; level <= max_subfolder_depth; ++level)
    {
        if (parent == folder)
            return level == 1 ? juce::String() : child.getFileName();

        const auto grandparent = parent.getParentDirectory();
        if (grandparent == parent)
            return {}; // reached the root without meeting the folder: the file lies outside
        child = parent;
        parent = grandparent;
    }
    return {};
}

juce::File next_free_versioned_file (const juce::File& file)
{
    if (file == juce::File())
        return {};

    const auto base = file.getFileNameWithoutExtension();
    const auto ext = file.getFileExtension();

    // digits_start marks where the trailing digits of the base name begin.
    auto digits_start = base.length();
    while (digits_start > 0 && is_digit (base[digits_start - 1]))
        --digits_start;

    juce::String before_number, after_number = ext;
    juce::int64 counter = 2;

    if (digits_start < base.length())
    {
        // "Take12.wav" starts counting at 12, so the file itself is the first candidate and 13 is
        // the next. "Take007" starts at 7, dropping the zeros. "Take.wav" starts at "Take 2.wav".
        before_number = base.substring (0, digits_start);

        // Saturates instead of overflowing on absurdly long digit runs.
        constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 10;
        counter = 0;
        for (auto i = digits_start; i < base.length(); ++i)
            counter = counter < limit ? counter * 10 + (base[i] - '0') : limit;
    }
    else
    {
        before_number = base + " ";
    }

    const auto folder = file.getParentDirectory();
    for (;; ++counter)
    {
        const auto candidate = folder.getChildFile (before_number + juce::String (counter) + after_number);
        // An empty path also ends the loop and is returned as it is.
        if (candidate.getFullPathName().isEmpty() || ! candidate.exists())
            return candidate;
    }
}

juce::File safe_child_file (const juce::File& folder, const juce::String& name, const juce::String& ext)
{
    static const juce::String fixed_name { "UNNAMED" };

    auto legal = make_legal_file_name (name, fixed_name);
    // This check matters where leading dots are not stripped, because "." or ".." there would name
    // the folder or its parent.
    if (legal == "." || legal == "..")
        legal = fixed_name;

    if (folder.getFullPathName().isEmpty())
        return {};

    // Joined as text: getChildFile would read a name starting with "~" as a path of its own.
    const juce::File child (juce::File::addTrailingSeparator (folder.getFullPathName()) + legal + ext);
    // Any result that is not directly inside the folder is rejected with an empty File.
    if (! child.isAChildOf (folder) || child.getParentDirectory() != folder)
        return {};
    return child;
}

bool write_file_atomically (const juce::File& file, const juce::MemoryBlock& data)
{
    // A default File, a directory, or a file whose parent folder is missing is refused before
    // anything is written.
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().isDirectory())
        return false;

    // Hidden, so a crash between write and move leaves nothing that folder listings show.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        // Empty data skips the write and leaves an empty temporary file, which passes the size
        // check below.
        if (data.getSize() > 0 && ! out.write (data.getData(), data.getSize()))
            return false;
        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }

    // The stream does not report a short write of its last buffer; the size does.
    if (temp.getFile().getSize() != (juce::int64) data.getSize())
        return false;
    // The temporary file is moved over the target, and the result of that move is the result of
    // the whole write.
    return temp.overwriteTargetFileWithTemporary();
}

juce::File backup_file_of (const juce::File& file)
{
    // For example, "a.json" gets the sibling "a.json.bak".
    return file.getSiblingFile (file.getFileName() + ".bak");
}

Backup back_up_unreadable_file (const juce::File& file)
{
    // A missing file, or one holding only whitespace, is not backed up.
    if (! file.existsAsFile() || file.loadFileAsString().trim().isEmpty())
        return Backup::none;
    const auto backup = backup_file_of (file);
    if (! file.copyFileTo (backup))
    {
        // The failure is logged with both the file path and the backup path.
        log_static_error ("Cant keep the unreadable file", concat ("file", "=", file.getFullPathName()),
                          concat ("backup", "=", backup.getFullPathName()));
        return Backup::failed;
    }
    log_static ("Kept the unreadable file", file.getFullPathName(), "as", backup.getFullPathName());
    return Backup::kept;
}
}
