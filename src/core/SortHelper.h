#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{
// Natural order of preset and file names: letter case, surrounding blanks and parentheses do not
// count, and a number at the end of a name counts by its value ("Syn 2" before "Syn 11").
// Stateless; any thread.
struct SortHelper
{
    // True when a sorts before b. Not transitive for every set of names ("A 1", "A 2", "A -1"
    // form a cycle), so sort() is written to stay in bounds and finish whatever it answers.
    static bool compare_names (const juce::String& a, const juce::String& b);

    // Files by their names without extension.
    static void sort (juce::Array<juce::File>& files);

    // Any items by the name the getter gives for each.
    template <typename Item, typename NameGetter>
    static void sort (juce::Array<Item>& items, NameGetter&& get_name);

private:
    // The normalised name split into the parts the order looks at; built once per item.
    struct Key
    {
        juce::String name;    // upper case, trimmed, without parentheses
        juce::String prefix;  // name without its trailing digits, trailing blanks removed
        juce::String number;  // trailing digits without leading zeros ("" is 0)
    };

    static Key _make_key (const juce::String& name);
    static bool _compare_keys (const Key& a, const Key& b);

    // Bottom-up merge sort of positions: every index stays inside the array and every pass ends,
    // whatever the comparison answers (std::sort's unguarded loops do not promise that).
    static std::vector<int> _sorted_order (const std::vector<Key>& keys);
};

template <typename Item, typename NameGetter>
void SortHelper::sort (juce::Array<Item>& items, NameGetter&& get_name)
{
    std::vector<Key> keys;
    keys.reserve ((size_t) items.size());
    for (const auto& item : items)
        keys.push_back (_make_key (get_name (item)));

    const auto order = _sorted_order (keys);

    juce::Array<Item> sorted;
    sorted.ensureStorageAllocated (items.size());
    for (const auto index : order)
        sorted.add (items.getReference (index));

    items.swapWith (sorted);
}
}
