/*
 * Tests block presets: saving a block's settings to the user preset file, reading it back, how
 * malformed or partly invalid files are handled, loading from the factory or user list, choosing a
 * unique name and, on the whole model, loading a preset saved from one block into another as one
 * undo step. The first fixture builds an engine rig with one strip whose chain holds ResoBlock_1,
 * and resolves the ResoBlock user and factory files inside the test's folders. new_lines returns
 * the log lines written since the last mark and then moves the mark, so each call yields only what
 * happened in between. The second fixture builds a whole processor on the same kind of folders.
 */
#include "presets/BlockPresets.h"

#include "core/Paths.h"
#include "core/VarConverters.h"
#include "engine/EngineTestKit.h"
#include "model/TheModel.h"
#include "processor/ProcessorTestKit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// Wraps an initializer list in a var array, so nested JSON-shaped values can be written inline.
juce::var arr (std::initializer_list<juce::var> items) { return juce::Array<juce::var> (items); }

// [magic, name, [Gain, gain], [coeffs_L, L, coeffs_R, 2]]: every setting of the test's block.
juce::var stored (const juce::String& name, double gain, const juce::String& coeffs_l = "a")
{
    // The leading number is the per-preset marker every valid entry in these tests carries;
    // coeffs_R is the number 2, as SetUp gives the strip, so an entry saved from a fresh block
    // equals stored (name, 0.25).
    return arr ({ 11278379, name, arr ({ "Gain", gain }), arr ({ "coeffs_L", coeffs_l, "coeffs_R", 2 }) });
}

// Writes the file-level list: file marker, block type, then a flat list alternating name and
// preset; the type can be overridden to build a mismatching file.
void write_list (const juce::File& file, const juce::var& list, const juce::String& type = "ResoBlock")
{
    file.replaceWithText (juce::JSON::toString (arr ({ 38123123, type, list })));
}

class BlockPresetsTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        // Runs first, so the rig and the path lookups below see the test's own folders.
        UserFoldersTest::SetUp();
        rig = std::make_unique<test::EngineRig>();
        // coeffs_L "a" and coeffs_R 2 match the defaults of stored(), so saved presets compare
        // equal to it.
        auto& strip = rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", "a" }, { "fil_ResoBlock_1_coeffs_R", 2 } });
        block = &test::EngineRig::block (rig->make_chain (strip, { test::reso_block (1) }), "ResoBlock_1");
        user_file = get_user_block_preset_file ("ResoBlock");
        factory_file = get_factory_block_preset_file ("ResoBlock");
    }
    void TearDown() override
    {
        // The rig goes before the folders it may still write to are torn down.
        rig.reset();
        UserFoldersTest::TearDown();
    }

    // These tests treat parameter 0 as the Gain that stored() and set01 use.
    float gain() const { return block->param (0)->get_value(); }
    // Calling this once only to discard earlier lines is how the tests isolate the lines of one
    // step.
    juce::StringArray new_lines()
    {
        auto lines = rig->static_lines();
        rig->mark_log();
        return lines;
    }

    std::unique_ptr<test::EngineRig> rig;
    test::TestBlock* block = nullptr;
    // After SetUp: the paths lie in the test's own folders.
    juce::File user_file, factory_file;
};
}

TEST_F (BlockPresetsTest, SavingWritesTheUserFileReplacingANameInPlaceAndAppendingNewOnes)
{
    BlockPresets presets ("ResoBlock");
    EXPECT_TRUE (presets.get_user_names().isEmpty());
    EXPECT_FALSE (user_file.exists());

    // The first save, at the default gain of 0.25, creates the file in BLOCK_PRESETS with CR LF
    // line ends.
    presets.save_as_user_preset (*block, "One");
    ASSERT_TRUE (user_file.existsAsFile());
    EXPECT_EQ (user_file.getParentDirectory().getFileName(), "BLOCK_PRESETS");
    const auto text = user_file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line end is CR LF";
    // File marker, block type, then the name and preset of each entry in turn.
    const auto expected = arr ({ 38123123, "ResoBlock",
                                 arr ({ "One", arr ({ 11278379, "One", arr ({ "Gain", 0.25 }), arr ({ "coeffs_L", "a", "coeffs_R", 2 }) }) }) });
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (text)), juce::JSON::toString (expected));

    rig->set01 ("fil_ResoBlock_1_Gain", 0.5f);
    presets.save_as_user_preset (*block, "Two");
    rig->set01 ("fil_ResoBlock_1_Gain", 0.875f);
    // Saving under an existing name replaces that entry in place, so the order stays One, Two
    // while One now holds gain 0.875.
    presets.save_as_user_preset (*block, "One");

    const BlockPresets reread ("ResoBlock");
    EXPECT_EQ (reread.get_user_names(), juce::StringArray ({ "One", "Two" }));
    // The index is the position of the entry equal to the current settings: 0.875 matches One at
    // 0, and 0.5 matches Two at 1.
    EXPECT_EQ (reread.find_matching_user (block->make_block_preset ("current")), 0);
    rig->set01 ("fil_ResoBlock_1_Gain", 0.5f);
    EXPECT_EQ (reread.find_matching_user (block->make_block_preset ("current")), 1);

    // A default BlockPreset is invalid: one error line is logged and the file still holds only One
    // and Two.
    presets.add_user_preset (BlockPreset());
    EXPECT_TRUE (new_lines().contains ("ERROR: Can't add block_preset as it is invalid block_preset._preset_name="));
    EXPECT_EQ (BlockPresets ("ResoBlock").get_user_names(), juce::StringArray ({ "One", "Two" }));
}

TEST_F (BlockPresetsTest, MalformedFilesLeaveTheListAsItWasWithOneErrorLine)
{
    // A valid list is read first, so each malformed case can show that re-reading keeps the
    // previous list.
    write_list (user_file, arr ({ "Kept", stored ("Kept", 0.5) }));
    BlockPresets presets ("ResoBlock");
    ASSERT_EQ (presets.get_user_names(), juce::StringArray ("Kept"));

    struct Case
    {
        const char* content;
        const char* line;
    };
    const Case cases[] = {
        { "[1, \"ResoBlock\", []]", "ERROR: Cant read block presets as magic value is wrong mid=1 all=" },
        { "[38123123, \"ResoBlock\", [] ", "ERROR: Cant read block presets as content is not an array all=" },
        { "[38123123, \"GainBlock\", []]",
          "ERROR: Cant read block presets as block_type does not match file_block_type=GainBlock _block_tid=ResoBlock" },
        { "[38123123, \"ResoBlock\"]", "ERROR: Cant read block presets as array has invalid size all=" },
        { "[38123123, \"ResoBlock\", [\"odd\"]]", "ERROR: Cant read block preset as content is not a NamedValueSet arr->getUnchecked( 2 )=" },
    };
    for (const auto& c : cases)
    {
        user_file.replaceWithText (c.content);
        // Clears the log so the last line afterwards belongs to this case.
        new_lines();
        presets.for_block();
        const auto lines = new_lines();
        EXPECT_EQ (presets.get_user_names(), juce::StringArray ("Kept")) << c.content;
        ASSERT_FALSE (lines.isEmpty()) << c.content;
        // Only the start is compared because the line goes on with the file's content.
        EXPECT_TRUE (lines[lines.size() - 1].startsWith (c.line)) << c.content << "\n" << lines.joinIntoString ("\n");
    }
}

// What a crash or a full disk left of the user file is not overwritten by the next save.
TEST_F (BlockPresetsTest, SavingOverAnUnreadableUserFileKeepsItsBytesBesideItAndTellsTheUser)
{
    const auto backup = user_file.getSiblingFile ("ResoBlock.bps.bak");
    struct Case { const char* what; juce::String content; bool kept; };
    // Unreadable content (cut short, another block type, not JSON) is copied to the backup and the
    // save returns an error notice naming it; blank or well-formed content needs no copy. In every
    // case the new preset ends up saved.
    const Case cases[] = {
        { "cut short", "[38123123, \"ResoBlock\", [\"Old\", [11278379, \"Old\", [\"Gain\", 0.5], [", true },
        { "another block type", "[38123123, \"GainBlock\", []]", true },
        { "not JSON", "\x01\x02 garbage", true },
        { "blank", "  \r\n", false },
        { "well formed", juce::JSON::toString (arr ({ 38123123, "ResoBlock", arr ({ "Old", stored ("Old", 0.5) }) })), false },
    };
    for (const auto& c : cases)
    {
        user_file.replaceWithText (c.content);
        backup.deleteFile();
        new_lines();
        BlockPresets presets ("ResoBlock");
        const auto notice = presets.save_as_user_preset (*block, "New");
        const auto lines = new_lines();

        EXPECT_EQ (backup.existsAsFile(), c.kept) << c.what;
        if (c.kept)
        {
            EXPECT_EQ (backup.loadFileAsString(), c.content) << c.what;
            EXPECT_TRUE (notice.is_error) << c.what;
            EXPECT_TRUE (notice.text.contains ("ResoBlock.bps.bak")) << c.what << ": " << notice.text;
            EXPECT_TRUE (lines.joinIntoString ("\n").contains ("Kept the unreadable file")) << c.what;
        }
        else
        {
            EXPECT_TRUE (notice.text.isEmpty()) << c.what;
        }
        EXPECT_TRUE (BlockPresets ("ResoBlock").get_user_names().contains ("New")) << c.what;
    }

    // Without a copy, the unreadable file stays as it was and nothing is saved.
    const juce::String cut = "[38123123, \"ResoBlock\", [\"Old\"";
    user_file.replaceWithText (cut);
    backup.deleteFile();
    // A non-empty folder at the backup path makes the copy fail, so the user file is left byte for
    // byte and the notice starts with "Not saved".
    ASSERT_TRUE (backup.getChildFile ("in the way").create());  // a folder with content is not replaced
    const auto notice = BlockPresets ("ResoBlock").save_as_user_preset (*block, "New");
    EXPECT_EQ (user_file.loadFileAsString(), cut);
    EXPECT_TRUE (notice.is_error);
    EXPECT_TRUE (notice.text.startsWith ("Not saved")) << notice.text;
    EXPECT_TRUE (new_lines().joinIntoString ("\n").contains ("ERROR: Cant keep the unreadable file"));
}

TEST_F (BlockPresetsTest, InvalidEntriesAreSkippedAndTheValidOnesKeepTheirPositions)
{
    // Valid A and C surround Bad, whose entry has five items, and Nameless, whose name is empty.
    write_list (user_file, arr ({ "A", stored ("A", 0.125), "Bad", arr ({ 11278379, "Bad", arr ({}), arr ({}), 5 }),
                                  "Nameless", stored ("", 0.25), "C", stored ("C", 0.5) }));
    const BlockPresets presets ("ResoBlock");
    new_lines();
    EXPECT_EQ (presets.get_user_names(), juce::StringArray ({ "A", "C" }));
    const auto lines = new_lines();
    // Three lines: the size error raised while building Bad, then one skip line each for Bad and
    // Nameless.
    EXPECT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("ERROR: cant create BlockPreset from var - size is not correct arr->size()=5"));
    EXPECT_TRUE (lines[1].startsWith ("ERROR: Ignored preset because its invalid name=Bad prs="));
    EXPECT_TRUE (lines[2].startsWith ("ERROR: Ignored preset because its invalid name=Nameless prs="));

    rig->set01 ("fil_ResoBlock_1_Gain", 0.5f);
    // Indices count only valid entries, so C, the fourth pair in the file, is at 1; 0.75 matches
    // nothing and gives -1.
    EXPECT_EQ (presets.find_matching_user (block->make_block_preset ("current")), 1) << "C is the second valid preset";
    rig->set01 ("fil_ResoBlock_1_Gain", 0.75f);
    EXPECT_EQ (presets.find_matching_user (block->make_block_preset ("current")), -1);
}

TEST_F (BlockPresetsTest, LoadingAppliesThePresetOfItsOwnFileAndRefusesUnknownNames)
{
    // The same name in both files with different gain and coeffs_L shows which file a load used.
    write_list (factory_file, arr ({ "Same", stored ("Same", 0.125, "factory") }));
    write_list (user_file, arr ({ "Same", stored ("Same", 0.625, "user") }));
    const BlockPresets presets ("ResoBlock");

    presets.load_factory_preset (*block, "Same");
    EXPECT_FLOAT_EQ (gain(), 0.125f);
    EXPECT_EQ (block->get_property ("coeffs_L"), juce::var ("factory"));
    // Each list is matched on its own: the factory entry matches at 0, while the user entry of
    // that name does not match.
    EXPECT_EQ (presets.find_matching_factory (block->make_block_preset ("current")), 0);
    EXPECT_EQ (presets.find_matching_user (block->make_block_preset ("current")), -1);

    presets.load_user_preset (*block, "Same");
    EXPECT_FLOAT_EQ (gain(), 0.625f);
    EXPECT_EQ (block->get_property ("coeffs_L"), juce::var ("user"));

    new_lines();
    // An unknown name and an empty name each log an error and change nothing, so gain stays at
    // 0.625.
    presets.load_user_preset (*block, "Missing");
    presets.load_factory_preset (*block, "");
    const auto lines = new_lines();
    EXPECT_FLOAT_EQ (gain(), 0.625f);
    EXPECT_TRUE (lines.contains ("ERROR: cant load user preset as it is not valid preset_name=Missing"));
    EXPECT_TRUE (lines.contains ("ERROR: cant load factory preset as it is not valid preset_name="));
}

TEST_F (BlockPresetsTest, UniqueNameIsTheBlockNameFirstThenTheFirstFreeNumber)
{
    struct Case
    {
        juce::StringArray user, factory;
        const char* expected;
    };
    // The expected names start from RESOBLOCK and then add " N" from 2 up to the first number
    // unused in either list; a lower-case "resoblock" does not take the base name, so names are
    // compared with case.
    const Case cases[] = {
        { {}, {}, "RESOBLOCK" },
        { { "RESOBLOCK", "RESOBLOCK 2" }, {}, "RESOBLOCK 3" },
        { { "RESOBLOCK 2" }, {}, "RESOBLOCK" },
        { {}, { "RESOBLOCK" }, "RESOBLOCK 2" },
        { { "RESOBLOCK" }, { "RESOBLOCK 2" }, "RESOBLOCK 3" },
        { { "resoblock" }, {}, "RESOBLOCK" },
    };
    for (const auto& c : cases)
    {
        // The lists are filled directly, so each case sees only its own names.
        BlockPresets presets ("");
        for (const auto& n : c.user)
            presets.user_presets.set (n, stored (n, 0.0));
        for (const auto& n : c.factory)
            presets.factory_presets.set (n, stored (n, 0.0));
        EXPECT_EQ (presets.make_unique_name (*block), c.expected) << c.user.joinIntoString (",") << " / " << c.factory.joinIntoString (",");
    }

    // An invalid entry does not take its name.
    BlockPresets presets ("");
    // An entry that is not a valid preset leaves its name free.
    presets.user_presets.set ("RESOBLOCK", arr ({ 1 }));
    EXPECT_EQ (presets.make_unique_name (*block), "RESOBLOCK");
}
}

namespace vexa
{
namespace
{
// The whole model with the catalogue's blocks, in the test's own folders.
class BlockPresetsOnTheModelTest : public test::ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // Built after ProcessorTest::SetUp, so the model reads and writes the test's folders.
        processor = std::make_unique<TheProcessor>();
    }
    void TearDown() override
    {
        processor.reset();
        ProcessorTest::TearDown();
    }
    TheModel& model() { return static_cast<TheModel&> (*processor->model); }
    // Host parameters reach the undoable tree when the value-tree state flushes them.
    void flush() { juce::ignoreUnused (model().value_tree_state->copyState()); }

    std::unique_ptr<TheProcessor> processor;
};
}

TEST_F (BlockPresetsOnTheModelTest, APresetSavedFromOneCatalogueBlockLoadsIntoAnotherAsOneUndoStep)
{
    // Two instances of one effect type with several parameters.
    std::shared_ptr<VoiceBlock> source, target;
    // Picks the first pair of distinct pool blocks sharing a type_id with at least three
    // parameters; the source == nullptr check stops later pairs from replacing it.
    for (const auto& x : model().get_fx_chain()->pool)
        for (const auto& y : model().get_fx_chain()->pool)
            if (source == nullptr && x != y && x->type_id == y->type_id && x->get_param_decls().size() >= 3)
            {
                source = x;
                target = y;
            }
    ASSERT_NE (source, nullptr);

    int i = 0;
    for (const auto& decl : source->get_param_decls())
        source->find_param (source->make_specific_param_id (decl.id))->float_value->set_value01 (0.1f + 0.07f * (float) (i++ % 12));
    const auto made = source->get_preset_params();
    ASSERT_EQ (made.size(), source->get_param_decls().size());
    const auto target_before = target->get_preset_params();

    BlockPresets (source->type_id).save_as_user_preset (*source, "Moved");
    // A fresh object re-reads the file, so the load uses what the save wrote.
    const BlockPresets reread (source->type_id);
    ASSERT_EQ (reread.get_user_names(), juce::StringArray ("Moved"));
    // Flushing before the new transaction keeps earlier parameter changes out of it; the flush
    // after the load brings the load's changes into the undoable tree.
    flush();
    model().undo_manager->beginNewTransaction();
    reread.load_user_preset (*target, "Moved");
    flush();

    // The whole load is one undo step named for the target's block prefix.
    EXPECT_EQ (model().undo_manager->getUndoDescription(), "Set module-props for Module " + target->block_prefix);
    const auto loaded = target->get_preset_params();
    for (const auto& entry : made)
        EXPECT_NEAR ((double) loaded[entry.name], (double) entry.value, 1e-4 * std::max (1.0, std::abs ((double) entry.value)))
            << source->type_id << " " << entry.name.toString();
    EXPECT_EQ (reread.find_matching_user (target->make_block_preset ("current")), 0) << "the loaded preset is ticked";

    // One undo must bring every parameter back to target_before, checked at a tighter tolerance.
    model().undo_manager->undo();
    const auto restored = target->get_preset_params();
    for (const auto& entry : target_before)
        EXPECT_NEAR ((double) restored[entry.name], (double) entry.value, 1e-6 * std::max (1.0, std::abs ((double) entry.value)))
            << entry.name.toString();
}
}
