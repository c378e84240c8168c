/*
 * Tests how a preset file's summary is read. Name, pack, sub-folder, key and display text come
 * from the file's path, while author, notes and tags come from its contents. read_preset_info
 * first tries the three quick properties on the root; when not all of them are there, it loads the
 * whole tree and reads the metadata part under PARTS. The helpers build trees in either form. The
 * tests feed truncated and hostile bytes, wrong trees and missing files, and check for the empty
 * record and for whether a log line was written.
 */
#include "presets/PresetInfo.h"

#include "PresetTestFiles.h"
#include "core/Paths.h"
#include "core/VarConverters.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "ids/StateIds.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// Builds the metadata part that the full load reads. A null author leaves AUTHOR_NAME unset, so
// that the default author can be checked.
juce::ValueTree metadata_part (const char* author, const char* notes, juce::StringArray tags)
{
    juce::ValueTree part (KORV_SPECIFIC_STATE);
    if (author != nullptr)
        part.setProperty (AUTHOR_NAME, author, nullptr);
    part.setProperty (PRESET_INFO, notes, nullptr);
    part.setProperty (TAG_LIST, string_array_to_var (tags), nullptr);
    return part;
}

// A preset root with the quick properties as the model writes them, and the full state below.
juce::ValueTree preset_tree (bool with_quick_properties, juce::ValueTree part)
{
    juce::ValueTree root ("Korv_Plugin");
    if (with_quick_properties)
    {
        // The quick properties copy the part's own values, so both reading paths see the same
        // metadata.
        root.setProperty (Q_TAGS, part.getProperty (TAG_LIST), nullptr);
        root.setProperty (Q_NOTES, part.getProperty (PRESET_INFO), nullptr);
        root.setProperty (Q_AUTHOR, part.getProperty (AUTHOR_NAME), nullptr);
    }
    juce::ValueTree parts (StateIds::PARTS);
    parts.appendChild (part, nullptr);
    root.appendChild (parts, nullptr);
    return root;
}

class PresetInfoTest : public test::UserFoldersTest
{
protected:
    juce::File factory() const { return get_factory_presets_dir(); }
    juce::File user() const { return get_user_presets_dir(); }
};
}

TEST_F (PresetInfoTest, QuickPathReadsTheRootWithoutParsingTheSound)
{
    // The root alone, then a child count and bytes that no reader could parse as a tree.
    juce::ValueTree root ("Korv_Plugin");
    root.setProperty (Q_TAGS, string_array_to_var ({ "Bass", "Dark" }), nullptr);
    root.setProperty (Q_NOTES, "Deep and Slow", nullptr);
    root.setProperty (Q_AUTHOR, "night owl", nullptr);
    auto data = test::tree_bytes (root);
    data.setSize (data.getSize() - 1);  // drop the zero child count
    const char broken[] = { 1, 1, 'P', 'A', 'R', 'T', 'S', 0, 4, (char) 0xff, (char) 0xff, (char) 0xff, 0x7f };
    data.append (broken, sizeof (broken));

    const auto file = factory().getChildFile ("BASS/deep one.ombrex");
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data.getData(), data.getSize());

    // Only the root's properties may be read; if the children were parsed, the broken bytes would
    // make this fail.
    const auto info = read_preset_info (file);
    ASSERT_FALSE (info.is_empty());
    // The name comes from the file name, upper-cased. The author is upper-cased too, while notes
    // and tags keep their case.
    EXPECT_EQ (info->name, "DEEP ONE");
    EXPECT_EQ (info->author, "NIGHT OWL");
    EXPECT_EQ (info->notes, "Deep and Slow");
    EXPECT_EQ (info->tags, juce::StringArray ({ "Bass", "Dark" }));
    EXPECT_EQ (info->pack, "FACTORY");
    EXPECT_EQ (info->sub_folder, "BASS");
    EXPECT_EQ (info->file, file);
    EXPECT_EQ (info->key, "FACTORY:BASS:DEEP ONE.ombrex");
    // The pack and sub-folder are joined by " - " and the author is added in brackets.
    EXPECT_EQ (info.get_display_text(), "FACTORY - BASS:   DEEP ONE.ombrex (by NIGHT OWL)");
}

TEST_F (PresetInfoTest, RootPropertiesAreReadExactlyOrNotAtAll)
{
    juce::ValueTree root ("Korv_Plugin");
    root.setProperty ("extra", 1, nullptr);  // a fourth property before the three
    root.setProperty (Q_TAGS, juce::Array<juce::var>(), nullptr);
    root.setProperty (Q_NOTES, "", nullptr);
    root.setProperty (Q_AUTHOR, "a", nullptr);
    const auto file = test::write_tree (user().getChildFile ("four.ombrex"), root);

    // All three are found even though another property comes before them.
    const auto props = read_root_properties (file, { "Q_TAGS", "Q_NOTES", "Q_AUTHOR" });
    EXPECT_EQ (props.size(), 3u);
    EXPECT_EQ (props.at ("Q_AUTHOR").toString(), "a");
    // If any asked-for name is missing, the result is empty rather than partial.
    EXPECT_TRUE (read_root_properties (file, { "Q_TAGS", "MISSING" }).empty());
    EXPECT_TRUE (read_root_properties (file, { "a", "b", "c", "d", "e" }).empty());  // more asked than stored
    EXPECT_TRUE (read_root_properties (file, { "q_tags" }).empty());                 // names are case-sensitive
    // A folder gives nothing.
    EXPECT_TRUE (read_root_properties (user(), { "Q_TAGS" }).empty());
}

TEST_F (PresetInfoTest, HostileRootBytesGiveNothingAndNeverReadPastTheEnd)
{
    juce::ValueTree root ("Korv_Plugin");
    root.setProperty (Q_TAGS, juce::Array<juce::var> { "t" }, nullptr);
    root.setProperty (Q_NOTES, "n", nullptr);
    root.setProperty (Q_AUTHOR, "a", nullptr);
    const auto good = test::tree_bytes (root);

    struct Case { const char* what; juce::MemoryBlock data; };
    std::vector<Case> cases;
    for (size_t cut = 0; cut < good.getSize() - 1; ++cut)  // every prefix that ends inside the root
        cases.push_back ({ "prefix", juce::MemoryBlock (good.getData(), cut) });
    const char huge_count[] = { 'K', 0, 4, (char) 0xff, (char) 0xff, (char) 0xff, 0x7f };
    cases.push_back ({ "two billion properties", juce::MemoryBlock (huge_count, sizeof (huge_count)) });
    // Q_TAGS holding an array that claims two billion elements inside six bytes.
    const char huge_array[] = { 'K', 0, 1, 3, 'Q', '_', 'T', 'A', 'G', 'S', 0, 1, 6, 7, 4, (char) 0xff, (char) 0xff,
                                (char) 0xff, 0x7f, 'Q', '_', 'N', 'O', 'T', 'E', 'S', 0, 1, 2, 5, 0, 'Q', '_', 'A',
                                'U', 'T', 'H', 'O', 'R', 0, 1, 2, 5, 0, 0 };
    cases.push_back ({ "huge array", juce::MemoryBlock (huge_array, sizeof (huge_array)) });
    // A value whose size runs past the end of the file.
    const char long_value[] = { 'K', 0, 1, 3, 'Q', '_', 'T', 'A', 'G', 'S', 0, 4, (char) 0xff, (char) 0xff, 0, 0, 5 };
    cases.push_back ({ "value past the end", juce::MemoryBlock (long_value, sizeof (long_value)) });

    // Every case overwrites the same file, and both readers must give nothing for each one.
    for (const auto& c : cases)
    {
        const auto file = user().getChildFile ("hostile.ombrex");
        file.replaceWithData (c.data.getData(), c.data.getSize());
        EXPECT_TRUE (read_root_properties (file, { "Q_TAGS", "Q_NOTES", "Q_AUTHOR" }).empty())
            << c.what << " " << c.data.getSize();
        EXPECT_TRUE (read_preset_info (file).is_empty()) << c.what << " " << c.data.getSize();
    }
}

TEST_F (PresetInfoTest, WithoutTheQuickPropertiesTheWholeFileIsLoaded)
{
    test::StaticLog log;

    // Only two of the three: full load, where a missing author reads as the default.
    auto partial = preset_tree (false, metadata_part (nullptr, "Quiet Notes", { "Pad" }));
    // Q_AUTHOR is absent, so these two values are not used and notes and tags come from the part
    // instead.
    partial.setProperty (Q_TAGS, string_array_to_var ({ "ignored" }), nullptr);
    partial.setProperty (Q_NOTES, "ignored", nullptr);
    const auto file = test::write_tree (user().getChildFile ("soft pad.ombrex"), partial);

    const auto info = read_preset_info (file);
    ASSERT_FALSE (info.is_empty());
    EXPECT_EQ (info->author, "UNKNOWN HEROINE");
    EXPECT_EQ (info->notes, "Quiet Notes");
    EXPECT_EQ (info->tags, juce::StringArray ("Pad"));
    // A file directly in the user folder gets NO_SUBDIRS, and the display text then has no " - "
    // part.
    EXPECT_EQ (info->sub_folder, NO_SUBDIRS);
    EXPECT_EQ (info.get_display_text(), "USER:   SOFT PAD.ombrex (by UNKNOWN HEROINE)");
    // Falling back to the full load writes no log line.
    EXPECT_TRUE (log.lines().isEmpty());
}

TEST_F (PresetInfoTest, FilesThatCannotGiveMetadataGiveTheEmptyRecordAndSayWhy)
{
    test::StaticLog log;

    juce::ValueTree other_root ("SECTION");
    juce::ValueTree no_parts ("Korv_Plugin");
    juce::ValueTree no_metadata ("Korv_Plugin");
    no_metadata.appendChild (juce::ValueTree (StateIds::PARTS), nullptr);

    struct Case { const char* name; juce::ValueTree tree; const char* line; };
    // Each wrong shape writes its own log line, followed by the file's full path.
    const Case cases[] = {
        { "other.ombrex", other_root, "File has invalid format: " },
        { "noparts.ombrex", no_parts, "File has invalid data: " },
        { "nometa.ombrex", no_metadata, "File does not contain metadata: " },
    };
    for (const auto& c : cases)
    {
        const auto file = test::write_tree (user().getChildFile (c.name), c.tree);
        EXPECT_TRUE (read_preset_info (file).is_empty()) << c.name;
        EXPECT_TRUE (log.lines().contains (c.line + file.getFullPathName())) << c.name;
    }

    // Bytes that are not a tree write the same line as a tree whose root has the wrong type.
    const auto garbage = test::make_file (user().getChildFile ("garbage.ombrex"), "not a tree");
    EXPECT_TRUE (read_preset_info (garbage).is_empty());
    EXPECT_TRUE (log.lines().contains ("File has invalid format: " + garbage.getFullPathName()));

    const auto lines_before = log.lines().size();
    EXPECT_TRUE (read_preset_info (user().getChildFile ("missing.ombrex")).is_empty());
    EXPECT_TRUE (read_preset_info (user()).is_empty());
    EXPECT_TRUE (read_preset_info (juce::File()).is_empty());
    // A missing file, a folder and an empty File each give the empty record without logging.
    EXPECT_EQ (log.lines().size(), lines_before);  // nothing there: no log line
}

TEST_F (PresetInfoTest, DisplayTextTable)
{
    const auto outside = folders().root().getChildFile ("x/free.ombrex");
    struct Case { juce::String name, pack, sub_folder, author; juce::File file; const char* expected; };
    // Without a sub-folder there is no " - " part, and without an author there are no brackets. A
    // file outside the roots has an empty pack, so its text starts with the colon.
    const Case cases[] = {
        { "DEEP ONE", "FACTORY", "BASS", "NIGHT OWL", factory().getChildFile ("BASS/deep one.ombrex"),
          "FACTORY - BASS:   DEEP ONE.ombrex (by NIGHT OWL)" },
        { "NAME", "USER", NO_SUBDIRS, "", user().getChildFile ("name.ombrex"), "USER:   NAME.ombrex" },
        { "FREE", "", NO_SUBDIRS, "ME", outside, ":   FREE.ombrex (by ME)" },
    };
    for (const auto& c : cases)
    {
        const PresetInfo info (PresetInfo::Info::make (c.name, c.file, c.pack, c.sub_folder, c.author, {}, {}));
        EXPECT_EQ (info.get_display_text(), c.expected);
    }

    const auto empty = PresetInfo::Info::make_empty();
    EXPECT_TRUE (empty.is_empty());
    EXPECT_TRUE (empty->tags.isEmpty());
    EXPECT_EQ (empty->file, juce::File());
}
}
