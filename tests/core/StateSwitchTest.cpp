/*
 * Tests how TheState prepares an incoming state tree and switches the sound to it. Preparing
 * covers stable object ids for modulation sources and for the modulations that name them,
 * parameter entries matched to the host parameters, and envelope values moved into parameters. The
 * switch tests check that set_plugin_state skips parameters whose values are equal, that plain
 * stored values come back exactly after a save and a load, and that one undo step covers both
 * parts and parameters. Others cover how the dirty flag ends and that a tree without parts changes
 * nothing. Helpers build property nodes and copy the live state with a replaced strip.
 */
#include "SwitchRig.h"
#include "support/TestEnvironment.h"

namespace vexa
{
namespace
{
    using StateSwitchTest = test::UserFoldersTest;

    // Makes a node of the given type with each name/value pair set as a property, without undo.
    juce::ValueTree node (const juce::Identifier& type, std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        juce::ValueTree tree (type);
        for (const auto& [name, value] : props)
            tree.setProperty (name, value, nullptr);
        return tree;
    }

    // Counts only direct children of type PARAM; nested entries are not counted.
    int count_params (const juce::ValueTree& tree)
    {
        int n = 0;
        for (const auto& child : tree)
            n += child.hasType (StateIds::PARAM) ? 1 : 0;
        return n;
    }

    // The current state with the strip part holding the given children.
    juce::ValueTree state_with_strip (test::SwitchRig& rig, std::initializer_list<juce::ValueTree> children)
    {
        // Works on a copy, so changing the strip does not touch the live hosted state.
        auto tree = rig.hosted->state.copyState();
        auto strip = tree.getChildWithName (StateIds::PARTS).getChildWithName ("STRIP");
        // The strip is emptied first, so the result holds only the given children. Copies are
        // appended because a tree can have only one parent, which leaves the caller's trees free
        // to reuse.
        strip.removeAllChildren (nullptr);
        for (const auto& c : children)
            strip.appendChild (c.createCopy(), nullptr);
        return tree;
    }
}

TEST_F (StateSwitchTest, EternalIdsAreStableAndModulationsFollowThem)
{
    test::SwitchRig rig;
    auto tree = rig.hosted->state.copyState();
    auto parts = tree.getChildWithName (StateIds::PARTS);
    auto strip = parts.getChildWithName (StateIds::mod_strip);
    // The random id should become "CFO_2": the type name joined to MOD_SRC_INDEX 2.
    strip.appendChild (node (StateIds::CFO, { { "object_id", "8f0c-random" }, { "MOD_SRC_INDEX", 2 } }), nullptr);
    strip.appendChild (node ("MAC", { { "object_id", "MAC_1" }, { "MOD_SRC_INDEX", 3 } }), nullptr);
    strip.appendChild (node (StateIds::ADSR, { { "object_id", "adsr-random" }, { "MOD_SRC_INDEX", 1 } }), nullptr);
    auto mods = parts.getChildWithName (StateIds::MODS);
    mods.appendChild (node ("MOD", { { "mod_src_uuid", "8F0C-RANDOM" } }), nullptr);  // names compare ignoring case
    mods.appendChild (node ("MOD", { { "mod_src_uuid", "adsr-random" } }), nullptr);

    // ValueTree == compares whether both refer to the same shared object, so this checks that the
    // returned tree is the one passed in.
    EXPECT_EQ (rig.state->prepare_state (tree), tree) << "changed in place";
    EXPECT_EQ (strip.getChild (0)["object_id"].toString(), "CFO_2");
    EXPECT_EQ (strip.getChild (1)["object_id"].toString(), "MAC_1") << "already stable";
    EXPECT_EQ (strip.getChild (2)["object_id"].toString(), "adsr-random") << "envelopes are not among the stable types";
    // The modulation that named the random id in upper case now names CFO_2; the one naming the
    // envelope is unchanged.
    EXPECT_EQ (mods.getChild (0)["mod_src_uuid"].toString(), "CFO_2");
    EXPECT_EQ (mods.getChild (1)["mod_src_uuid"].toString(), "adsr-random");

    juce::ValueTree no_parts ("Korv_Plugin");
    // A root without PARTS is not a valid state; the call only logs.
    rig.state->enforce_eternal_object_ids (no_parts);
    EXPECT_EQ (rig.log.count_lines_containing ("cant enforce eternal object ids as value tree is no valid state"), 1);
}

TEST_F (StateSwitchTest, ParamEntriesFollowTheHostParameters)
{
    test::SwitchRig rig;
    auto tree = rig.hosted->state.copyState();
    // Drops the sw_cut entry and adds one for a parameter the host does not have.
    tree.removeChild (tree.getChildWithProperty (StateIds::id, "sw_cut"), nullptr);
    tree.appendChild (node (StateIds::PARAM, { { "id", "gone_param" }, { "value", 1.0 } }), nullptr);

    rig.state->sync_param_entries (tree);
    EXPECT_FALSE (tree.getChildWithProperty (StateIds::id, "gone_param").isValid());
    // The restored entry sits at index 0 and holds the registry's default value.
    EXPECT_EQ (tree.getChild (0)[StateIds::id].toString(), "sw_cut");
    EXPECT_DOUBLE_EQ ((double) tree.getChild (0)[StateIds::value], (double) rig.registry->default_value_of ("sw_cut"));
    EXPECT_EQ (count_params (tree), rig.registry->get_preset_param_ids().size());
}

TEST_F (StateSwitchTest, EnvelopeValuesMoveIntoTheirParameters)
{
    test::SwitchRig rig;
    struct Case { juce::Identifier type; int index; juce::String short_name; juce::String target; };
    // The main envelope maps short name "A" to z00_main_adsr_A; a numbered envelope with index 1
    // maps it to z01_ADSR_01_A.
    const Case cases[] = { { StateIds::MAIN_ADSR, 1, "A", "z00_main_adsr_A" }, { StateIds::ADSR, 1, "A", "z01_ADSR_01_A" } };

    for (const auto& c : cases)
    {
        auto tree = rig.hosted->state.copyState();
        juce::ValueTree strip (StateIds::mod_strip), mods (StateIds::MODS);
        auto source = node (c.type, { { "MOD_SRC_INDEX", c.index } });
        // Type "A" has a target parameter and "Q" has none, so the "Q" child is ignored and
        // logged.
        source.appendChild (node (StateIds::DYN_PARAM, { { "object_id", "dyn-1" }, { "type_id", juce::var (c.short_name) }, { "value", 0.25 } }), nullptr);
        source.appendChild (node (StateIds::DYN_PARAM, { { "object_id", "dyn-2" }, { "type_id", "Q" }, { "value", 0.5 } }), nullptr);
        strip.appendChild (source, nullptr);
        mods.appendChild (node ("MOD", { { "mod_dest_uuid", "dyn-1" } }), nullptr);
        mods.appendChild (node ("MOD", { { "mod_dest_uuid", "dyn-2" } }), nullptr);
        tree.appendChild (strip, nullptr);
        tree.appendChild (mods, nullptr);

        TheState::convert_adsr_params (tree);
        SCOPED_TRACE (c.target);
        EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty (StateIds::id, c.target)[StateIds::value], 0.25);
        EXPECT_EQ (mods.getChild (0)["mod_dest_uuid"].toString(), c.target);
        EXPECT_EQ (mods.getChild (1)["mod_dest_uuid"].toString(), "dyn-2") << "no target: the modulation stays";
        EXPECT_EQ (rig.log.count_lines_containing ("Switched modulation dest_uid dyn-1 to " + c.target), 1);
        // The source keeps both DYN_PARAM children; only the value and the modulation target move.
        EXPECT_EQ (source.getNumChildren(), 2);
    }
    // One "Ignored DYN PARAM" line per case, from the "Q" child, makes two in all.
    EXPECT_EQ (rig.log.count_lines_containing ("Ignored DYN PARAM "), 2);
}

TEST_F (StateSwitchTest, SwitchingToTheSameStateChangesNoParameter)
{
    test::SwitchRig rig;
    rig.param ("sw_level").setValueNotifyingHost (0.7f);
    const auto total = count_params (rig.hosted->state.copyState());

    int changes = 0;
    // Counts each value change on any host parameter and ignores gestures.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        int& count;
    } counter (changes);
    for (auto* p : rig.hosted->processor.getParameters())
        p->addListener (&counter);

    rig.state->set_plugin_state (rig.hosted->state.copyState(), "switch sound", { "sw_level" }, false);
    EXPECT_EQ (changes, 0);
    // total minus one entries are reported as equal, and no listener was called at all.
    EXPECT_EQ (rig.log.count_lines_containing ("Ignored " + juce::String (total - 1) + " many parameters because of equal value."), 1);

    // The listeners are removed before the counter on the stack goes out of scope.
    for (auto* p : rig.hosted->processor.getParameters())
        p->removeListener (&counter);
    test::pump_message_loop (600);
}

// Stored values are plain and the parameters hold normalised ones: a state saved after a load
// must hold exactly the values it was loaded from, and two loads of one state must give the
// sound the same normalised values, or renders through saved states drift apart.
TEST_F (StateSwitchTest, ASavedStateLoadsBackToTheSameValues)
{
    test::SwitchRig rig;
    // Reads a parameter's plain stored value from a copy of the live state, or -1 if no entry has
    // that id.
    const auto stored = [&rig] (const juce::String& id)
    {
        for (const auto& child : rig.hosted->state.copyState())
            if (child.hasType (StateIds::PARAM) && child[StateIds::id].toString() == id)
                return (float) (double) child[StateIds::value];
        return -1.0f;
    };

    int drifted = 0;
    for (const auto* id : { "sw_level", "sw_cut", "sw_drive" })
    {
        juce::AudioProcessorParameter& param = rig.param (id);
        // k from 0 to 192 steps through the normalised range in 193 points, 1/192 apart.
        for (int k = 0; k <= 192; ++k)
        {
            param.setValueNotifyingHost ((float) k / 192.0f);
            const auto saved = rig.hosted->state.copyState();
            const auto value = stored (id);

            // Two loads of the same saved state, whose normalised results must match.
            float loaded01[2] {};
            for (auto& normalised : loaded01)
            {
                // From far away, so the load cannot take the value as unchanged.
                param.setValueNotifyingHost (param.getValue() < 0.5f ? 1.0f : 0.0f);
                rig.state->set_plugin_state (saved.createCopy(), "switch sound", {}, false);
                normalised = param.getValue();
                // Only the first five drifts are reported, so one bad parameter cannot flood the
                // output, while drifted still counts all of them.
                if (stored (id) != value && ++drifted <= 5)
                    ADD_FAILURE() << id << " saved as " << juce::String (value, 9) << " loads as " << juce::String (stored (id), 9);
            }
            EXPECT_EQ (loaded01[0], loaded01[1]) << id;
        }
    }
    EXPECT_EQ (drifted, 0);
    // Every switch leaves two settle timers behind.
    test::pump_message_loop (2000);
}

TEST_F (StateSwitchTest, OneTransactionReplacesPartsAndParameters)
{
    test::SwitchRig rig;
    rig.strip.tree.appendChild (juce::ValueTree ("OLD"), nullptr);
    // Live values that the switch must replace (level) or keep because the part refuses them
    // (locked).
    rig.strip.tree.setProperty (test::level_key, 5, nullptr);
    rig.strip.tree.setProperty (test::locked_key, "live", nullptr);
    rig.param ("sw_level").setValueNotifyingHost (0.5f);
    rig.undo.clearUndoHistory();

    auto incoming = state_with_strip (rig, { juce::ValueTree ("NEW_A"), juce::ValueTree ("NEW_B") });
    auto strip = incoming.getChildWithName (StateIds::PARTS).getChildWithName ("STRIP");
    strip.removeProperty (test::level_key, nullptr);  // back to the part's initial value
    strip.setProperty (test::locked_key, "incoming", nullptr);
    incoming.getChildWithName (StateIds::PARTS).setProperty (StateIds::PATCH_NAME, "Fresh", nullptr);
    incoming.getChildWithProperty (StateIds::id, "sw_level").setProperty (StateIds::value, 99.0, nullptr);  // snapped to 10
    incoming.getChildWithProperty (StateIds::id, "sw_cut").setProperty (StateIds::value, 15000.0, nullptr);
    // The strip part will refuse the locked property, so it stays "live" and the refusal is
    // logged.
    rig.strip.refuse_locked = true;

    rig.state->set_plugin_state (incoming, "switch sound", {}, false);

    EXPECT_FALSE (rig.state->is_setting_state());
    ASSERT_EQ (rig.strip.tree.getNumChildren(), 2);
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("NEW_A"));
    // level_key was removed from the incoming strip, so it returns to 0 rather than staying 5.
    EXPECT_EQ ((int) rig.strip.tree[test::level_key], 0);
    EXPECT_EQ (rig.strip.tree[test::locked_key].toString(), "live");
    EXPECT_EQ (rig.log.count_lines_containing ("property not updated: locked"), 1);
    EXPECT_EQ (rig.state->get_patch_name(), "Fresh");
    EXPECT_FLOAT_EQ (rig.param ("sw_level").get(), 10.0f);
    const auto& cut_range = rig.param ("sw_cut").getNormalisableRange();
    // Compared in normalised space against the legal value snapped from 15000, with a tolerance of
    // 1e-6.
    EXPECT_NEAR (rig.param ("sw_cut").convertTo0to1 (rig.param ("sw_cut").get()), cut_range.convertTo0to1 (cut_range.snapToLegalValue (15000.0f)), 1.0e-6f);
    EXPECT_DOUBLE_EQ ((double) rig.hosted->state.state.getChildWithProperty (StateIds::id, "sw_level")[StateIds::value], 10.0)
        << "flushed into the live entries";

    EXPECT_TRUE (test::pump_until ([&] { return rig.state->is_dirty(); }, 2000)) << "a refused property ends dirty";

    EXPECT_EQ (rig.undo.getUndoDescription(), "switch sound");
    // One undo step restores the old strip children and level_key 5 together.
    rig.undo.undo();
    ASSERT_EQ (rig.strip.tree.getNumChildren(), 1);
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("OLD"));
    EXPECT_EQ ((int) rig.strip.tree[test::level_key], 5);

    // The settle timers own heap blocks until they fire; let them run out on a busy machine too.
    EXPECT_TRUE (test::pump_until ([&] { return rig.log.count_lines_containing ("dirty flag counter after delay reached 0") > 0; }, 10000));
    test::pump_message_loop (600);
}

TEST_F (StateSwitchTest, ACleanSwitchEndsClean)
{
    test::SwitchRig rig;
    // Starts dirty; a switch passed false must still end clean.
    rig.state->set_dirty (true);
    rig.state->set_plugin_state (state_with_strip (rig, { juce::ValueTree ("NEW") }), "switch sound", {}, false);
    EXPECT_TRUE (test::pump_until ([&] { return ! rig.state->is_dirty(); }, 1000));
    // Waits for the last settle timer, so none is pending when the test ends.
    EXPECT_TRUE (test::pump_until ([&] { return rig.log.count_lines_containing ("dirty flag counter after delay reached 0") > 0; }, 5000));
    EXPECT_FALSE (rig.state->is_dirty());
}

// A refused switch changes nothing a user could see or undo: unsaved edits stay marked unsaved,
// a saved sound does not turn unsaved, and no undo step appears for a load that never happened.
TEST_F (StateSwitchTest, ATreeWithoutPartsLeavesTheSoundWhole)
{
    struct Case { bool dirty_before; bool dirty_switch; };
    // All four combinations of the dirty flag before the switch and the last argument of
    // set_plugin_state.
    const Case cases[] = { { true, false }, { false, true }, { false, false }, { true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("dirty before ") + (c.dirty_before ? "yes" : "no") + ", switch " + (c.dirty_switch ? "dirty" : "clean"));
        test::SwitchRig rig;
        rig.strip.tree.appendChild (juce::ValueTree ("KEEP"), nullptr);
        rig.state->set_dirty (c.dirty_before);
        rig.undo.clearUndoHistory();
        // The root has a parameter entry but no PARTS, so the switch refuses it and 9.0 never
        // reaches sw_level.
        juce::ValueTree bad ("Korv_Plugin");
        bad.appendChild (node (StateIds::PARAM, { { "id", "sw_level" }, { "value", 9.0 } }), nullptr);
        const auto level = rig.param ("sw_level").get();
        // Counted before the call, so each case has to add exactly one of each line.
        const auto errors = rig.log.count_lines_containing ("can't set new plugin state - format error");
        const auto ends = rig.log.count_lines_containing ("TheState::set_plugin_state ended.");

        rig.state->set_plugin_state (bad, "switch sound", {}, c.dirty_switch);

        EXPECT_EQ (rig.log.count_lines_containing ("can't set new plugin state - format error"), errors + 1);
        EXPECT_TRUE (rig.shown.contains ("E Can't load - invalid format!"));
        EXPECT_EQ (rig.strip.tree.getNumChildren(), 1);
        EXPECT_EQ (rig.param ("sw_level").get(), level);
        // The dirty flag keeps its earlier value, whatever the last argument says.
        EXPECT_EQ (rig.state->is_dirty(), c.dirty_before);
        EXPECT_FALSE (rig.undo.canUndo());
        EXPECT_FALSE (rig.state->is_setting_state());
        // The ended line is logged on the refusal path as well.
        EXPECT_EQ (rig.log.count_lines_containing ("TheState::set_plugin_state ended."), ends + 1);
    }
}

TEST_F (StateSwitchTest, AnotherThreadPostsTheSwitchAndReturnsAfterASecond)
{
    test::SwitchRig rig;
    rig.state->set_dirty (true);
    auto incoming = state_with_strip (rig, { juce::ValueTree ("POSTED") });
    incoming.getChildWithProperty (StateIds::id, "sw_level").setProperty (StateIds::value, 8.0, nullptr);

    std::atomic<juce::uint32> took { 0 };
    std::atomic<bool> returned { false };
    // From another thread the call posts the switch to the message thread and returns after about
    // a second, checked as 1000 to 1500 ms.
    juce::Thread::launch ([&]
    {
        const auto start = juce::Time::getMillisecondCounter();
        // sw_level is named in the list, yet the posted switch still sets it to 8.
        rig.state->set_plugin_state (incoming, "switch sound", { "sw_level" }, true);
        took = juce::Time::getMillisecondCounter() - start;
        returned = true;
    });

    // The message loop must keep running while waiting, so the posted switch can be carried out.
    ASSERT_TRUE (test::pump_until ([&] { return returned.load(); }, 3000));
    EXPECT_GE (took.load(), 1000u);
    EXPECT_LE (took.load(), 1500u);
    ASSERT_TRUE (test::pump_until ([&] { return rig.strip.tree.getNumChildren() == 1; }, 1000));
    EXPECT_FLOAT_EQ (rig.param ("sw_level").get(), 8.0f) << "the posted switch keeps nothing";
    EXPECT_TRUE (test::pump_until ([&] { return ! rig.state->is_dirty(); }, 1000)) << "and ends clean";
    test::pump_message_loop (600);
}
}

namespace vexa
{
TEST_F (StateSwitchTest, TheRegistryFollowsTheParametersThatASwitchBringsAndTakes)
{
    test::SwitchRig rig;
    // A strip block with one DYN_PARAM, which the registry takes on as a parameter under its
    // object_id.
    juce::ValueTree block ("BLOCK");
    juce::ValueTree dyn (StateIds::DYN_PARAM);
    dyn.setProperty (StateIds::object_id, "dyn-amt-1", nullptr);
    dyn.setProperty (StateIds::type_id, "amt", nullptr);
    dyn.setProperty (StateIds::value, 0.5, nullptr);
    block.appendChild (dyn, nullptr);

    rig.state->set_plugin_state (state_with_strip (rig, { block }), "switch sound", {}, false);
    EXPECT_TRUE (rig.registry->has_param ("dyn-amt-1"));

    // Switching to an empty strip removes the block, and the registry drops the parameter with it.
    rig.state->set_plugin_state (state_with_strip (rig, {}), "switch sound", {}, false);
    EXPECT_FALSE (rig.registry->has_param ("dyn-amt-1"));

    // Undoing the second switch restores the block, and the registry follows.
    rig.undo.undo();
    EXPECT_TRUE (rig.registry->has_param ("dyn-amt-1")) << "one undo brings the block and its parameter back";
    test::pump_message_loop (600);
}
}
