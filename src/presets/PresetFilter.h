#pragma once

#include "presets/PresetInfo.h"
#include "presets/TagGroups.h"

#include <functional>
#include <memory>

namespace vexa
{
// One stage of the browser's filter chain: an OR over its selected values, with the values that
// occur among its input offered for selection. A selection that matches nothing passes the whole
// input. Values compare exactly (Bass and BASS differ). Message thread.
struct PresetFilter
{
    juce::String name;
    juce::StringArray values;    // of the last apply, in first-met order (or sorted)
    juce::StringArray selected;  // survives every apply
    juce::Array<PresetInfo> presets;
    std::function<juce::StringArray (const PresetInfo&)> get_values;
    std::function<juce::StringArray (const juce::StringArray&)> sort_values;

    static std::shared_ptr<PresetFilter> create_packs_filter (const juce::String& name);
    static std::shared_ptr<PresetFilter> create_subfolder_filter (const juce::String& name);
    static std::shared_ptr<PresetFilter> create_author_filter (const juce::String& name);
    static std::shared_ptr<PresetFilter> create_tag_group_filter (const TagGroup& group);

    void apply (const juce::Array<PresetInfo>& input);

    void clear_selection() { selected.clear(); }
    void select_all();
    void select_only (const juce::String& value);
    void toggle_value (const juce::String& value);
    bool select_value (const juce::String& value);
};

// Values beginning with "VERSION" first, then NO_SUBDIRS, then the rest ignoring case.
juce::StringArray sort_subfolder_values (const juce::StringArray& values);
}
