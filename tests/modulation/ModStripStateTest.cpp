/*
 * Tests ModStripState, the ordered list of modulation source trees on the strip. The tests add
 * sources by type key, check where each lands, which one is selected and how the undo step is
 * named, and check that the rig's insert and remove signals keep the provider in step. Further
 * tests cover how the selection moves when sources are removed, how undo frees sources through the
 * release pool, and how reorders work. They also cover how an incoming strip is cleaned during a
 * state load, and how sync_dyn_params_with_template makes a tree's parameter children match a
 * template.
 */
#include "modulation/ModStripState.h"

#include "ModSysRig.h"
#include "params/PluginParam.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
class ModStripStateTest : public test::ModSysTest
{
protected:
    juce::ValueTree tree() { return rig->strip.get_tree(); }
    // Lists the children's type names in tree order, which is the order the tests compare against.
    juce::StringArray types()
    {
        juce::StringArray t;
        for (const auto& child : tree())
            t.add (child.getType().toString());
        return t;
    }
    // Reads the uuid of the selected source, or "NOSRC" when nothing is selected.
    juce::String selected() { return rig->strip._selected_mod_src_uuid->value; }

};

// A value property is set only when one is passed in, so a node can be made that has no value at
// all.
juce::ValueTree dyn (const char* id, juce::var value = {})
{
    auto node = make_dyn_param (id);
    if (! value.isVoid())
        node.setProperty (StateIds::value, value, nullptr);
    return node;
}

// Only DYN_PARAM children are collected, so other children such as NOT_A_PARAM do not affect the
// comparisons.
juce::StringArray dyn_ids (const juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (const auto& child : tree)
        if (child.hasType (StateIds::DYN_PARAM))
            ids.add (get_type_id (child));
    return ids;
}
}

// The order is fixed for MAIN_ADSR, CFO and ADSR, and any other type goes at the end. The key
// "EXP" gives the undo name "Add ModSrc EXPRESSION", so keys and display names differ.
TEST_F (ModStripStateTest, ListedSourcesGoAfterTheLeadingListedOnesAndAreSelected)
{
    EXPECT_EQ (rig->hub->mod_strip_state, &rig->strip);
    // MAIN_ADSR is already there because the rig runs the sanitizers when it is built.
    EXPECT_EQ (types(), juce::StringArray ({ "MAIN_ADSR" })) << "the sanitizers ran on the live strip";
    EXPECT_TRUE (rig->provider.has_mod_src (get_object_id (tree().getChild (0))));

    rig->strip.add_mod_src ("CFO");
    for (int i = 0; i < 3; ++i)
    {
        const auto exp = rig->strip.add_mod_src ("EXP");
        EXPECT_EQ (tree().indexOf (exp), tree().getNumChildren() - 1) << "unlisted types are appended";
    }
    EXPECT_EQ (rig->undo.getUndoDescription(), "Add ModSrc EXPRESSION");

    // ADSR lands at index 2, ahead of the three EXP children that were added before it.
    const auto adsr = rig->strip.add_mod_src ("ADSR");
    EXPECT_EQ (types(), juce::StringArray ({ "MAIN_ADSR", "CFO", "ADSR", "EXP", "EXP", "EXP" }));
    EXPECT_EQ (tree().indexOf (adsr), 2);
    EXPECT_EQ (selected(), get_object_id (adsr));
    EXPECT_EQ (rig->undo.getUndoDescription(), "Add ModSrc ADSR");
    EXPECT_TRUE (rig->provider.has_mod_src (get_object_id (adsr))) << "the source exists when the call returns";

    rig->undo.clearUndoHistory();
    // An unknown type key returns an invalid tree and opens no transaction, so nothing can be
    // undone.
    EXPECT_FALSE (rig->strip.add_mod_src ("FOO").isValid());
    EXPECT_FALSE (rig->undo.canUndo()) << "no transaction for an unknown type";
    EXPECT_EQ (rig->strip.get_mod_srcs_of_type ("EXP").size(), 3);

    struct Case { int child; int listed_index; bool listed; };
    // For these index lookups, only children 0..2 count as sources. The EXP children at 3..5,
    // index 6 past the end and -1 all read as false and -1. child_index_of_mod_src is the reverse
    // mapping, so 3 gives -1.
    const Case cases[] = { { 0, 0, true }, { 1, 1, true }, { 2, 2, true }, { 3, -1, false }, { 5, -1, false }, { 6, -1, false }, { -1, -1, false } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (rig->strip.is_mod_src_at (c.child), c.listed) << c.child;
        EXPECT_EQ (rig->strip.mod_src_index_of_child (c.child), c.listed_index) << c.child;
    }
    EXPECT_EQ (rig->strip.child_index_of_mod_src (2), 2);
    EXPECT_EQ (rig->strip.child_index_of_mod_src (3), -1);
}

// The tree is changed directly, with no undo manager, to show that the selection follows removals.
// Removing a leaves b selected. Removing b moves the selection to the only child left. Removing
// that child gives NOSRC.
TEST_F (ModStripStateTest, TheSelectionFollowsRemovalsAndUndoDestroysTheSource)
{
    const int alive_before = test::TestModSrc::alive;
    const auto a = rig->strip.add_mod_src ("ADSR");
    const auto b = rig->strip.add_mod_src ("CFO");
    EXPECT_EQ (test::TestModSrc::alive, alive_before + 2);

    auto strip = tree();
    strip.removeChild (a, nullptr);
    EXPECT_EQ (selected(), get_object_id (b)) << "an unselected source leaves the selection alone";
    strip.removeChild (b, nullptr);
    EXPECT_EQ (selected(), get_object_id (strip.getChild (0))) << "the last remaining child";
    strip.removeChild (0, nullptr);
    EXPECT_EQ (selected(), "NOSRC");
    // The rig's removal signal has already taken b out of the provider.
    EXPECT_FALSE (rig->provider.has_mod_src (get_object_id (b)));

    rig->undo.clearUndoHistory();
    const auto c = rig->strip.add_mod_src ("KEYTRACK");
    const auto uuid = get_object_id (c);
    EXPECT_EQ (selected(), uuid);
    // Undo of the addition removes the KEYTRACK source from the provider and clears the selection.
    rig->undo.undo();
    EXPECT_FALSE (rig->provider.has_mod_src (uuid));
    EXPECT_EQ (selected(), "NOSRC");
    rig->provider.global_pre_render (32);   // the audio side lets go of the list it still walks
    // Every source of this strip went, the main envelope that was there before included.
    EXPECT_TRUE (test::pump_until ([alive_before] { return test::TestModSrc::alive.load() == alive_before - 1; }, 4000))
        << "the release pool frees the removed sources";
}

// Out-of-range moves do nothing: they record no undo step and send no signal. With three children,
// 3 is out of range.
TEST_F (ModStripStateTest, MovesInRangeAreOneUndoStepAndAnnounced)
{
    rig->strip.add_mod_src ("CFO");
    rig->strip.add_mod_src ("ADSR");
    struct Journal : Receiver
    {
        // The journal disconnects itself before its lines are destroyed.
        ~Journal() override { unlink_all(); }
        juce::StringArray lines;
    } journal;
    rig->strip._on_order_changed.add_connection (&journal, [&journal] (int from, int to) { journal.lines.add (juce::String (from) + ">" + juce::String (to)); });

    rig->undo.clearUndoHistory();
    for (auto [from, to] : { std::pair { -1, 0 }, std::pair { 0, 3 }, std::pair { 3, 0 } })
        rig->strip.move_mod_src (from, to);
    EXPECT_FALSE (rig->undo.canUndo());
    EXPECT_TRUE (journal.lines.isEmpty());

    // Moving from 2 to 1 swaps CFO and ADSR in a single step named "Reorder ModSrcs", announced as
    // "2>1". Undo restores the old order.
    rig->strip.move_mod_src (2, 1);
    EXPECT_EQ (types(), juce::StringArray ({ "MAIN_ADSR", "ADSR", "CFO" }));
    EXPECT_EQ (rig->undo.getUndoDescription(), "Reorder ModSrcs");
    EXPECT_EQ (journal.lines, juce::StringArray ({ "2>1" }));
    rig->undo.undo();
    EXPECT_EQ (types(), juce::StringArray ({ "MAIN_ADSR", "CFO", "ADSR" }));
}

// The incoming strip holds CFO, an unknown FOO, and an ADSR that has lost its "S" parameter and
// has A set to 1.5. When it goes live, MAIN_ADSR is put first, FOO is dropped and logged, S is
// appended after the other parameters, and A keeps 1.5 without being clamped.
TEST_F (ModStripStateTest, IncomingStripsAreCleanedBeforeTheyBecomeLive)
{
    juce::ValueTree incoming (StateIds::mod_strip);
    auto lfo = rig->types.create_mod_src_tree ("CFO");
    incoming.appendChild (lfo, nullptr);
    incoming.appendChild (make_tree_with_object_id ("FOO"), nullptr);
    auto adsr = rig->types.create_mod_src_tree ("ADSR");
    adsr.removeChild (adsr.getChildWithProperty (StateIds::type_id, "S"), nullptr);
    adsr.getChildWithProperty (StateIds::type_id, "A").setProperty (StateIds::value, 1.5, nullptr);
    incoming.appendChild (adsr, nullptr);

    // A tree of a different type is not this part's tree, so the rig's load skips it.
    EXPECT_FALSE (rig->strip.is_part_tree (juce::ValueTree ("MODS")));
    rig->load (incoming, juce::ValueTree (StateIds::MODS));

    EXPECT_EQ (types(), juce::StringArray ({ "MAIN_ADSR", "CFO", "ADSR" }));
    EXPECT_TRUE (test::static_errors (rig->log).contains ("Removed unknown mod source: FOO"));
    const auto live_adsr = tree().getChild (2);
    EXPECT_EQ (dyn_ids (live_adsr), juce::StringArray ({ "A", "D", "R", "ratio_a", "ratio_dr", "adsr_amt", "S" }));
    EXPECT_DOUBLE_EQ ((double) live_adsr.getChildWithProperty (StateIds::type_id, "A")[StateIds::value], 1.5);
    for (const auto& child : tree())
        EXPECT_TRUE (rig->provider.has_mod_src (get_object_id (child))) << child.getType().toString();
    // After the load, the live ADSR, which is the last child, is the selected one.
    EXPECT_EQ (selected(), get_object_id (live_adsr));
}

// Only the set of ids is made to match the template, not their order. For a duplicate, the earlier
// node goes and the later one stays, which leaves D, A, S. Other properties and non-parameter
// children are kept.
TEST (SyncDynParamsWithTemplate, TheParameterSetBecomesTheTemplates)
{
    juce::ValueTree templ ("T");
    for (const char* id : { "A", "D", "S" })
        add_dyn_param (templ, id);

    struct Case { const char* what; std::vector<juce::ValueTree> children; juce::StringArray expected; };
    const Case cases[] = {
        { "missing S gains it", { dyn ("A", 0.1), dyn ("D", 0.2) }, { "A", "D", "S" } },
        { "extra Q goes", { dyn ("A", 0.1), dyn ("Q", 0.9), dyn ("D", 0.2), dyn ("S", 0.3) }, { "A", "D", "S" } },
        { "a duplicate is reduced to one", { dyn ("A", 0.1), dyn ("D", 0.2), dyn ("A", 0.1), dyn ("S", 0.3) }, { "D", "A", "S" } },
        { "empty tree", {}, { "A", "D", "S" } },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree tree ("T");
        tree.setProperty ("other", 5, nullptr);
        for (const auto& child : c.children)
            tree.appendChild (child, nullptr);
        tree.appendChild (juce::ValueTree ("NOT_A_PARAM"), nullptr);

        sync_dyn_params_with_template (tree, templ);
        EXPECT_EQ (dyn_ids (tree), c.expected) << c.what;
        EXPECT_TRUE (tree.getChildWithName ("NOT_A_PARAM").isValid()) << c.what;
        EXPECT_EQ ((int) tree["other"], 5);
        for (const auto& child : tree)
        {
            const auto id = get_type_id (child);
            // A node counts as added when its id was not among the case's input children. Added
            // parameters carry no value and have a fresh 32-character object id, while a kept A
            // keeps its 0.1.
            const bool added = std::none_of (c.children.begin(), c.children.end(), [&id] (const auto& n) { return get_type_id (n) == id; });
            if (added && child.hasType (StateIds::DYN_PARAM))
            {
                EXPECT_FALSE (child.hasProperty (StateIds::value)) << c.what << " " << id;
                EXPECT_EQ (get_object_id (child).length(), 32);
            }
            else if (id == "A")
            {
                EXPECT_DOUBLE_EQ ((double) child[StateIds::value], 0.1) << c.what;
            }
        }
    }
}
}
