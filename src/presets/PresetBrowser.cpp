/*
 * Narrows the full preset list down to what the browser shows. apply_filters passes the list
 * through the filters held in the slots, in slot order, then through the search text filter and
 * the collection filter, and sorts the outcome in place when any sort option is set. result points
 * at that final list, which the first, last and neighbour lookups read. Each change to slots,
 * filter values, search text or collection choice runs apply_filters again and emits _on_change.
 * show_location and select_pack_and_subdir set the PACK and SUBDIR filters from a file path.
 */
#include "presets/PresetBrowser.h"

#include "core/PathText.h"

#include <vector>

namespace vexa
{
namespace
{
// Slots start empty (-1), so four filters can be placed without growing the slot list.
constexpr int initial_slots = 4;

// Merge sort of positions that stays in bounds and ends whatever the comparison answers, so a
// comparison that is not a strict weak order cannot break it (std::sort gives no such promise).
template <typename Less>
std::vector<int> merge_sorted_order (int count, Less&& less)
{
    // order holds positions into the caller's list; scratch receives each merged pass and is then
    // swapped in.
    std::vector<int> order ((size_t) count), scratch ((size_t) count);
    for (int i = 0; i < count; ++i)
        order[(size_t) i] = i;

    // Bottom-up: runs of width 1, 2, 4 and so on are merged in pairs; with 5 items the passes use
    // widths 1, 2 and 4.
    for (int width = 1; width < count; width *= 2)
    {
        for (int left = 0; left < count; left += 2 * width)
        {
            const int mid = std::min (left + width, count);
            const int right = std::min (left + 2 * width, count);
            int a = left, b = mid, out = left;
            while (a < mid && b < right)
                scratch[(size_t) out++] = less (order[(size_t) b], order[(size_t) a]) ? order[(size_t) b++] : order[(size_t) a++];
            while (a < mid)
                scratch[(size_t) out++] = order[(size_t) a++];
            while (b < right)
                scratch[(size_t) out++] = order[(size_t) b++];
        }
        order.swap (scratch);
    }
    return order;
}
}

void CollectionFilter::apply (const juce::Array<PresetInfo>& input)
{
    // An empty choice of collections applies no narrowing at all.
    if (selected_collections.isEmpty())
    {
        presets = input;
        return;
    }

    // Each chosen collection reads its file once per run, not once per preset.
    juce::Array<std::shared_ptr<PresetCollection>> chosen;
    for (const int index : selected_collections)
    {
        // An index with no collection, or no group at all, is skipped; when nothing valid is
        // chosen, chosen is empty and every preset is dropped.
        auto collection = group != nullptr ? group->get_collection_at (index) : nullptr;
        if (collection != nullptr)
        {
            collection->load();
            chosen.add (std::move (collection));
        }
    }

    juce::Array<PresetInfo> kept;
    for (const auto& preset : input)
    {
        const auto in_collection = [&preset] (const std::shared_ptr<PresetCollection>& c)
        {
            // A preset without a file cannot be looked up by key, so the collection's
            // no_file_member flag decides for it.
            return preset->file.getFullPathName().isEmpty() ? c->no_file_member : c->contains_key (preset->key);
        };
        if (std::any_of (chosen.begin(), chosen.end(), in_collection))
            kept.add (preset);
    }
    presets.swapWith (kept);
}

PresetBrowser::PresetBrowser (std::shared_ptr<PresetCollection> favourites,
                              std::shared_ptr<PresetCollectionGroup> group, Atom<bool>* closing)
    : all_presets (closing), result (&collection_filter.presets)
{
    collection_filter.group = std::move (group);
    sort_options.favourites = std::move (favourites);

    all_presets._on_change.connect (this, &PresetBrowser::_on_list_change);

    // This first run sees no slots, so the whole list goes straight on to the search text and
    // collection steps.
    apply_filters();
    for (int i = 0; i < initial_slots; ++i)
        slots.add (-1);
}

PresetBrowser::~PresetBrowser()
{
    unlink_all();
}

void PresetBrowser::add_filter (std::shared_ptr<PresetFilter> filter)
{
    // Filter names are unique: a second filter with a name already in use is dropped, not swapped
    // in.
    if (filter != nullptr && index_of_filter (filter->name) < 0)
        filters.add (std::move (filter));
}

juce::StringArray PresetBrowser::get_unused_filter_names() const
{
    juce::StringArray names;
    for (int i = 0; i < filters.size(); ++i)
        if (! slots.contains (i))
            names.add (filters.getReference (i)->name);
    return names;
}

int PresetBrowser::index_of_filter (const juce::String& name) const
{
    for (int i = 0; i < filters.size(); ++i)
        if (filters.getReference (i)->name == name)
            return i;
    return -1;
}

std::shared_ptr<PresetFilter> PresetBrowser::get_filter_in_slot (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, slots.size()))
        return nullptr;
    const int index = slots[slot];
    // A slot holding -1 gives null, just as a slot out of range does.
    return juce::isPositiveAndBelow (index, filters.size()) ? filters.getReference (index) : nullptr;
}

bool PresetBrowser::is_slot_empty (int slot) const
{
    // A slot past the end counts as not empty.
    return juce::isPositiveAndBelow (slot, slots.size()) && slots[slot] == -1;
}

void PresetBrowser::set_filter_slot (int slot, const juce::String& name)
{
    const int index = index_of_filter (name);
    // A filter sits in one slot at most. An unknown name gives index -1, so nothing happens while
    // any slot is empty.
    if (slots.contains (index) || slot < 0)
        return;

    // A slot past the end is appended at the end, not at that position: with four slots, asking
    // for slot 6 fills slot 4.
    if (slot >= slots.size())
        slots.add (index);
    else
        slots.set (slot, index);
    apply_filters();
}

void PresetBrowser::clear_slot (int slot)
{
    if (! juce::isPositiveAndBelow (slot, slots.size()))
        return;
    // Clearing keeps the slot itself, so later slots keep their numbers.
    slots.set (slot, -1);
    apply_filters();
}

void PresetBrowser::set_filter_values (int slot, const juce::String& value)
{
    if (auto filter = get_filter_in_slot (slot))
    {
        filter->select_only (value);
        apply_filters();
    }
}

void PresetBrowser::toggle_filter_value (int slot, const juce::String& value)
{
    if (auto filter = get_filter_in_slot (slot))
    {
        filter->toggle_value (value);
        apply_filters();
    }
}

void PresetBrowser::clear_filter_values (int slot)
{
    if (auto filter = get_filter_in_slot (slot))
    {
        filter->clear_selection();
        apply_filters();
    }
}

void PresetBrowser::select_all_filter_values (int slot)
{
    if (auto filter = get_filter_in_slot (slot))
    {
        filter->select_all();
        apply_filters();
    }
}

void PresetBrowser::set_search_text (const juce::String& text)
{
    text_filter.set_text (text);
    apply_filters();
}

void PresetBrowser::toggle_favourites_only()
{
    // Collection 0 of the group is the one toggled; when the group has none, the filters are
    // simply run again.
    auto& selected = collection_filter.selected_collections;
    if (collection_filter.group != nullptr && ! collection_filter.group->collections.isEmpty())
    {
        if (selected.contains (0))
            selected.removeFirstMatchingValue (0);
        else
            selected.add (0);
    }
    apply_filters();
}

BailoutState PresetBrowser::apply_filters()
{
    // A copy, so the filters never change the full list.
    juce::Array<PresetInfo> current = all_presets.get_presets();

    for (const int index : slots)
    {
        if (! juce::isPositiveAndBelow (index, filters.size()))
            continue;
        auto& filter = *filters.getReference (index);
        filter.apply (current);
        // Each filter sees only what the earlier slots let through.
        current = filter.presets;
    }

    text_filter.apply (current);
    collection_filter.apply (text_filter.result);
    result = &collection_filter.presets;

    // With no sort option set, the collection filter's order stands.
    if (sort_options.any())
        _sort_result();

    return _on_change.emit();
}

void PresetBrowser::_sort_result()
{
    auto& presets = *result;

    // Favourites are read once per run.
    std::vector<bool> is_favourite ((size_t) presets.size(), false);
    if (sort_options.sort_by_fav && sort_options.favourites != nullptr)
    {
        auto& favourites = *sort_options.favourites;
        favourites.load();
        for (int i = 0; i < presets.size(); ++i)
        {
            const auto& info = presets.getReference (i);
            is_favourite[(size_t) i] = info->file.getFullPathName().isEmpty() ? favourites.no_file_member
                                                                            : favourites.contains_key (info->key);
        }
    }

    const auto& options = sort_options;
    const auto less = [&] (int a, int b)
    {
        // Favourites come first; between two presets of the same kind, the text keys decide.
        if (options.sort_by_fav && is_favourite[(size_t) a] != is_favourite[(size_t) b])
            return (bool) is_favourite[(size_t) a];

        const auto& pa = presets.getReference (a).get();
        const auto& pb = presets.getReference (b).get();
        // Case is ignored and runs of digits compare by value, so "Pad 2" comes before "Pad 10".
        const auto compare = [] (const juce::String& x, const juce::String& y) { return x.compareNatural (y, false); };
        int order = 0;
        // Keys are tried in the order pack, sub-folder, author, name; the first unequal one
        // decides, and when all are equal the result is false, so the merge keeps the input order.
        if (order == 0 && options.sort_by_pack)
            order = compare (pa.pack, pb.pack);
        if (order == 0 && options.sort_by_subfolder)
            order = compare (pa.sub_folder, pb.sub_folder);
        if (order == 0 && options.sort_by_author)
            order = compare (pa.author, pb.author);
        if (order == 0 && options.sort_by_name)
            order = compare (pa.name, pb.name);
        return order < 0;
    };

    // The sorted positions are used to rebuild the list, which then replaces the old one.
    const auto order = merge_sorted_order (presets.size(), less);
    juce::Array<PresetInfo> sorted;
    sorted.ensureStorageAllocated (presets.size());
    for (const int index : order)
        sorted.add (presets.getReference (index));
    presets.swapWith (sorted);
}

std::shared_ptr<PresetFilter> PresetBrowser::_find_filter (const juce::String& name) const
{
    const int index = index_of_filter (name);
    return index >= 0 ? filters.getReference (index) : nullptr;
}

void PresetBrowser::show_location (const juce::File& preset, bool with_sub_folder, bool replace_pack_selection)
{
    auto pack_filter = _find_filter ("PACK");
    auto subdir_filter = _find_filter ("SUBDIR");
    // Both filters are needed to show a location; without either one nothing changes.
    if (pack_filter == nullptr || subdir_filter == nullptr)
        return;

    const auto roots = get_named_preset_roots();
    const PresetRoot* root = nullptr;
    for (const auto& r : roots)
    {
        // The first root, in get_named_preset_roots order, that holds the preset is used.
        if (lies_below (preset, r.folder))
        {
            root = &r;
            break;
        }
    }
    if (root == nullptr)
        return;

    // Otherwise the pack is added to what is already selected.
    if (replace_pack_selection)
        pack_filter->clear_selection();

    auto pack = root->name;
    if (pack == PACKS_ROOT_NAME)
    {
        // The filter's values are the upper-case pack folder names, which name no folder where
        // file names are case-sensitive; the preset's own pack value is compared instead.
        const auto own_pack = get_preset_location (preset).pack.toUpperCase();
        if (pack_filter->values.contains (own_pack))
            pack = own_pack;
    }
    pack_filter->select_value (pack);

    if (with_sub_folder)
    {
        // The preset's own sub-folder value, as its summary carries it, so that the selection
        // always matches the preset shown (also deeper down and directly in a pack folder).
        const auto location = get_preset_location (preset);
        // A preset directly in its pack folder selects NO_SUBDIRS; otherwise its first sub-folder
        // is used, upper-cased to match the filter's values.
        const auto sub_folder = location.sub_folders.isEmpty() ? NO_SUBDIRS : location.sub_folders[0].toUpperCase();
        subdir_filter->select_value (sub_folder);
    }

    apply_filters();
}

juce::String PresetBrowser::select_pack_and_subdir (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    // Every slot, the collection choice and the text filter's name, notes, author and tag flags
    // are cleared, so only the pack and sub-folder choice narrows the list.
    for (auto& slot : slots)
        slot = -1;
    collection_filter.selected_collections.clear();
    text_filter.in_name = text_filter.in_notes = text_filter.in_author = text_filter.in_tags = false;

    set_filter_slot (0, "PACK");
    set_filter_slot (1, "SUBDIR");

    // Example: a folder ".../Keys/Soft" selects pack "KEYS" and sub-folder "SOFT".
    const auto sub_folder = folder.getFileNameWithoutExtension().toUpperCase();
    const auto pack = folder.getParentDirectory().getFileName().toUpperCase();
    set_filter_values (0, pack);
    set_filter_values (1, sub_folder);

    const auto favourites = sort_options.favourites;
    // Sort options go back to their defaults but keep the favourites collection.
    sort_options = SortOptions();
    sort_options.favourites = favourites;
    apply_filters();

    // Empty when nothing matches.
    return get_first_preset();
}

juce::String PresetBrowser::get_first_preset() const
{
    return result->isEmpty() ? juce::String() : result->getReference (0)->file.getFullPathName();
}

juce::String PresetBrowser::get_last_preset() const
{
    return result->isEmpty() ? juce::String() : result->getReference (result->size() - 1)->file.getFullPathName();
}

juce::String PresetBrowser::_neighbour (const juce::File& current, int step) const
{
    const int count = result->size();
    if (count == 0)
        return {};

    int index = -1;
    for (int i = 0; i < count; ++i)
        if (same_path (result->getReference (i)->file, current))
        {
            index = i;
            break;
        }

    // When the current file is not in the list, a step back goes to the last preset and a step
    // forward goes to the first.
    if (index < 0)
        return step < 0 ? get_last_preset() : get_first_preset();
    // Wraps around: with 5 presets, a step of -1 from index 0 gives (0 - 1 + 5) % 5 = 4.
    return result->getReference ((index + step + count) % count)->file.getFullPathName();
}

juce::String PresetBrowser::get_previous_preset (const juce::File& current) const
{
    return _neighbour (current, -1);
}

juce::String PresetBrowser::get_next_preset (const juce::File& current) const
{
    return _neighbour (current, 1);
}
}
