/*
 * Tests ModulationRegistry, which stores each source-to-parameter modulation as a MOD node and
 * keeps a matching entry with a shared depth value. The fixture builds the rig with one ADSR
 * source and one CFO source, and a journal records the added and removed signals. The tests cover
 * refusals and logging, undo grouping and naming, removal rules when a pair appears twice, and
 * queries once the provider has lost a source. The last test checks which stored modulations a
 * state load keeps, and that the old modulations are removed before their sources.
 */
#include "modulation/ModulationRegistry.h"

#include "ModSysRig.h"
#include "params/FloatValue.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// The pairs of the registry's signals, as "+src dest" and "-src dest".
struct SignalJournal : Receiver
{
    explicit SignalJournal (ModulationRegistry& mods)
    {
        mods._on_modulation_added.add_connection (this, [this] (juce::String s, juce::String d) { lines.add ("+" + s + " " + d); });
        mods._on_modulation_removed.add_connection (this, [this] (juce::String s, juce::String d) { lines.add ("-" + s + " " + d); });
    }
    // The journal disconnects before its lines are destroyed.
    ~SignalJournal() override { unlink_all(); }
    juce::StringArray lines;
};

// An empty source or destination leaves that property off, so the tests can feed incomplete stored
// nodes to a load.
juce::ValueTree mod_node (const juce::String& src, const juce::String& dest, double depth)
{
    auto node = make_tree_with_object_id (StateIds::MOD);
    if (src.isNotEmpty())
        node.setProperty (StateIds::mod_src_uuid, src, nullptr);
    if (dest.isNotEmpty())
        node.setProperty (StateIds::mod_dest_uuid, dest, nullptr);
    node.setProperty (StateIds::type_id, "mod_depth", nullptr);
    node.setProperty (StateIds::value, depth, nullptr);
    return node;
}

class ModulationRegistryTest : public test::UserFoldersTest
{
protected:
    // Undo history is cleared after the two sources are added, so every test starts with nothing
    // to undo.
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        rig = std::make_unique<test::ModSysRig>();
        src = rig->add_source ("ADSR");
        other = rig->add_source ("CFO");
        rig->undo.clearUndoHistory();
    }
    // The test's own references to the sources are dropped before the rig is destroyed.
    void TearDown() override
    {
        src.reset();
        other.reset();
        rig.reset();
        UserFoldersTest::TearDown();
    }

    juce::ValueTree mods_tree() { return rig->mods.get_tree(); }

    std::unique_ptr<test::ModSysRig> rig;
    std::shared_ptr<test::TestModSrc> src, other;
};
}

// An unknown source writes nothing, sends no signal, records no undo step and only leaves this log
// line.
TEST_F (ModulationRegistryTest, AnUnknownSourceIsRefusedWithALogLineAndNoUndoStep)
{
    SignalJournal journal (rig->mods);
    rig->mods.add_modulation ("ghost", "mt_a", 0.5f, true);
    EXPECT_EQ (mods_tree().getNumChildren(), 0);
    EXPECT_FALSE (rig->undo.canUndo());
    EXPECT_TRUE (journal.lines.isEmpty());
    EXPECT_TRUE (test::static_errors (rig->log).contains ("ModulationRegistry wants to create modulation for non-existing ModSrc=ghost"));
}

// The properties are written in a fixed order, and the depth is stored as a double. Undo and redo
// announce the removal and the re-addition through the same signals as a new addition.
TEST_F (ModulationRegistryTest, AnAdditionIsOneNamedUndoStepThatUndoAndRedoAnnounce)
{
    SignalJournal journal (rig->mods);
    rig->mods.add_modulation (src->uuid, "mt_a", 0.25f, true);

    ASSERT_EQ (mods_tree().getNumChildren(), 1);
    const auto node = mods_tree().getChild (0);
    EXPECT_EQ (node.getType(), StateIds::MOD);
    const juce::Identifier expected_order[] = { StateIds::object_id, StateIds::mod_src_uuid, StateIds::mod_dest_uuid, StateIds::type_id, StateIds::value };
    ASSERT_EQ (node.getNumProperties(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (node.getPropertyName (i), expected_order[i]) << i;
    EXPECT_EQ (get_object_id (node).length(), 32);
    EXPECT_EQ (node[StateIds::mod_src_uuid].toString(), src->uuid);
    EXPECT_EQ (node[StateIds::mod_dest_uuid].toString(), "mt_a");
    EXPECT_EQ (node[StateIds::type_id].toString(), "mod_depth");
    EXPECT_TRUE (node[StateIds::value].isDouble());
    EXPECT_DOUBLE_EQ ((double) node[StateIds::value], 0.25);

    EXPECT_TRUE (rig->mods.has_modulation (src->uuid, "mt_a"));
    const auto modulation = rig->mods.get_modulation (src->uuid, "mt_a");
    ASSERT_NE (modulation, nullptr);
    EXPECT_FLOAT_EQ (modulation->depth->get_value(), 0.25f);
    EXPECT_EQ (modulation->depth->undo_name, "Change ModDepth mod_depth");
    EXPECT_EQ (rig->undo.getUndoDescription(), "Add modulation : " + src->uuid + " mt_a");

    rig->undo.undo();
    EXPECT_FALSE (rig->mods.has_modulation (src->uuid, "mt_a"));
    EXPECT_EQ (mods_tree().getNumChildren(), 0);
    rig->undo.redo();
    EXPECT_TRUE (rig->mods.has_modulation (src->uuid, "mt_a"));
    const juce::String pair = src->uuid + " mt_a";
    EXPECT_EQ (journal.lines.joinIntoString ("|"), "+" + pair + "|-" + pair + "|+" + pair);
}

// When the last argument is false, both additions join the open "outer" transaction, so a single
// undo removes both.
TEST_F (ModulationRegistryTest, WithoutItsOwnTransactionAnAdditionJoinsTheOpenOne)
{
    rig->undo.begin_transaction ("outer");
    rig->mods.add_modulation (src->uuid, "mt_a", 0.5f, false);
    rig->mods.add_modulation (other->uuid, "mt_b", 0.5f, false);
    rig->undo.end_transaction();
    EXPECT_EQ (rig->undo.getUndoDescription(), "outer");
    rig->undo.undo();
    EXPECT_EQ (mods_tree().getNumChildren(), 0);
    EXPECT_FALSE (rig->mods.has_modulation (src->uuid, "mt_a"));
}

// Adding the same pair twice leaves two nodes, and the entry shows the later depth, 0.2. Removal
// takes the first node, 0.1, and the entry goes even though the 0.2 node stays. An unknown
// destination changes nothing. remove_modulations_of_dest works inside the caller's transaction,
// and remove_all_modulations records no undo step.
TEST_F (ModulationRegistryTest, RemovalsTakeTheFirstOfAPairOrEveryModulationOfADestination)
{
    rig->mods.add_modulation (src->uuid, "mt_a", 0.1f, true);
    rig->mods.add_modulation (src->uuid, "mt_a", 0.2f, true);
    EXPECT_FLOAT_EQ (rig->mods.get_modulation (src->uuid, "mt_a")->depth->get_value(), 0.2f) << "the later node's entry wins";

    rig->mods.remove_modulation (src->uuid, "mt_a");
    EXPECT_EQ (rig->undo.getUndoDescription(), "Remove Modulation for mt_a");
    ASSERT_EQ (mods_tree().getNumChildren(), 1);
    EXPECT_DOUBLE_EQ ((double) mods_tree().getChild (0)[StateIds::value], (double) 0.2f);
    EXPECT_FALSE (rig->mods.has_modulation (src->uuid, "mt_a")) << "either node's removal removes the entry";

    rig->mods.remove_modulation (src->uuid, "nothing here");
    EXPECT_EQ (mods_tree().getNumChildren(), 1);

    rig->mods.add_modulation (other->uuid, "mt_a", 0.3f, true);
    rig->mods.add_modulation (other->uuid, "mt_b", 0.3f, true);
    rig->undo.begin_transaction ("clear mt_a");
    rig->mods.remove_modulations_of_dest ("mt_a");
    rig->undo.end_transaction();
    ASSERT_EQ (mods_tree().getNumChildren(), 1);
    EXPECT_TRUE (rig->mods.has_modulation (other->uuid, "mt_b"));
    rig->undo.undo();
    EXPECT_EQ (mods_tree().getNumChildren(), 3) << "both went in the caller's one step";

    const auto last_step = rig->undo.getUndoDescription();
    rig->mods.remove_all_modulations();
    EXPECT_EQ (mods_tree().getNumChildren(), 0);
    EXPECT_EQ (rig->undo.getUndoDescription(), last_step) << "no undo step";
}

// The source name comes from the registry, here "LFO 1" for the CFO source. A destination that is
// not registered gives empty names.
TEST_F (ModulationRegistryTest, QueriesNameSourcesAndDestinationsAndSkipLostSources)
{
    rig->mods.add_modulation (src->uuid, "mt_a", 0.5f, true);
    rig->mods.add_modulation (src->uuid, "mt_c", 0.5f, true);
    rig->mods.add_modulation (other->uuid, "mt_a", -0.5f, true);
    rig->mods.add_modulation (other->uuid, "unregistered", 0.5f, true);

    EXPECT_TRUE (rig->mods.is_src_used (src->uuid));
    EXPECT_FALSE (rig->mods.is_src_used ("ghost"));

    const auto info = rig->mods.get_modulation_info (other->uuid, "mt_a");
    EXPECT_EQ (info.src_uuid, other->uuid);
    EXPECT_EQ (info.dest_id, "mt_a");
    EXPECT_EQ (info.src_name, "LFO 1");
    EXPECT_EQ (info.dest_param, rig->params->get_param ("mt_a"));
    EXPECT_EQ (rig->mods.get_all_modulations().size(), 4);

    auto targets = rig->mods.get_modulations_of_src (other->uuid);
    ASSERT_EQ (targets.size(), 2);
    std::sort (targets.begin(), targets.end(), [] (const auto& a, const auto& b) { return a.dest_id < b.dest_id; });
    EXPECT_EQ (targets[0].dest_id, "mt_a");
    EXPECT_EQ (targets[0].dest_short_name, "A short");
    EXPECT_EQ (targets[0].dest_name, "A name");
    EXPECT_EQ (targets[1].dest_id, "unregistered");
    EXPECT_TRUE (targets[1].dest_short_name.isEmpty() && targets[1].dest_name.isEmpty());

    // The provider loses a source that the strip still lists.
    rig->provider.remove_mod_src (other->uuid);
    // Removing other from the provider leaves its two nodes in the tree, but queries no longer
    // return them. Info for a lost source, or for a pair that was never added, has an empty uuid
    // and a null parameter.
    EXPECT_EQ (rig->mods.get_all_modulations().size(), 2);
    EXPECT_TRUE (rig->mods.get_modulation_info (other->uuid, "mt_a").src_uuid.isEmpty());
    EXPECT_EQ (rig->mods.get_modulation_info (other->uuid, "mt_a").dest_param, nullptr);
    EXPECT_TRUE (rig->mods.get_modulation_info (src->uuid, "mt_b").src_uuid.isEmpty()) << "no such modulation";

    // The computer for mt_a keeps only the live source and logs the lost one. Its depth is the
    // same object as the registry's. mt_b has no modulation, so its computer has none.
    const auto computer = rig->mods.create_mod_value_offset_computer ("mt_a");
    ASSERT_EQ (computer->srcs.size(), 1);
    EXPECT_EQ (computer->srcs[0], std::static_pointer_cast<IModSrc> (src));
    EXPECT_EQ (computer->depths[0], rig->mods.get_modulation (src->uuid, "mt_a")->depth) << "shared, not copied";
    EXPECT_TRUE (test::static_errors (rig->log).contains ("ModulationRegistry::create_mod_value_offset_computer - non existing src:" + other->uuid));
    EXPECT_FALSE (rig->mods.create_mod_value_offset_computer ("mt_b")->has_modulations());
}

// The live modulation on mt_b goes first, which is why the journal's first line is its removal. Of
// the stored nodes, the mt_a node survives, and the node without a source enters under INVALID.
// The unknown parameter and the empty destination are dropped without any log line, and one undo
// brings the old state back.
TEST_F (ModulationRegistryTest, AStateLoadDropsModulationsOfUnknownParametersSilently)
{
    rig->mods.add_modulation (src->uuid, "mt_b", 0.5f, true);

    juce::ValueTree strip (StateIds::mod_strip);
    auto stored_source = rig->types.create_mod_src_tree ("ADSR");
    stored_source.setProperty (StateIds::object_id, "stored_src", nullptr);
    strip.appendChild (stored_source, nullptr);
    juce::ValueTree mods (StateIds::MODS);
    mods.appendChild (mod_node ("stored_src", "mt_a", 0.5), nullptr);
    mods.appendChild (mod_node ("stored_src", "no_such_param", 0.5), nullptr);
    mods.appendChild (mod_node ("stored_src", "", 0.5), nullptr);
    mods.appendChild (mod_node ("", "mt_c", 0.5), nullptr);

    const int errors_before = test::static_errors (rig->log).size();
    SignalJournal journal (rig->mods);
    rig->load (strip, mods);

    ASSERT_EQ (mods_tree().getNumChildren(), 2);
    EXPECT_TRUE (rig->mods.has_modulation ("stored_src", "mt_a"));
    EXPECT_TRUE (rig->mods.has_modulation ("INVALID", "mt_c")) << "a node without a source enters under INVALID";
    EXPECT_FALSE (rig->mods.has_modulation (src->uuid, "mt_b"));
    EXPECT_EQ (journal.lines[0], "-" + src->uuid + " mt_b") << "the modulations go before their sources";
    const auto errors = test::static_errors (rig->log);
    for (int i = errors_before; i < errors.size(); ++i)
        EXPECT_FALSE (errors[i].contains ("no_such_param")) << errors[i];

    rig->undo.undo();
    EXPECT_TRUE (rig->mods.has_modulation (src->uuid, "mt_b"));
    EXPECT_FALSE (rig->mods.has_modulation ("stored_src", "mt_a"));

    // A tree whose type is the plain string "mod_strip" is not accepted as the modulations part's
    // tree.
    EXPECT_FALSE (rig->mods.is_part_tree (juce::ValueTree ("mod_strip")));
}
}
