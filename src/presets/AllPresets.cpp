/*
 * Keeps the list of preset summaries below the named roots. reset makes a new FolderObserver,
 * copies the roots, walks them with _rescan and only then connects the observer's added, removed
 * and changed signals, whose handlers patch single entries by path and emit _on_change.
 * PresetTextFilter narrows such a list by text.
 */
#include "presets/AllPresets.h"

#include "core/PathText.h"

namespace vexa
{
AllPresets::AllPresets (Atom<bool>* closing_) : closing (closing_)
{
    reset();
}

AllPresets::~AllPresets()
{
    unlink_all();
}

void AllPresets::reset()
{
    // Each reset starts a fresh observer sharing the closing flag; this object lets go of the
    // previous one.
    observer = std::make_shared<FolderObserver> (closing);
    roots = get_named_preset_roots();

    for (const auto& root : roots)
        if (root.folder.isDirectory())
            observer->add_folder (root.folder);

    // The walk runs before the signals are connected and emits nothing.
    _rescan();

    observer->_on_file_added.connect (this, &AllPresets::_file_added);
    observer->_on_file_removed.connect (this, &AllPresets::_file_removed);
    observer->_on_file_changed.connect (this, &AllPresets::_file_changed);
}

void AllPresets::_rescan()
{
    juce::Array<PresetInfo> found;

    for (const auto& root : roots)
    {
        if (! root.folder.isDirectory())
            continue;

        // Recursive, files only, hidden ones skipped, symbolic links followed without looping.
        for (const auto& entry : juce::RangedDirectoryIterator (root.folder, true, "*",
                                                                juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            const auto file = entry.getFile();
            if (! is_preset_file (file))
                continue;

            auto info = read_preset_info (file);
            // Files whose summary comes back empty are left out, so no entry is empty.
            if (! info.is_empty())
                found.add (std::move (info));
        }
    }

    // The whole list is replaced at once with what this walk found.
    presets.swapWith (found);
}

int AllPresets::index_of (const juce::File& file) const
{
    // Linear scan; the first matching entry wins.
    for (int i = 0; i < presets.size(); ++i)
        if (same_path (presets.getReference (i)->file, file))
            return i;
    return -1;
}

void AllPresets::_file_added (juce::File file)
{
    if (! is_preset_file (file))
        return;

    auto info = read_preset_info (file);
    if (info.is_empty())
        return;

    presets.add (std::move (info));
    _on_change.emit();
}

void AllPresets::_file_changed (juce::File file)
{
    const int i = index_of (file);
    if (i < 0)
        return;

    auto info = read_preset_info (file);
    // An unreadable change keeps the old entry and emits nothing.
    if (info.is_empty())
        return;

    presets.set (i, std::move (info));
    _on_change.emit();
}

void AllPresets::_file_removed (juce::File file)
{
    const int i = index_of (file);
    if (i < 0)
        return;

    presets.remove (i);
    _on_change.emit();
}

void PresetTextFilter::apply (const juce::Array<PresetInfo>& input)
{
    // An inactive filter or empty text passes the input through unchanged.
    if (! is_active() || text.isEmpty())
    {
        result = input;
        return;
    }

    const auto has_text = [this] (const juce::String& field) { return field.containsIgnoreCase (text); };

    result.clearQuick();
    for (const auto& preset : input)
    {
        // A preset matches when any switched-on field contains the text; tags match if any one tag
        // does.
        const bool found = (in_name && has_text (preset->name))
                        || (in_notes && has_text (preset->notes))
                        || (in_author && has_text (preset->author))
                        || (in_tags && std::any_of (preset->tags.begin(), preset->tags.end(), has_text));
        if (found)
            result.add (preset);
    }
}
}
