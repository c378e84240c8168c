#include "StateTestRig.h"
#include "ids/StateIds.h"

#include <regex>

namespace vexa
{
namespace
{
    const juce::Identifier level { "level" };

    // Writes every hook it receives into a journal shared by all recorders of a test.
    struct Recorder : TheState::Listener
    {
        // The type passed to the Listener base selects whose changes this recorder is offered.
        Recorder (juce::Identifier type, juce::String name, juce::StringArray& journal)
            : TheState::Listener (std::move (type)), tag (std::move (name)), out (journal)
        {
        }

        // Journal lines read "<tag> added <type>", "<tag> removed <type> <index>", "<tag> moved
        // <a>><b>" and "<tag> prop <id>".
        void child_added (juce::ValueTree&, juce::ValueTree& child) override { out.add (tag + " added " + child.getType()); }
        void child_removed (juce::ValueTree&, juce::ValueTree& child, int index) override
        {
            out.add (tag + " removed " + child.getType() + " " + juce::String (index));
        }
        void child_order_changed (juce::ValueTree&, int a, int b) override { out.add (tag + " moved " + juce::String (a) + ">" + juce::String (b)); }
        void property_changed (juce::ValueTree&, juce::Identifier const& p) override { out.add (tag + " prop " + p); }

        juce::String tag;
        juce::StringArray& out;
    };

    struct RecordingPart : TheState::Part
    {
        RecordingPart (juce::Identifier type, juce::String name, juce::StringArray& journal)
            : TheState::Part (type), tree (make_tree_with_object_id (type)), tag (std::move (name)), out (journal)
        {
            // level is set before registration, so the default state holds it; a root property
            // added later has no default.
            tree.setProperty (level, 0, nullptr);
        }

        juce::ValueTree get_tree() override { return tree; }
        bool is_part_tree (juce::ValueTree t) override { return t.hasType (_part_type); }

        void child_added (juce::ValueTree&, juce::ValueTree& child) override { out.add (tag + " added " + child.getType()); }
        void child_removed (juce::ValueTree&, juce::ValueTree& child, int index) override
        {
            out.add (tag + " removed " + child.getType() + " " + juce::String (index));
        }
        void child_order_changed (juce::ValueTree&, int a, int b) override { out.add (tag + " moved " + juce::String (a) + ">" + juce::String (b)); }
        void property_changed (juce::ValueTree&, juce::Identifier const& p) override { out.add (tag + " prop " + p); }

        juce::ValueTree tree;
        juce::String tag;
        juce::StringArray& out;
    };

    struct StateFollower : Receiver
    {
        explicit StateFollower (TheState& state)
        {
            // Each emitted value is recorded as text, so a test can compare the whole sequence.
            state._on_unsaved_state_change.add_connection (this, [this] (bool v) { unsaved.add (v ? "true" : "false"); });
            state._on_patch_name_change.add_connection (this, [this] { ++patch_name_changes; });
            state._on_patch_filename_change.add_connection (this, [this] { ++patch_filename_changes; });
            state._on_child_added.add_connection (this, [this] (juce::ValueTree c) { added.add (c.getType().toString()); });
            state._on_child_removed.add_connection (this, [this] (juce::ValueTree c) { removed.add (c.getType().toString()); });
        }
        ~StateFollower() override { unlink_all(); }

        juce::StringArray unsaved, added, removed;
        int patch_name_changes = 0;
        int patch_filename_changes = 0;
    };

    // An instance set up the way the audio model does: the registry first, then the parts, then
    // a cleared history.
    struct Registered
    {
        Registered()
        {
            rig.state->add_listener (&registry);
            rig.state->add_part (&strip);
            rig.state->add_part (&meta);
            rig.undo.clearUndoHistory();
        }

        // One user edit of the strip part in a transaction of its own.
        void edit()
        {
            rig.undo.begin_transaction ("Edit");
            // Writing through the undo manager makes the change an undoable step; each call raises
            // level by one.
            strip.tree.setProperty (level, (int) strip.tree[level] + 1, &rig.undo);
            rig.undo.end_transaction();
        }

        void undo()
        {
            // The undo is bracketed as an undo/redo transaction, so the state does not take the
            // tree changes it causes as user edits.
            rig.state->begin_undo_redo_transaction();
            rig.undo.undo();
            rig.state->end_undo_redo_transaction();
        }

        // journal is declared before the members that hold a reference to it.
        juce::StringArray journal;
        test::StateRig rig;
        test::RegistryStandIn registry { journal };
        RecordingPart strip { "STRIP", "strip", journal };
        RecordingPart meta { "META", "meta", journal };
        TheState& state = *rig.state;
        // The live PARTS tree, taken once the rig has built the state.
        juce::ValueTree parts = state.get_parts_tree();
    };

    using TheStateTest = test::UserFoldersTest;
}

TEST_F (TheStateTest, RegistrationMarksNothingAndKeepsADefaultOfEveryPartInOrder)
{
    Registered r;
    StateFollower follower (r.state);
    const auto& defaults = r.state.get_default_state();

    EXPECT_FALSE (r.state.is_dirty());
    // The dirty property is present in PARTS, yet registering parts leaves the flag clear.
    EXPECT_TRUE (r.parts.hasProperty (StateIds::dirty));
    EXPECT_TRUE (r.journal.isEmpty());
    // PARTS sits directly under the processor parameters' root, whose type is "Korv_Plugin".
    EXPECT_EQ (r.parts.getParent(), r.rig.processor.parameters.state);
    EXPECT_TRUE (r.rig.processor.parameters.state.hasType ("Korv_Plugin"));

    ASSERT_EQ (r.parts.getNumChildren(), 2);
    ASSERT_EQ (defaults.getNumChildren(), 2);
    // The defaults hold an equivalent, detached copy of each part, in the order the parts were
    // registered.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (defaults.getChild (i).isEquivalentTo (r.parts.getChild (i))) << i;
    EXPECT_FALSE (defaults.getChild (0) == r.parts.getChild (0)) << "a copy, not the live tree";
    EXPECT_FALSE (defaults.getParent().isValid());

    EXPECT_EQ (r.state.get_part ("META"), &r.meta);
    EXPECT_EQ (r.state.get_part ("NONE"), nullptr);

    // Registering a part later emits nothing either.
    juce::StringArray other_journal;
    RecordingPart late { "LATE", "late", other_journal };
    r.state.add_part (&late);
    EXPECT_TRUE (follower.added.isEmpty());
    EXPECT_TRUE (follower.unsaved.isEmpty());
    EXPECT_FALSE (r.state.is_dirty());

    // Each instance gets its own PARTS object id of 32 lowercase hex digits; an invalid tree gives
    // "".
    test::StateRig second;
    const std::regex hex32 ("^[0-9a-f]{32}$");
    EXPECT_TRUE (std::regex_match (get_object_id (r.parts).toStdString(), hex32)) << get_object_id (r.parts);
    EXPECT_NE (get_object_id (r.parts), get_object_id (second.state->get_parts_tree()));
    EXPECT_EQ (get_object_id (juce::ValueTree()), "");
}

TEST_F (TheStateTest, TreeChangesReachTheListenersThatFollowThemInRegistrationOrder)
{
    Registered r;
    StateFollower follower (r.state);
    Recorder twice { "STRIP", "twice", r.journal };
    r.state.add_listener (&twice);
    // Adding the same listener twice delivers every event to it twice.
    r.state.add_listener (&twice);

    int structure_changes = 0;
    // Counting 1 for a plain call and 100 for a switch lets one sum show both kinds; for example,
    // 1 means one plain structure change.
    r.state.on_structure_change = [&] (bool switched) { structure_changes += switched ? 100 : 1; };

    juce::ValueTree block ("BLOCK");
    juce::ValueTree other ("OTHER");
    juce::ValueTree stray ("STRAY");
    auto param = r.rig.processor.parameters.state.getChildWithProperty (StateIds::id, "master_gain");
    ASSERT_TRUE (param.isValid());

    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* journal;
        const char* added;    // _on_child_added
        const char* removed;  // _on_child_removed
        int structure_changes;
        bool marks;
    };
    const Case cases[] = {
        { "part root property", [&] { r.strip.tree.setProperty (level, 5, nullptr); },
          "strip prop level|twice prop level|twice prop level", "", "", 0, true },
        { "other part's root", [&] { r.meta.tree.setProperty (level, 5, nullptr); }, "meta prop level", "", "", 0, true },
        { "child into a part", [&] { r.strip.tree.appendChild (block, nullptr); },
          "reg added BLOCK|strip added BLOCK|twice added BLOCK|twice added BLOCK", "BLOCK", "", 1, true },
        { "property below a part root", [&] { block.setProperty (level, 1, nullptr); }, "", "", "", 0, true },
        { "child order", [&] { r.strip.tree.appendChild (other, nullptr); r.journal.clear(); r.state.set_dirty (false); r.strip.tree.moveChild (0, 1, nullptr); },
          "strip moved 0>1|twice moved 0>1|twice moved 0>1", "OTHER", "", 1, true },
        { "child out of a part", [&] { r.strip.tree.removeChild (block, nullptr); },
          "reg removed BLOCK 1|strip removed BLOCK 1|twice removed BLOCK 1|twice removed BLOCK 1", "", "BLOCK", 1, true },
        { "stray child directly under PARTS", [&] { r.parts.appendChild (stray, nullptr); }, "", "", "", 0, false },
        { "stray child removed from PARTS", [&] { r.parts.removeChild (stray, nullptr); }, "reg removed STRAY 2", "", "STRAY", 1, true },
        { "host parameter in the root", [&] { param.setProperty (StateIds::value, -12.0f, nullptr); }, "", "", "", 0, true },
    };

    // The cases share block, other and stray and depend on each other's leftovers, so their order
    // matters; only the flag, journal and counters are reset.
    for (auto& c : cases)
    {
        r.state.set_dirty (false);
        r.journal.clear();
        follower.added.clear();
        follower.removed.clear();
        structure_changes = 0;

        c.change();

        EXPECT_EQ (r.journal.joinIntoString ("|"), c.journal) << c.what;
        EXPECT_EQ (follower.added.joinIntoString ("|"), c.added) << c.what;
        EXPECT_EQ (follower.removed.joinIntoString ("|"), c.removed) << c.what;
        EXPECT_EQ (structure_changes, c.structure_changes) << c.what;
        EXPECT_EQ (r.state.is_dirty(), c.marks) << c.what;
    }

    {
        Recorder brief { {}, "brief", r.journal };
        r.state.add_listener (&brief);
        r.state.add_listener (&brief);
        // The registry, strip, meta and twice twice make 5, and brief twice brings the count to 7.
        EXPECT_EQ (r.state.get_listeners().size(), 7);
    }
    EXPECT_EQ (r.state.get_listeners().size(), 5) << "a destroyed listener is gone, every time it was added";

    r.journal.clear();
    // Once brief is gone, delivery is back to the part and its two twice entries.
    r.strip.tree.setProperty (level, 9, nullptr);
    EXPECT_EQ (r.journal.joinIntoString ("|"), "strip prop level|twice prop level|twice prop level");
}

TEST_F (TheStateTest, APartRootPropertyWithoutADefaultIsReportedAndStillDelivered)
{
    Registered r;
    // The error text expected in the log ends with 52 "#" characters.
    const auto hashes = juce::String::repeatedString ("#", 52);

    r.strip.tree.setProperty (level, 3, nullptr);
    EXPECT_FALSE (r.rig.log.texts().joinIntoString ("\n").contains ("ERROR - "));

    r.strip.tree.setProperty ("added_later", 1, nullptr);

    // The property without a default is still delivered and marks the state, and the log gets an
    // ERROR line for it.
    EXPECT_EQ (r.journal.joinIntoString ("|"), "strip prop level|strip prop added_later");
    EXPECT_TRUE (r.rig.log.texts().contains (
        "ERROR - TheState::valueTreePropertyChanged called with property that has no default value. " + hashes));
    EXPECT_TRUE (r.state.is_dirty());
}

TEST_F (TheStateTest, PatchNameIsStoredLegallyInItsOwnUndoStep)
{
    struct Case
    {
        const char* before;  // nullptr: PATCH_NAME absent
        const char* name;
        bool as_transaction;
        const char* returned;
        const char* undo_step;  // "" when no step is made
        int signals;
    };
    // Illegal characters are dropped, so "My: Preset?" becomes "My Preset". An empty or
    // all-illegal name becomes "PRESET", which equals the default name when none was set, so no
    // step is made. A change of case is a change. Setting "" over "Bass" makes a step to "PRESET".
    // Passing false joins "Outer".
    const Case cases[] = {
        { nullptr, "My: Preset?", true, "My Preset", "Change patchname", 1 },
        { nullptr, "", true, "PRESET", "", 0 },
        { nullptr, "///", true, "PRESET", "", 0 },
        { "Bass", "Bass", true, "Bass", "", 0 },
        { "Bass", "bass", true, "bass", "Change patchname", 1 },
        { "Bass", "", true, "PRESET", "Change patchname", 1 },
        { "Bass", "Lead", false, "Lead", "Outer", 1 },
    };

    for (auto& c : cases)
    {
        Registered r;
        // The name is seeded before the history is cleared, so seeding it makes no step.
        if (c.before != nullptr)
            r.parts.setProperty (StateIds::PATCH_NAME, c.before, nullptr);
        r.rig.undo.clearUndoHistory();
        r.rig.undo.begin_transaction ("Outer");
        const int log_lines = r.rig.log.texts().size();
        StateFollower follower (r.state);

        EXPECT_EQ (r.state.set_patch_name (c.name, c.as_transaction), c.returned) << c.name;

        EXPECT_EQ (r.state.get_patch_name(), c.returned) << c.name;
        EXPECT_EQ (follower.patch_name_changes, c.signals) << c.name;
        EXPECT_EQ (r.rig.undo.getUndoDescription(), c.undo_step) << c.name;
        // Where no step is expected, an unchanged number of log lines shows the setter never
        // reached the undo manager.
        if (*c.undo_step == 0)
        {
            EXPECT_EQ (r.rig.log.texts().size(), log_lines) << c.name << ": no transaction was begun";
        }
    }
}

TEST_F (TheStateTest, UndoingThePatchNameRestoresNameAndUnsavedFlagTogether)
{
    Registered r;
    StateFollower follower (r.state);

    r.state.set_patch_name ("Warm Pad", true);
    EXPECT_TRUE (r.state.is_dirty());

    r.undo();

    EXPECT_EQ (r.state.get_patch_name(), "PRESET");
    EXPECT_FALSE (r.state.is_dirty());
    // Setting the name emits true and the undo emits false; the name signal fires once for each.
    EXPECT_EQ (follower.unsaved.joinIntoString ("|"), "true|false");
    EXPECT_EQ (follower.patch_name_changes, 2);

    // Lets the undo/redo delay run out, so that no delayed step outlives the test.
    EXPECT_TRUE (test::pump_until ([&] { return r.rig.log.texts().contains ("The State: is no longer in undo/redo mode"); }, 2000));
}
}

namespace vexa
{
// Each scenario runs on a fresh instance; each step acts, runs the message loop for a while,
// and checks the flag and every _on_unsaved_state_change value emitted since the start.
TEST_F (TheStateTest, UnsavedFlagFollowsEditsUndoAndStateSwitchEnds)
{
    // switch_end calls end_transaction (0, false) as the end of a state switch; force_unsaved sets
    // the flag directly.
    enum Action { edit, undo, switch_end, force_unsaved, none };
    struct Step { Action action; int pump_ms; bool dirty; const char* emitted; };
    struct Scenario { const char* what; std::vector<Step> steps; };

    // Two switch ends 200 ms apart: the second end comes at 200 ms and the pumps reach 550, only
    // 350 ms after it, so the edit there does not mark. After 250 ms more, 600 ms after the second
    // end, the next edit marks. After an undo, an edit 300 ms later still does not mark, but one
    // after 600 ms does.
    const Scenario scenarios[] = {
        { "the first edit after a switch has settled marks once",
          { { switch_end, 600, false, "" }, { edit, 0, true, "true" }, { edit, 0, true, "true" } } },
        { "undoing that edit unmarks, and the undo's own changes do not mark again",
          { { switch_end, 600, false, "" }, { edit, 0, true, "true" }, { undo, 0, false, "true|false" },
            { edit, 300, false, "true|false" }, { none, 300, false, "true|false" }, { edit, 0, true, "true|false|true" } } },
        { "a switch end unmarks on the next loop turn and again after 500 ms; edits between do not mark",
          { { edit, 0, true, "true" }, { switch_end, 30, false, "true|false" }, { edit, 0, false, "true|false" },
            { force_unsaved, 600, false, "true|false|true|false" }, { edit, 0, true, "true|false|true|false|true" } } },
        { "two switch ends 200 ms apart keep marking off until 500 ms after the second",
          { { switch_end, 200, false, "" }, { switch_end, 350, false, "" }, { edit, 250, false, "" }, { edit, 0, true, "true" } } },
    };

    for (auto& scenario : scenarios)
    {
        Registered r;
        StateFollower follower (r.state);

        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            const auto& step = scenario.steps[i];
            switch (step.action)
            {
                case edit: r.edit(); break;
                case undo: r.undo(); break;
                case switch_end: r.state.end_transaction (0, false); break;
                case force_unsaved: r.state.set_dirty (true); break;
                case none: break;
            }
            // A pump of 0 checks the flag straight after the action, with no loop turn in between.
            if (step.pump_ms > 0)
                test::pump_message_loop (step.pump_ms);

            EXPECT_EQ (r.state.is_dirty(), step.dirty) << scenario.what << ", step " << i;
            EXPECT_EQ (follower.unsaved.joinIntoString ("|"), step.emitted) << scenario.what << ", step " << i;
        }
    }
}

TEST_F (TheStateTest, AQuickSeriesOfUndosEndsTheUndoRedoModeOnce)
{
    Registered r;
    for (int i = 0; i < 3; ++i)
        r.edit();

    for (int i = 0; i < 3; ++i)
        r.undo();

    EXPECT_EQ ((int) r.strip.tree[level], 0);
    // Each quick undo raises the delay count, so three undos log the counts 1, 2 and 3.
    EXPECT_EQ (r.rig.log.after ("initiate undo/redo delay with count="), juce::StringArray ({ "1", "2", "3" }));

    ASSERT_TRUE (test::pump_until ([&] { return r.rig.log.texts().contains ("The State: is no longer in undo/redo mode"); }, 2000));

    const auto texts = r.rig.log.texts();
    const int last_undo = texts.indexOf ("initiate undo/redo delay with count=3");
    const int first = texts.indexOf ("The State: redo/undo-delay finished with count=2");
    const int second = texts.indexOf ("The State: redo/undo-delay finished with count=1");
    const int end = texts.indexOf ("The State: is no longer in undo/redo mode");
    // The delays finish in turn with counts 2 and 1, and only after the last one does the mode
    // end, once.
    EXPECT_TRUE (last_undo < first && first < second && second < end) << texts.joinIntoString ("\n");

    r.edit();
    // Once undo/redo mode is over, an edit marks again.
    EXPECT_TRUE (r.state.is_dirty());
}

TEST_F (TheStateTest, DelayedStepsOfADestroyedStateDoNothing)
{
    test::StateRig rig;
    // Starts the delayed steps, destroys the state before they can run, and then runs the loop
    // past their delays.
    rig.state->end_transaction (0, true);
    rig.state->end_undo_redo_transaction();
    rig.state.reset();

    test::pump_message_loop (600);

    const auto texts = rig.log.texts().joinIntoString ("\n");
    EXPECT_FALSE (texts.contains ("_any_property_not_updated 2")) << texts;
    EXPECT_FALSE (texts.contains ("dirty flag counter")) << texts;
    EXPECT_FALSE (texts.contains ("undo/redo mode")) << texts;
}

TEST_F (TheStateTest, AHostParameterChangeReachesTheTreeAndMarksTheSound)
{
    Registered r;
    // A parameter the test processor provides; after a host-side change the test waits up to 2000
    // ms of message loop for the state to become dirty.
    auto* cutoff = r.rig.processor.parameters.getParameter ("fil_cutoff");
    ASSERT_NE (cutoff, nullptr);

    cutoff->setValueNotifyingHost (0.75f);

    EXPECT_TRUE (test::pump_until ([&] { return r.state.is_dirty(); }, 2000));
}
}
