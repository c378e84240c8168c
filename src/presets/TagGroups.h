#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// One named vocabulary of preset tags. Tags match exactly (case-sensitive), so "Warm" is not "WARM".
struct TagGroup
{
    TagGroup() = default;
    // Keeps the first occurrence of each tag.
    TagGroup (juce::String name, juce::StringArray tags);

    juce::String name;
    juce::StringArray tags;

    const juce::String& get_name() const noexcept { return name; }
    int get_num_tags() const noexcept { return tags.size(); }
    juce::String get_tag (int index) const { return tags[index]; }

    // The group's tags found among the preset's tags, in the group's order.
    juce::StringArray get_matching_tags (const juce::StringArray& preset_tags) const;
};

// The fixed vocabularies, built once at start-up and read-only afterwards. Message thread.
struct TagGroups
{
    juce::Array<TagGroup> groups;

    // Appends a group; a group of the same name is not looked for.
    void add_group (juce::String name, juce::StringArray tags);
};

// Adds the seven standard vocabularies (TYPE, CHARACTER, TIMBRE, TONE, MOOD, MOTION, SHAPE) in order.
void add_standard_tag_groups (TagGroups& tag_groups);
}
