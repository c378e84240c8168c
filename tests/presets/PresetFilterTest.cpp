/*
 * Tests the filters built by PresetFilter's factories, and the text search, over a fixed in-memory
 * library of four summaries. A filter is given a selection; then apply computes the list of values
 * from the library and the presets that pass. The tests check that apply keeps the selection and
 * that an empty library clears both values and presets. Other tests cover how sub-folder values
 * are ordered, the selection operations, and which fields the text search looks in.
 */
#include "presets/PresetFilter.h"

#include "PresetLibraryKit.h"
#include "presets/AllPresets.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using test::make_info;
using test::names_of;

// U1 and C1 have tags that differ only in case, F1 has no sub-folder and C1 has an empty author;
// the cases below rely on each of these.
const juce::Array<PresetInfo> library {
    make_info ("U1", "USER", "LEADS", { "LEAD", "BASS", "WARM" }, "ANNA", "Soft and Warm"),
    make_info ("F1", "FACTORY", NO_SUBDIRS, { "PAD" }, "BEN"),
    make_info ("C1", "Cinematic", "Pads", { "lead", "Warm" }, ""),
    make_info ("F2", "FACTORY", "bells", { "SYNTH", "SYNTHETIC" }, "ANNA"),
};
}

TEST (PresetFilterTest, ValuesSelectionAndPassThroughPerFactory)
{
    TagGroups groups;
    add_standard_tag_groups (groups);

    struct Case
    {
        const char* what;
        std::shared_ptr<PresetFilter> filter;
        juce::StringArray selected;
        juce::StringArray values;
        juce::StringArray passed;
    };
    // A selection that matches no value passes every preset, as with "Other" or the lower-case
    // "pads". Tag matching is case-sensitive, so C1's "lead" and "Warm" add no values. Sub-folder
    // values come sorted with NO_SUBDIRS first.
    const Case cases[] {
        { "packs", PresetFilter::create_packs_filter ("PACK"), { "USER", "FACTORY" },
          { "USER", "FACTORY", "Cinematic" }, { "U1", "F1", "F2" } },
        { "absent pack passes all", PresetFilter::create_packs_filter ("PACK"), { "Other" },
          { "USER", "FACTORY", "Cinematic" }, { "U1", "F1", "C1", "F2" } },
        { "nothing selected passes all", PresetFilter::create_author_filter ("AUTHOR"), {},
          { "ANNA", "BEN", "" }, { "U1", "F1", "C1", "F2" } },
        { "empty author is a value", PresetFilter::create_author_filter ("AUTHOR"), { "" },
          { "ANNA", "BEN", "" }, { "C1" } },
        { "exact case", PresetFilter::create_subfolder_filter ("SUBDIR"), { "pads" },
          { "<NO SUBDIRS>", "bells", "LEADS", "Pads" }, { "U1", "F1", "C1", "F2" } },
        { "sub-folder", PresetFilter::create_subfolder_filter ("SUBDIR"), { "bells", "LEADS" },
          { "<NO SUBDIRS>", "bells", "LEADS", "Pads" }, { "U1", "F2" } },
        { "type group", PresetFilter::create_tag_group_filter (groups.groups[0]), { "LEAD" },
          { "BASS", "LEAD", "PAD", "SYNTH" }, { "U1" } },
        { "tone group ignores Warm", PresetFilter::create_tag_group_filter (groups.groups[3]), { "WARM" },
          { "WARM" }, { "U1" } },
        { "character group", PresetFilter::create_tag_group_filter (groups.groups[1]), { "SYNTHETIC" },
          { "SYNTHETIC" }, { "F2" } },
    };

    for (const auto& c : cases)
    {
        // The selection is set before apply and must come out of apply unchanged.
        c.filter->selected = c.selected;
        c.filter->apply (library);
        EXPECT_EQ (c.filter->values, c.values) << c.what;
        EXPECT_EQ (names_of (c.filter->presets), c.passed) << c.what;
        EXPECT_EQ (c.filter->selected, c.selected) << c.what;

        // With an empty library, apply leaves no values and no passing presets.
        c.filter->apply ({});
        EXPECT_TRUE (c.filter->values.isEmpty()) << c.what;
        EXPECT_TRUE (c.filter->presets.isEmpty()) << c.what;
    }
}

TEST (PresetFilterTest, TagGroupValuesOfOnePresetInGroupOrder)
{
    TagGroups groups;
    add_standard_tag_groups (groups);
    auto filter = PresetFilter::create_tag_group_filter (groups.groups[0]);
    EXPECT_EQ (filter->name, "TYPE");
    // U1 is tagged LEAD, BASS, WARM, yet the type group yields BASS then LEAD, in the group's
    // order and not the preset's.
    EXPECT_EQ (filter->get_values (library.getReference (0)), juce::StringArray ({ "BASS", "LEAD" }));
    // C1's lower-case "lead" does not match the group's tag, so C1 gives no values.
    EXPECT_TRUE (filter->get_values (library.getReference (2)).isEmpty());
}

TEST (PresetFilterTest, SubfolderOrder)
{
    struct Case
    {
        juce::StringArray in, out;
    };
    // Names that start with "VERSION" in capitals come first, higher numbers first, then
    // NO_SUBDIRS, then the rest ignoring case. "Version 3" is not in capitals, so it sorts among
    // the rest, before "x".
    const Case cases[] {
        { { "Pads", NO_SUBDIRS, "bells", "VERSION 2" }, { "VERSION 2", NO_SUBDIRS, "bells", "Pads" } },
        { { "b", "A", "c" }, { "A", "b", "c" } },
        { { "VERSION 1", "x", "VERSION 2", "Version 3" }, { "VERSION 2", "VERSION 1", "Version 3", "x" } },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sort_subfolder_values (c.in), c.out) << c.in.joinIntoString (",");
}

TEST (PresetFilterTest, SelectionOperations)
{
    auto filter = PresetFilter::create_packs_filter ("PACK");
    filter->apply (library);

    filter->select_only ("FACTORY");
    EXPECT_EQ (filter->selected, juce::StringArray ("FACTORY"));
    // Values not yet selected are added after the ones already there, so FACTORY stays first.
    filter->select_all();
    EXPECT_EQ (filter->selected, juce::StringArray ({ "FACTORY", "USER", "Cinematic" }));  // appended
    filter->clear_selection();
    filter->select_all();
    // Starting from an empty selection, select_all gives exactly the values in their own order.
    EXPECT_EQ (filter->selected, filter->values);

    const auto before = filter->selected;
    // Toggling a value that is not in values twice leaves the selection as it was.
    filter->toggle_value ("Gone");
    filter->toggle_value ("Gone");
    EXPECT_EQ (filter->selected, before);
    filter->toggle_value ("USER");
    EXPECT_FALSE (filter->selected.contains ("USER"));
    filter->toggle_value ("USER");
    EXPECT_EQ (filter->selected.size(), before.size());
    EXPECT_TRUE (filter->selected.contains ("USER"));
    // select_value gives false for FACTORY, which is already selected, and true for "Gone", which
    // is not, even though "Gone" is not a value.
    EXPECT_FALSE (filter->select_value ("FACTORY"));
    EXPECT_TRUE (filter->select_value ("Gone"));
}

TEST (PresetFilterTest, TextSearch)
{
    struct Case
    {
        const char* text;
        bool name, notes, author, tags;
        juce::StringArray passed;
    };
    const auto lib = juce::Array<PresetInfo> { make_info ("DEEP BASS", "USER", NO_SUBDIRS, { "PAD" }),
                                               make_info ("PAD", "USER", NO_SUBDIRS, { "BASS" }, "", "bass notes"),
                                               make_info ("LEAD", "USER", NO_SUBDIRS, {}, "BASSIST") };
    // The text is trimmed and matched as a substring ignoring case, in the enabled fields only.
    // For example, "BASS" in notes and author finds PAD through "bass notes" and LEAD through
    // "BASSIST". Blank text, or no enabled field, passes every preset.
    const Case cases[] {
        { "  bass  ", true, false, false, false, { "DEEP BASS" } },
        { "bass", true, false, false, true, { "DEEP BASS", "PAD" } },
        { "BASS", false, true, true, false, { "PAD", "LEAD" } },
        { "bass", false, false, false, false, { "DEEP BASS", "PAD", "LEAD" } },
        { "   ", true, true, true, true, { "DEEP BASS", "PAD", "LEAD" } },
        { "zzz", true, true, true, true, {} },
    };
    for (const auto& c : cases)
    {
        PresetTextFilter filter;
        filter.set_text (c.text);
        filter.in_name = c.name;
        filter.in_notes = c.notes;
        filter.in_author = c.author;
        filter.in_tags = c.tags;
        filter.apply (lib);
        EXPECT_EQ (names_of (filter.result), c.passed) << "'" << c.text << "'";
    }
}
}
