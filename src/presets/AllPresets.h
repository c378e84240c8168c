#pragma once

#include "core/Atom.h"
#include "core/Signal.h"
#include "presets/FolderObserver.h"
#include "presets/PresetInfo.h"
#include "presets/PresetLocation.h"

#include <memory>

namespace vexa
{
// Every preset below the named roots with its summary: built by one full walk, then kept current
// one file at a time by a folder observer. Each change is followed by one _on_change.
// Message thread only; the observer's thread never touches the list.
struct AllPresets : public Receiver
{
    explicit AllPresets (Atom<bool>* closing);
    ~AllPresets() override;

    // Replaces the observer, takes a fresh copy of the roots and walks them again. Emits nothing.
    void reset();

    // First entry of that file (paths compared ignoring case), -1 when none.
    int index_of (const juce::File& file) const;

    const juce::Array<PresetInfo>& get_presets() const noexcept { return presets; }

    void _file_added (juce::File file);
    void _file_changed (juce::File file);
    void _file_removed (juce::File file);

    juce::Array<PresetInfo> presets;  // in the order found, not sorted; no entry is empty
    std::shared_ptr<FolderObserver> observer;
    juce::Array<PresetRoot> roots;
    Signal<> _on_change;
    Atom<bool>* closing = nullptr;

private:
    void _rescan();
};

// The browser's text search over name, notes, author and tags (any case).
struct PresetTextFilter
{
    juce::Array<PresetInfo> result;
    bool in_name = true;
    bool in_notes = false;
    bool in_author = false;
    bool in_tags = false;
    juce::String text;

    void set_text (const juce::String& new_text) { text = new_text.trim(); }
    bool is_active() const noexcept { return in_name || in_notes || in_author || in_tags; }

    // Keeps, in input order, the presets with the text in one of the switched-on fields; the
    // whole input when no field is on or the text is empty.
    void apply (const juce::Array<PresetInfo>& input);
};
}
