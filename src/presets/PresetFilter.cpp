/*
 * Builds the browser's filter stages and runs one stage over a preset list. Each factory binds a
 * get_values function that reads the pack, sub-folder, author or matching tags of a preset, and
 * optionally a sort_values function. apply collects the values and keeps the presets whose values
 * hit the selection. The selection methods edit selected between applies.
 */
#include "presets/PresetFilter.h"

namespace vexa
{
namespace
{
std::shared_ptr<PresetFilter> make_filter (const juce::String& name,
                                           std::function<juce::StringArray (const PresetInfo&)> get_values,
                                           std::function<juce::StringArray (const juce::StringArray&)> sort_values = {})
{
    auto filter = std::make_shared<PresetFilter>();
    filter->name = name;
    filter->get_values = std::move (get_values);
    filter->sort_values = std::move (sort_values);
    return filter;
}
}

juce::StringArray sort_subfolder_values (const juce::StringArray& values)
{
    auto sorted = values;
    // sort(true) orders the values ignoring case.
    sorted.sort (true);

    if (sorted.contains (NO_SUBDIRS, false))
    {
        sorted.removeString (NO_SUBDIRS, false);
        sorted.insert (0, NO_SUBDIRS);
    }

    // Each VERSION value is moved to the front in input order, so later ones end up first.
    // Example: ["VERSION 1", "BASS", "VERSION 2", NO_SUBDIRS] becomes ["VERSION 2", "VERSION 1",
    // NO_SUBDIRS, "BASS"].
    for (const auto& value : values)
    {
        if (value.startsWith ("VERSION"))
        {
            sorted.removeString (value, false);
            sorted.insert (0, value);
        }
    }
    return sorted;
}

std::shared_ptr<PresetFilter> PresetFilter::create_packs_filter (const juce::String& name)
{
    return make_filter (name, [] (const PresetInfo& p) { return juce::StringArray (p->pack); });
}

std::shared_ptr<PresetFilter> PresetFilter::create_subfolder_filter (const juce::String& name)
{
    return make_filter (name, [] (const PresetInfo& p) { return juce::StringArray (p->sub_folder); },
                        sort_subfolder_values);
}

std::shared_ptr<PresetFilter> PresetFilter::create_author_filter (const juce::String& name)
{
    return make_filter (name, [] (const PresetInfo& p) { return juce::StringArray (p->author); });
}

std::shared_ptr<PresetFilter> PresetFilter::create_tag_group_filter (const TagGroup& group)
{
    // Copies of the group: later changes of the group do not reach the filter.
    return make_filter (
        group.name,
        [group] (const PresetInfo& p) { return group.get_matching_tags (p->tags); },
        [group] (const juce::StringArray& found) { return group.get_matching_tags (found); });
}

void PresetFilter::apply (const juce::Array<PresetInfo>& input)
{
    values.clear();
    juce::Array<PresetInfo> passed;

    // Values are gathered from every preset, not only from the ones that pass, so the list offers
    // each value present in the input.
    for (const auto& preset : input)
    {
        const auto preset_values = get_values (preset);
        bool matches = false;
        for (const auto& value : preset_values)
        {
            values.addIfNotAlreadyThere (value, false);
            matches = matches || selected.contains (value, false);
        }
        // Example: with BASS selected, presets in BASS and LEAD leave only the BASS one. With only
        // PAD selected, none match and all of them pass.
        if (matches)
            passed.add (preset);
    }

    if (sort_values)
        values = sort_values (values);

    // An empty selection matches nothing, so it passes the whole input as well.
    if (passed.isEmpty())
        presets = input;
    else
        presets.swapWith (passed);
}

void PresetFilter::select_all()
{
    // Adds only the values of the last apply and keeps any selection made earlier.
    for (const auto& value : values)
        selected.addIfNotAlreadyThere (value, false);
}

void PresetFilter::select_only (const juce::String& value)
{
    selected = juce::StringArray (value);
}

void PresetFilter::toggle_value (const juce::String& value)
{
    if (selected.contains (value, false))
        selected.removeString (value, false);
    else
        selected.add (value);
}

bool PresetFilter::select_value (const juce::String& value)
{
    // True only when the value was not selected yet.
    return selected.addIfNotAlreadyThere (value, false);
}
}
