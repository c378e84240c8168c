#pragma once

#include <juce_core/juce_core.h>

// Turning user texts into file names, listing, ordering and stepping through folders, numbering
// new versions of a file, and the two safe forms every writer uses: names from data become paths
// only through safe_child_file, and files are replaced only through write_file_atomically.
// Stateless; message thread or a worker thread, never the audio thread.
namespace vexa
{
// A text usable as a file name: without "\"#@,;:<>*^|?\\/", at most 40 characters, the fallback
// when nothing but blanks is left, trimmed. Outside Windows leading dots go too: such a file
// would be hidden and never listed.
juce::String make_legal_file_name (juce::String text, juce::String fallback);

// ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3", ".wmf", in this order.
juce::StringArray audio_file_extensions();

// Whether the full path ends with one of the audio file extensions, ignoring case.
bool is_audio_file (const juce::File& file);

// Whether the path ends with one of the texts (".wav", no leading "*"), ignoring case.
bool has_one_of_extensions (const juce::String& path, const juce::StringArray& extensions);

// "*.*" matches everything; otherwise one leading "*" is dropped and the path must end with the
// rest, ignoring case: ".wav" and "*.wav" both match Kick.WAV.
bool matches_extension_pattern (const juce::String& path, juce::String pattern);

// The files, in their order, that match at least one pattern; no patterns passes every file.
juce::Array<juce::File> filter_by_extensions (const juce::Array<juce::File>& files, const juce::StringArray& patterns);

// The folder's files that are not hidden, from hidden sub-folders never, in natural name order
// (SortHelper) or in the order of the scan.
juce::Array<juce::File> find_files_sorted (const juce::File& folder, bool recursive, bool sort = true);

// find_files_sorted, sorted, then filter_by_extensions.
juce::Array<juce::File> find_files_with_extensions (const juce::File& folder, bool recursive,
                                                    const juce::StringArray& patterns);

// The path of the file `step` places away among the matching files of its folder, wrapping at
// both ends; the first matching file when the path is not among them; the path itself when the
// folder holds no matching file or does not exist.
juce::String neighbour_file_in_folder (const juce::String& path, const juce::StringArray& extensions, int step);
juce::String previous_file_in_folder (const juce::String& path, const juce::String& ext);
juce::String previous_file_in_folder (const juce::String& path, const juce::StringArray& extensions);
juce::String next_file_in_folder (const juce::String& path, const juce::String& ext);
juce::String next_file_in_folder (const juce::String& path, const juce::StringArray& extensions);

// Appends the folder's non-hidden sub-folders in scan order; when recursive, then each one's own
// collection in turn. A folder reached again through a symbolic link is listed but not entered.
void collect_subfolders (juce::Array<juce::File>& list, const juce::File& folder, bool recursive);

// The folder's non-hidden sub-folders, ordered by full path ignoring case when sort is true.
juce::Array<juce::File> list_subfolders (const juce::File& folder, bool sort);

// The name of the sub-folder directly inside `folder` that holds `file` at some depth; empty when
// the file lies directly in the folder, outside it, or more than 100 levels below it.
juce::String top_subfolder_name (const juce::File& folder, const juce::File& file);

// The first free numbered name beside the file: Bass.ombrex gives "Bass 2.ombrex", Lead 9.ombrex
// continues with "Lead 10.ombrex", take007.ombrex with "take7.ombrex".
juce::File next_free_versioned_file (const juce::File& file);

// The file `name` + `ext` (with its dot) directly inside `folder`. The name is made legal;
// an empty name, "." or ".." becomes "UNNAMED". Returns an empty File when the result would not
// lie inside the folder, so callers never write, list or move outside it.
juce::File safe_child_file (const juce::File& folder, const juce::String& name, const juce::String& ext);

// Writes the data into a hidden temporary file beside the target, flushes it to disk and checks
// the stream, then moves it over the target. False when any step failed: the previous file is
// then untouched and no temporary file is left. The target's folder must exist.
bool write_file_atomically (const juce::File& file, const juce::MemoryBlock& data);

// What became of a file that could not be read and is about to be replaced.
enum class Backup
{
    none,    // missing, or nothing but blanks: nothing to keep
    kept,    // its bytes are in "<name>.bak" beside it
    failed,  // no copy could be made: the file must stay as it is
};

// Copies the file to "<name>.bak" beside it, over an older copy, before a writer replaces a file
// it could not read: what a crash or a full disk left of it can still be mended by hand. Logs the
// copy, or the failure as an error line.
Backup back_up_unreadable_file (const juce::File& file);
// "<name>.bak" beside the file.
juce::File backup_file_of (const juce::File& file);
}
