#pragma once

#include "presets/AllPresets.h"
#include "presets/PresetCollection.h"
#include "presets/PresetFilter.h"

#include <memory>

namespace vexa
{
// The collection stage of the browser: keeps the presets that are in at least one chosen collection.
struct CollectionFilter
{
    juce::Array<PresetInfo> presets;
    juce::Array<int> selected_collections;  // indices into the group; empty: the stage is off
    std::shared_ptr<PresetCollectionGroup> group;

    void apply (const juce::Array<PresetInfo>& input);
};

struct SortOptions
{
    bool sort_by_fav = false;
    bool sort_by_pack = false;
    bool sort_by_subfolder = true;
    bool sort_by_author = false;
    bool sort_by_name = true;
    std::shared_ptr<PresetCollection> favourites;

    bool any() const noexcept { return sort_by_fav || sort_by_pack || sort_by_subfolder || sort_by_author || sort_by_name; }
};

// The model behind the preset browser page: all presets, run through the filters in the slots
// (AND across slots), the text search and the collection stage, then sorted. Every change of the
// arrangement or of the preset list runs the whole pipeline again and emits _on_change.
// Message thread only.
class PresetBrowser : public Receiver
{
public:
    PresetBrowser (std::shared_ptr<PresetCollection> favourites, std::shared_ptr<PresetCollectionGroup> group,
                   Atom<bool>* closing);
    ~PresetBrowser() override;

    // Registers the filter unless one of that name exists; does not apply.
    void add_filter (std::shared_ptr<PresetFilter> filter);
    juce::StringArray get_unused_filter_names() const;
    int index_of_filter (const juce::String& name) const;
    std::shared_ptr<PresetFilter> get_filter_in_slot (int slot) const;
    bool is_slot_empty (int slot) const;

    void set_filter_slot (int slot, const juce::String& name);
    void clear_slot (int slot);
    void set_filter_values (int slot, const juce::String& value);
    void toggle_filter_value (int slot, const juce::String& value);
    void clear_filter_values (int slot);
    void select_all_filter_values (int slot);
    void set_search_text (const juce::String& text);
    void toggle_favourites_only();

    BailoutState apply_filters();

    // Selects the pack (and the sub-folder) of a preset file in "PACK" (and "SUBDIR").
    void show_location (const juce::File& preset, bool with_sub_folder, bool replace_pack_selection);
    // Shows only one pack sub-folder; returns the path of its first preset, or "".
    juce::String select_pack_and_subdir (const juce::File& folder);

    const juce::Array<PresetInfo>& get_result() const noexcept { return *result; }
    juce::String get_first_preset() const;
    juce::String get_last_preset() const;
    juce::String get_previous_preset (const juce::File& current) const;
    juce::String get_next_preset (const juce::File& current) const;

    AllPresets all_presets;
    juce::Array<std::shared_ptr<PresetFilter>> filters;
    PresetTextFilter text_filter;
    CollectionFilter collection_filter;
    juce::Array<int> slots;
    Signal<> _on_change;
    juce::Array<PresetInfo>* result = nullptr;
    SortOptions sort_options;

private:
    void _on_list_change() { apply_filters(); }
    std::shared_ptr<PresetFilter> _find_filter (const juce::String& name) const;
    void _sort_result();
    juce::String _neighbour (const juce::File& current, int step) const;
};
}
