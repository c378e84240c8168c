/*
 * Tests TagGroups: the standard vocabularies that add_standard_tag_groups adds, with their order,
 * their sizes and no tag shared between two groups; how add_group handles repeated tags; and how
 * get_matching_tags picks the tags of one group out of a preset's tags. Matching is exact and
 * case-sensitive, and the result follows the group's own order, not the order the preset lists its
 * tags in.
 */
#include "presets/TagGroups.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (TagGroupsTest, StandardVocabulariesInOrderWithTheirSizes)
{
    TagGroups tag_groups;
    add_standard_tag_groups (tag_groups);

    // Fourteen, 13, 12, 13, 10, 13 and 12 make 87 tags over the seven groups.
    const std::vector<std::pair<const char*, int>> expected { { "TYPE", 14 }, { "CHARACTER", 13 }, { "TIMBRE", 12 },
                                                              { "TONE", 13 },  { "MOOD", 10 },      { "MOTION", 13 },
                                                              { "SHAPE", 12 } };
    ASSERT_EQ (tag_groups.groups.size(), (int) expected.size());

    juce::StringArray all_tags;
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        const auto& group = tag_groups.groups.getReference (i);
        EXPECT_EQ (group.get_name(), expected[(size_t) i].first);
        EXPECT_EQ (group.get_num_tags(), expected[(size_t) i].second) << group.name;
        all_tags.addArray (group.tags);
    }

    // No tag stands in two groups.
    auto unique = all_tags;
    // The false flag makes the duplicate check case-sensitive, so "Lead" and "LEAD" in two groups
    // would not count as a clash here.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), all_tags.size());
}

TEST (TagGroupsTest, RepeatedTagsKeepTheirFirstPlace)
{
    TagGroups tag_groups;
    tag_groups.add_group ("G", { "A", "B", "A", "a" });
    // The second "A" is dropped and the first keeps its place; "a" stays, because repeats are
    // compared with case.
    EXPECT_EQ (tag_groups.groups[0].tags, juce::StringArray ({ "A", "B", "a" }));
    EXPECT_EQ (tag_groups.groups[0].get_tag (1), "B");
    // An index past the end (there are three tags) gives an empty string instead of failing.
    EXPECT_EQ (tag_groups.groups[0].get_tag (7), "");
}

TEST (TagGroupsTest, MatchingIsExactAndInGroupOrder)
{
    TagGroups tag_groups;
    add_standard_tag_groups (tag_groups);
    const auto& type = tag_groups.groups.getReference (0);
    const auto& character = tag_groups.groups.getReference (1);
    const auto& tone = tag_groups.groups.getReference (3);

    struct Case
    {
        const TagGroup* group;
        juce::StringArray preset_tags;
        juce::StringArray values;
    };
    // The first case expects BASS before LEAD although the preset lists LEAD first, and WARM is
    // left out as a tag of another group. "SYNTH" and "SYNTHETIC" each match only themselves in
    // their own groups, lowercase or mixed-case tags match nothing, and no preset tags give no
    // result.
    const Case cases[] {
        { &type, { "LEAD", "BASS", "WARM" }, { "BASS", "LEAD" } },
        { &type, { "lead" }, {} },
        { &type, { "SYNTH", "SYNTHETIC" }, { "SYNTH" } },
        { &character, { "SYNTH", "SYNTHETIC" }, { "SYNTHETIC" } },
        { &tone, { "Warm" }, {} },
        { &tone, {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.group->get_matching_tags (c.preset_tags), c.values)
            << c.group->name << ": " << c.preset_tags.joinIntoString (",");
}
}
