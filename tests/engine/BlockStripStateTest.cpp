/*
 * Tests BlockStripState, the stored list of block entries of one strip whose chains run in several
 * voices. It covers adding entries by sort order with their parameters reset, and removing,
 * swapping and clearing them together with their modulations under undo. It also covers the
 * five-property entry tree, sanitising an incoming branch, and passing strip property changes to
 * the blocks of the matching prefix in every voice. The fixture builds an EngineRig, a "fil" strip
 * seeded with ResoBlock coefficient properties, and three chains bound to voices 0 to 2. After
 * each edit, `expect_chains_follow` checks that every chain's latest sequence equals the strip's
 * entry list.
 */
#include "EngineTestKit.h"
#include "ids/BlockEntryIds.h"
#include "ids/StateIds.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using test::EngineRig;

// A filter strip in the state with the chains of three voices; the first is the reference.
class BlockStripStateTest : public test::UserFoldersTest
{
protected:
    // The base fixture is set up first and torn down last, so the rig lives entirely inside it.
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        rig = std::make_unique<EngineRig>();
        // Seeds the stored properties of ResoBlock 1 and 10, so the forwarding test has existing
        // keys to change.
        strip = &rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", 0 }, { "fil_ResoBlock_1_coeffs_R", 0 },
                                           { "fil_ResoBlock_10_coeffs_L", 0 }, { "fil_ResoBlock_10_coeffs_R", 0 } });
        // All three chains hold the same six shapes; only the voice differs.
        for (int v = 0; v < 3; ++v)
            chains.push_back (&rig->make_chain (*strip, { test::gain_block (1), test::gain_block (2), test::gain_block (10),
                                                          test::transpose_block(), test::reso_block (1), test::reso_block (10) },
                                                rig->voices[(size_t) v].get()));
        // Records the name of every transaction the undo manager opens. This shows whether a strip
        // call opened its own transaction or left that to the caller.
        rig->undo._on_new_transaction.add_connection (&receiver, [this] (juce::String name) { transactions.add (name); });
    }
    void TearDown() override
    {
        rig.reset();
        UserFoldersTest::TearDown();
    }

    // Uses chain 0's block of that id as the template. It returns the new entry node, or an
    // invalid tree when the block is refused.
    juce::ValueTree add (const juce::String& id) { return strip->add_block (*chains[0]->find_block (id)); }

    // Every chain runs what the strip lists.
    void expect_chains_follow (const juce::String& when)
    {
        const auto ids = EngineRig::entry_ids (strip->strip_tree);
        for (auto* chain : chains)
            EXPECT_EQ (EngineRig::sequence_ids (*chain), ids) << when;
    }

    // Appended without the undo manager, so setting up modulations is never part of what a test
    // undoes.
    void add_mod (const juce::String& src, const juce::String& dest)
    {
        juce::ValueTree mod (StateIds::MOD);
        mod.setProperty (StateIds::mod_src_uuid, src, nullptr);
        mod.setProperty (StateIds::mod_dest_uuid, dest, nullptr);
        rig->model.modulation_registry->get_tree().appendChild (mod, nullptr);
    }

    juce::StringArray mod_dests() const
    {
        juce::StringArray dests;
        for (const auto& m : rig->model.modulation_registry->get_tree())
            dests.add (m[StateIds::mod_dest_uuid].toString());
        return dests;
    }

    std::unique_ptr<EngineRig> rig;
    BlockStripState* strip = nullptr;
    std::vector<BlockChain*> chains;
    Receiver receiver;
    juce::StringArray transactions;
};
}

TEST_F (BlockStripStateTest, AddsEntriesWhereTheOrderRuleWantsThemWithDefaultParameters)
{
    EXPECT_TRUE (rig->model.block_strips.contains (strip));
    EXPECT_EQ (strip->strip_tree.getType().toString(), "fil");
    EXPECT_EQ (get_object_id (strip->strip_tree).length(), 32);

    // Set to 0.9 before adding. After the add it reads 0.25, the registered default, so adding
    // resets the block's parameters.
    rig->set01 ("fil_GainBlock_1_Gain", 0.9f);
    rig->mark_log();
    const auto node = add ("GainBlock_1");
    EXPECT_TRUE (node.isValid());
    EXPECT_EQ (strip->strip_tree.indexOf (node), 0);
    EXPECT_FLOAT_EQ (rig->model.get_param ("fil_GainBlock_1_Gain")->get_value01(), 0.25f);
    add ("GainBlock_2");
    add ("TransposeBlock");
    // TransposeBlock has sort order -10, so it goes in front of the gain blocks (order 0) even
    // though it was added last.
    EXPECT_EQ (EngineRig::entry_ids (strip->strip_tree), juce::StringArray ({ "TransposeBlock", "GainBlock_1", "GainBlock_2" }));
    expect_chains_follow ("after adds");

    // An instance id no chain knows: nothing is added, and an error line is logged instead.
    BlockBase unknown;
    unknown.instance_id = "Nope";
    EXPECT_FALSE (strip->add_block (unknown).isValid());
    EXPECT_EQ (strip->strip_tree.getNumChildren(), 3);
    EXPECT_EQ (rig->static_lines(), juce::StringArray ({ "Add Module GainBlock_1 to fil", "Add Module GainBlock_2 to fil",
                                                         "Add Module TransposeBlock to fil", "ERROR: Can't add pedal Nope" }));
    // `add_block` logs "Add Module …" lines but opens no transaction.
    EXPECT_TRUE (transactions.isEmpty()) << "the callers open the transaction";

    // Without a reference chain: appended, nothing reset.
    auto& loose = rig->make_strip ("fx1");
    loose.add_block (unknown);
    loose.add_block (*chains[0]->find_block ("TransposeBlock"));
    EXPECT_EQ (EngineRig::entry_ids (loose.strip_tree), juce::StringArray ({ "Nope", "TransposeBlock" }));
}

TEST_F (BlockStripStateTest, RemovingABlockTakesItsModulationsAlongInOneUndoableTransaction)
{
    add ("GainBlock_1");
    add ("GainBlock_2");
    // Two modulations target GainBlock_1 and one targets GainBlock_2, so the removal must take
    // exactly two.
    add_mod ("lfo", "fil_GainBlock_1_Gain");
    add_mod ("env", "fil_GainBlock_1_Gain");
    add_mod ("lfo", "fil_GainBlock_2_Gain");
    // Closes the setup, so undo below reverts only the removal and its modulations.
    rig->undo.beginNewTransaction();
    const auto entry = strip->strip_tree.getChild (0);

    // With true it opens its own transaction, named after the block and strip.
    strip->remove_block (entry, true);
    EXPECT_EQ (transactions, juce::StringArray ({ "Remove Module GainBlock_1 from fil" }));
    EXPECT_EQ (EngineRig::entry_ids (strip->strip_tree), juce::StringArray ({ "GainBlock_2" }));
    EXPECT_EQ (mod_dests(), juce::StringArray ({ "fil_GainBlock_2_Gain" }));
    expect_chains_follow ("after remove");

    // A single undo restores the entry and both modulations, and every chain follows.
    rig->undo.undo();
    EXPECT_EQ (EngineRig::entry_ids (strip->strip_tree), juce::StringArray ({ "GainBlock_1", "GainBlock_2" }));
    EXPECT_EQ (mod_dests().size(), 3);
    expect_chains_follow ("after undo");
    rig->undo.redo();
    EXPECT_EQ (mod_dests(), juce::StringArray ({ "fil_GainBlock_2_Gain" }));
    expect_chains_follow ("after redo");

    // A foreign node does nothing; without a transaction of its own the text is a log line.
    rig->mark_log();
    // `entry` is no longer in the strip after the redo, so this call changes nothing and opens
    // nothing.
    strip->remove_block (entry, true);
    // With false no transaction is opened; the same text goes to the log instead.
    strip->remove_block (strip->strip_tree.getChild (0), false);
    EXPECT_EQ (transactions.size(), 1);
    EXPECT_EQ (rig->static_lines(), juce::StringArray ({ "Remove Module GainBlock_2 from fil" }));
    // The modulation of GainBlock_2 went with it, so none remain.
    EXPECT_TRUE (mod_dests().isEmpty());
    expect_chains_follow ("after second remove");
}

TEST_F (BlockStripStateTest, SwapsOnlyWhereTheOrderRuleAllows)
{
    for (auto* id : { "TransposeBlock", "GainBlock_1", "GainBlock_2", "GainBlock_10" })
        add (id);
    rig->undo.beginNewTransaction();
    rig->mark_log();

    // Each of these is refused before any transaction: same index, TransposeBlock (-10) against a
    // gain block (0), index 4 past the end of four entries, and a negative index.
    strip->swap_blocks (1, 1, true);
    strip->swap_blocks (0, 1, true);
    strip->swap_blocks (1, 4, true);
    strip->swap_blocks (-1, 2, true);
    EXPECT_TRUE (transactions.isEmpty());

    // The entry moves rather than exchanges: [T, G1, G2, G10] with 1→3 gives [T, G2, G10, G1].
    strip->swap_blocks (1, 3, true);
    EXPECT_EQ (transactions, juce::StringArray ({ "Swap Modules 1 and 3 in fil" }));
    EXPECT_EQ (EngineRig::entry_ids (strip->strip_tree), juce::StringArray ({ "TransposeBlock", "GainBlock_2", "GainBlock_10", "GainBlock_1" }));
    expect_chains_follow ("after swap");

    rig->undo.undo();
    EXPECT_EQ (EngineRig::entry_ids (strip->strip_tree), juce::StringArray ({ "TransposeBlock", "GainBlock_1", "GainBlock_2", "GainBlock_10" }));
    expect_chains_follow ("after undo");

    // Unbracketed, it logs its text: [T, G1, G2, G10] becomes [T, G1, G10, G2].
    strip->swap_blocks (3, 2, false);
    EXPECT_EQ (rig->static_lines(), juce::StringArray ({ "Swap Modules 3 and 2 in fil" }));
    expect_chains_follow ("after unbracketed swap");
}

TEST_F (BlockStripStateTest, RemoveAllTakesEveryEntryAndModulationInTheCallersTransaction)
{
    add ("GainBlock_1");
    add ("ResoBlock_1");
    // The ResoBlock_1 modulation belongs to an entry in the strip. The GainBlock_10 one has no
    // entry, and clearing leaves it alone.
    add_mod ("lfo", "fil_ResoBlock_1_Gain");
    add_mod ("lfo", "fil_GainBlock_10_Gain");
    // `remove_all_blocks` opens no transaction of its own; one undo reverts everything it did
    // under the caller's.
    rig->undo.beginNewTransaction ("Clear strip");
    strip->remove_all_blocks();
    EXPECT_EQ (strip->strip_tree.getNumChildren(), 0);
    EXPECT_EQ (mod_dests(), juce::StringArray ({ "fil_GainBlock_10_Gain" }));
    expect_chains_follow ("after clearing");

    rig->undo.undo();
    EXPECT_EQ (EngineRig::entry_ids (strip->strip_tree), juce::StringArray ({ "GainBlock_1", "ResoBlock_1" }));
    EXPECT_EQ (mod_dests().size(), 2);
    expect_chains_follow ("after undo");
}

TEST_F (BlockStripStateTest, EntryTreeKeepsTheFiveStoredPropertiesOnly)
{
    using namespace BlockEntryIds;
    // Arguments in order: prefix, instance id, type id, block name, short name, instance, sort
    // order, help text and model.
    BlockBase b ("fil_GainBlock_2", "GainBlock_2", "GainBlock", "GAIN", "Gain", 2, -10, "help", &rig->model);
    // Version tag and in-use state are set but are not among the five stored properties.
    b.version_tag = "z02_01";
    b.in_use = true;
    const auto entry = b.to_entry_tree();
    EXPECT_EQ (entry.getType(), BLOCK_VT);
    ASSERT_EQ (entry.getNumProperties(), 5);
    const juce::Identifier order[] = { BLOCK_IID, BLOCK_TID, BLOCK_NAME, SHORT_NAME, INSTANCE };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (entry.getPropertyName (i), order[i]);

    struct Case { const char* name; juce::ValueTree entry; const char* iid; const char* tid; const char* block_name; const char* short_name; int instance; };
    // Stores its short name under BLOCK_SHORT_NAME instead of SHORT_NAME. The reader falls back to
    // it, as the third case shows.
    juce::ValueTree older (BLOCK_VT);
    older.setProperty (BLOCK_IID, "MidiChords_1", nullptr);
    older.setProperty (BLOCK_SHORT_NAME, "Chords", nullptr);
    const Case cases[] = {
        { "round trip", entry, "GainBlock_2", "GainBlock", "GAIN", "Gain", 2 },
        { "empty entry", juce::ValueTree (BLOCK_VT), "INVALID", "INVALID", "INVALID", "INVALID", 0 },
        { "older short name", older, "MidiChords_1", "INVALID", "INVALID", "Chords", 0 },
    };
    // Missing properties read as "INVALID" and 0. Fields that are never stored come back empty,
    // false, 0 or null.
    for (const auto& c : cases)
    {
        const auto r = read_block_strip_entry (c.entry);
        EXPECT_EQ (r.instance_id, c.iid) << c.name;
        EXPECT_EQ (r.type_id, c.tid) << c.name;
        EXPECT_EQ (r.block_name, c.block_name) << c.name;
        EXPECT_EQ (r.short_name, c.short_name) << c.name;
        EXPECT_EQ (r.instance_number, c.instance) << c.name;
        EXPECT_TRUE (r.block_prefix.isEmpty() && r.version_tag.isEmpty() && r.help_text.isEmpty()) << c.name;
        EXPECT_FALSE (r.in_use) << c.name;
        EXPECT_EQ (r.sort_order, 0) << c.name;
        EXPECT_EQ (r.model, nullptr) << c.name;
    }
}

TEST_F (BlockStripStateTest, SanitisingDropsUnknownAndRepeatedEntriesAndRepairsTheOrder)
{
    auto& osc = rig->make_strip ("osc1");
    rig->make_chain (osc, { test::gain_block (1, "osc1"), test::transpose_block ("osc1") });
    // "-" gives an entry without an instance id, which reads back as "INVALID".
    auto entry = [] (const char* iid)
    {
        juce::ValueTree e (BlockEntryIds::BLOCK_VT);
        if (juce::String (iid) != "-")
            e.setProperty (BlockEntryIds::BLOCK_IID, iid, nullptr);
        return e;
    };
    // A branch is typed by strip name. Only a branch whose type matches the strip is accepted and
    // edited.
    auto branch = [&] (const char* type, std::initializer_list<const char*> iids)
    {
        juce::ValueTree b { juce::Identifier (type) };
        for (auto* iid : iids)
            b.appendChild (entry (iid), nullptr);
        return b;
    };

    struct Case { const char* name; juce::ValueTree in; bool accepted; juce::StringArray out; juce::StringArray lines; };
    // Unknown and unreadable entries are dropped. A repeat is dropped before the order is checked.
    // A misplaced entry is removed and reinserted where its sort order puts it, logging one line
    // for each step.
    const Case cases[] = {
        { "misplaced order -10 block", branch ("osc1", { "GainBlock_1", "TransposeBlock" }), true, { "TransposeBlock", "GainBlock_1" },
          { "ERROR: Removed pedal with wrong sorting order: TransposeBlock", "ERROR: Inserted pedal with wrong sorting order: TransposeBlock" } },
        { "unavailable", branch ("osc1", { "-", "GainBlock_7", "GainBlock_1" }), true, { "GainBlock_1" },
          { "ERROR: Removed unavailable pedal: INVALID", "ERROR: Removed unavailable pedal: GainBlock_7" } },
        { "repeated", branch ("osc1", { "GainBlock_1", "TransposeBlock", "GainBlock_1" }), true, { "TransposeBlock", "GainBlock_1" },
          { "ERROR: Removed repeated pedal: GainBlock_1",
            "ERROR: Removed pedal with wrong sorting order: TransposeBlock", "ERROR: Inserted pedal with wrong sorting order: TransposeBlock" } },
        { "in order", branch ("osc1", { "TransposeBlock", "GainBlock_1" }), true, { "TransposeBlock", "GainBlock_1" }, {} },
        { "empty", branch ("osc1", {}), true, {}, {} },
        { "another strip's branch", branch ("fil", { "Nope", "GainBlock_1" }), false, { "Nope", "GainBlock_1" }, {} },
    };
    for (const auto& c : cases)
    {
        rig->mark_log();
        auto in = c.in;
        // `is_part_tree` edits the branch in place; `in` is a copy so each case starts from its
        // own tree.
        EXPECT_EQ (osc.is_part_tree (in), c.accepted) << c.name;
        EXPECT_EQ (EngineRig::entry_ids (in), c.out) << c.name;
        EXPECT_EQ (rig->static_lines(), c.lines) << c.name;
    }
    EXPECT_EQ (osc.strip_tree.getNumChildren(), 0) << "only the incoming branch is edited";

    // Without a reference chain nothing can be judged and nothing is dropped.
    auto& loose = rig->make_strip ("fx1");
    auto unknown = branch ("fx1", { "-", "Nope" });
    EXPECT_TRUE (loose.sanitize (unknown));
    EXPECT_EQ (unknown.getNumChildren(), 2);
}

TEST_F (BlockStripStateTest, StripPropertyChangesReachTheBlockOfThatPrefixInEveryVoice)
{
    add ("ResoBlock_1");
    juce::StringArray heard;
    // Every block of every chain reports prefix, voice id and the property name it received.
    for (auto* chain : chains)
        for (const auto& block : chain->pool)
            block->_on_property_changed.add_connection (&receiver, [&heard, b = block.get()] (juce::String name)
            {
                heard.add (b->block_prefix + ":" + juce::String (b->voice->id) + ":" + name);
            });

    // A strip property named with a block prefix reaches that block in all three voices, with the
    // prefix stripped from the name.
    strip->strip_tree.setProperty ("fil_ResoBlock_1_coeffs_L", 1, &rig->undo);
    EXPECT_EQ (heard, juce::StringArray ({ "fil_ResoBlock_1:0:coeffs_L", "fil_ResoBlock_1:1:coeffs_L", "fil_ResoBlock_1:2:coeffs_L" }));

    heard.clear();
    // A property change on an entry node fires nothing.
    strip->strip_tree.getChild (0).setProperty (BlockEntryIds::SHORT_NAME, "x", &rig->undo);
    // The ResoBlock_10 key reaches only the ResoBlock_10 blocks. The ResoBlock_1 blocks are not
    // told, though "fil_ResoBlock_1" begins that key.
    strip->strip_tree.setProperty ("fil_ResoBlock_10_coeffs_R", 2, &rig->undo);
    EXPECT_EQ (heard, juce::StringArray ({ "fil_ResoBlock_10:0:coeffs_R", "fil_ResoBlock_10:1:coeffs_R", "fil_ResoBlock_10:2:coeffs_R" }))
        << "entry properties fire nothing; prefix 1 does not catch 10";
}
}
