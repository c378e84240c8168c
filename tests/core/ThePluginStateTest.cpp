/*
 * Tests the plugin-state part that holds the author name, preset notes, tags, macro names and two
 * NMF set values. It covers the defaults, the static readers on foreign or invalid trees, whether
 * each setter makes a named undo step, joins the caller's transaction or makes none, and which
 * change signal each setter emits. Registered builds a StateRig and registers the part with a
 * cleared history. MetaFollower keeps the emitted signals as short names in order.
 */
#include "StateTestRig.h"
#include "core/ThePluginState.h"
#include "ids/KorvSpecificState.h"
#include "ids/PresetInfoIds.h"
#include "sources/NMFSet.h"
#include "sources/NMFSet.h"

namespace vexa
{
namespace
{
    // Every change signal of the part, as a journal of short names.
    struct MetaFollower : Receiver
    {
        explicit MetaFollower (ThePluginState& p)
        {
            // Each signal appends its short name; the connections belong to this receiver, and the
            // destructor unlinks them.
            p._on_author_name_change.add_connection (this, [this] { signals.add ("author"); });
            p._on_nmf_set_1_change.add_connection (this, [this] { signals.add ("nmf1"); });
            p._on_nmf_set_2_change.add_connection (this, [this] { signals.add ("nmf2"); });
            p._on_preset_notes_change.add_connection (this, [this] { signals.add ("notes"); });
            p._on_tags_change.add_connection (this, [this] { signals.add ("tags"); });
            p._on_macro_names_change.add_connection (this, [this] { signals.add ("macros"); });
        }
        ~MetaFollower() override { unlink_all(); }

        juce::StringArray signals;
    };

    struct Registered
    {
        Registered()
        {
            // The part is added before the history is cleared, so registering it leaves no undo
            // step.
            rig.state->add_part (&meta);
            rig.undo.clearUndoHistory();
        }

        test::StateRig rig;
        // meta is declared after rig, so it is destroyed before the undo manager it was given.
        ThePluginState meta { &rig.undo, NMFSet::empty_as_var() };
    };

    using ThePluginStateTest = test::UserFoldersTest;
}

TEST_F (ThePluginStateTest, ANewPartReadsItsDefaultsAndEveryPropertyHasOne)
{
    Registered r;
    auto& meta = r.meta;

    EXPECT_EQ (meta.get_author_name(), "UNKNOWN HEROINE");
    EXPECT_EQ (meta.get_preset_notes(), "");
    EXPECT_TRUE (meta.get_tags().isEmpty());
    EXPECT_TRUE (meta.get_tree()[TAG_LIST].isArray());
    EXPECT_EQ (meta.get_macro_names(), juce::StringArray ({ "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" }));
    // The part tree carries an object id 32 characters long.
    EXPECT_EQ (get_object_id (meta.get_tree()).length(), 32);
    EXPECT_EQ (r.rig.state->get_part (KORV_SPECIFIC_STATE), &meta);

    EXPECT_TRUE (meta.is_part_tree (juce::ValueTree (KORV_SPECIFIC_STATE)));
    EXPECT_FALSE (meta.is_part_tree (juce::ValueTree ("PARTS")));

    // A tree from elsewhere without the properties, and no tree at all, read as the defaults.
    for (const auto& other : { juce::ValueTree (KORV_SPECIFIC_STATE), juce::ValueTree() })
    {
        EXPECT_EQ (ThePluginState::get_author_name (other), "UNKNOWN HEROINE");
        EXPECT_EQ (ThePluginState::get_preset_notes (other), "");
        EXPECT_TRUE (ThePluginState::get_tags (other).isEmpty());
        EXPECT_TRUE (ThePluginState::get_macro_names (other).isEmpty());
    }

    // After one write of each kind the log holds no ERROR line, which shows that every property
    // written has a default.
    meta.set_author_name ("Ann", true);
    meta.set_preset_notes ("n");
    meta.add_tag ("t");
    meta.set_macro_name (0, "m");
    meta.set_nmf_set_var (1, juce::var (1));
    EXPECT_FALSE (r.rig.log.texts().joinIntoString ("\n").contains ("ERROR"));
}

// Each case starts from the tags "x", "y", "x" inside an open outer transaction with no write:
// an edit with a transaction of its own makes the named step; one without joins "Outer".
TEST_F (ThePluginStateTest, EditsMakeOneNamedUndoStepOrNoneAndAnnounceThemselves)
{
    using Read = std::function<juce::String (ThePluginState&)>;
    // Each reader turns one property into a single string, so every case compares text.
    const Read author = [] (ThePluginState& m) { return m.get_author_name(); };
    const Read notes = [] (ThePluginState& m) { return m.get_preset_notes(); };
    const Read tags = [] (ThePluginState& m) { return m.get_tags().joinIntoString (","); };
    const Read macros = [] (ThePluginState& m) { return m.get_macro_names().joinIntoString (","); };

    struct Case
    {
        const char* what;
        std::function<void (ThePluginState&)> edit;
        Read read;
        const char* value;
        const char* step;
        const char* signals;
    };
    // Edits that change nothing make no step and no signal: same notes, a tag already present, an
    // absent tag, a blank name, a negative index, NMF set 3. The author "Ann: B?" is stored as
    // "Ann B", and an empty author becomes "UNKNOWN HERO". Tags compare case-sensitively.
    // remove_tag drops every copy. A macro name is trimmed, and index 7 is described as M8 but
    // appended as the fifth name.
    const Case cases[] = {
        { "empty author", [] (auto& m) { m.set_author_name ("", true); }, author, "UNKNOWN HERO", "Set author name.", "author" },
        { "author joins the caller", [] (auto& m) { m.set_author_name ("Ann: B?", false); }, author, "Ann B", "Outer", "author" },
        { "notes", [] (auto& m) { m.set_preset_notes ("warm"); }, notes, "warm", "Set Preset-Notes", "notes" },
        { "same notes", [] (auto& m) { m.set_preset_notes (""); }, notes, "", "", "" },
        { "new tag", [] (auto& m) { m.add_tag ("Pad"); }, tags, "x,y,x,Pad", "Add tag Pad to tags", "tags" },
        { "tag present", [] (auto& m) { m.add_tag ("y"); }, tags, "x,y,x", "", "" },
        { "tag differing in case", [] (auto& m) { m.add_tag ("Y"); }, tags, "x,y,x,Y", "Add tag Y to tags", "tags" },
        { "tag present twice", [] (auto& m) { m.remove_tag ("x"); }, tags, "y", "Remove tag x from tags", "tags" },
        { "tag absent", [] (auto& m) { m.remove_tag ("z"); }, tags, "x,y,x", "", "" },
        { "several tags", [] (auto& m) { m.remove_tags ({ "x", "z" }); }, tags, "y", "Outer", "tags" },
        { "no listed tag", [] (auto& m) { m.remove_tags ({ "z" }); }, tags, "x,y,x", "", "" },
        { "macro name", [] (auto& m) { m.set_macro_name (1, "  Bass  "); }, macros, "MACRO 1,Bass,MACRO 3,MACRO 4",
          "Change macro-name for M2 to Bass", "macros" },
        { "macro past the end", [] (auto& m) { m.set_macro_name (7, "Extra"); }, macros, "MACRO 1,MACRO 2,MACRO 3,MACRO 4,Extra",
          "Change macro-name for M8 to Extra", "macros" },
        { "blank macro name", [] (auto& m) { m.set_macro_name (0, "   "); }, macros, "MACRO 1,MACRO 2,MACRO 3,MACRO 4", "", "" },
        { "negative macro index", [] (auto& m) { m.set_macro_name (-1, "Neg"); }, macros, "MACRO 1,MACRO 2,MACRO 3,MACRO 4", "", "" },
        { "NMF set", [] (auto& m) { m.set_nmf_set_var (2, juce::var (7)); }, [] (auto& m) { return m.get_nmf_set_var (2).toString(); },
          "7", "Outer", "nmf2" },
        { "NMF set 3 does not exist", [] (auto& m) { m.set_nmf_set_var (3, juce::var (7)); }, [] (auto& m) { return juce::String (m.get_tree().getNumProperties()); },
          "7", "", "" },
    };

    for (auto& c : cases)
    {
        // Each case gets a fresh instance, so the cases cannot affect one another.
        Registered r;
        r.meta._store_tags ({ "x", "y", "x" });
        // Seeding the tags is cleared from the history, and the follower is attached only after
        // the seeding, so neither counts toward the case.
        r.rig.undo.clearUndoHistory();
        MetaFollower follower (r.meta);
        // Nothing is written in "Outer", so the undo description reads "Outer" only when the edit
        // joined it, and "" when it made no step.
        r.rig.undo.begin_transaction ("Outer");

        c.edit (r.meta);

        EXPECT_EQ (c.read (r.meta), c.value) << c.what;
        EXPECT_EQ (r.rig.undo.getUndoDescription(), c.step) << c.what;
        EXPECT_EQ (follower.signals.joinIntoString ("|"), c.signals) << c.what;

        // Where a step exists, one undo must restore every property to its starting value at once.
        if (r.rig.undo.canUndo())
        {
            r.rig.undo.undo();
            EXPECT_EQ (r.meta.get_tags().joinIntoString (","), "x,y,x") << c.what << ": one undo takes the whole edit back";
            EXPECT_EQ (r.meta.get_author_name(), "UNKNOWN HEROINE") << c.what;
            EXPECT_EQ (r.meta.get_macro_names().size(), 4) << c.what;
        }
    }
}

TEST_F (ThePluginStateTest, UndoingTheNotesAnnouncesTheOldText)
{
    Registered r;
    // Two setter calls, each in a transaction of its own, make two steps.
    r.meta.set_preset_notes ("first");
    r.meta.set_preset_notes ("second");

    juce::StringArray seen;
    MetaFollower follower (r.meta);
    // This connection is made after the follower's and reads the notes when the signal fires, so
    // it shows the tree already holds the old text.
    r.meta._on_preset_notes_change.add_connection (&follower, [&] { seen.add (r.meta.get_preset_notes()); });

    ASSERT_TRUE (r.rig.undo.undo());
    EXPECT_EQ (seen, juce::StringArray ("first"));
    // The undone step is offered as the redo, under the same name.
    EXPECT_EQ (r.rig.undo.getRedoDescription(), "Set Preset-Notes");
}

TEST_F (ThePluginStateTest, AMissingNmfSetReadsAsTheEmptySet)
{
    Registered r;
    r.meta.get_tree().removeProperty (NMFSET_2, nullptr);

    // Besides the removed set 2, set 1 and the index 0 also read as an array whose first element
    // is NMFSet::magic and which decodes to the set named "empty".
    for (const int which : { 1, 2, 0 })
    {
        const auto v = r.meta.get_nmf_set_var (which);
        ASSERT_TRUE (v.isArray()) << which;
        EXPECT_EQ ((int) v[0], NMFSet::magic) << which;
        auto set = NMFSet::from_var (v);
        ASSERT_NE (set, nullptr) << which;
        EXPECT_EQ (set->name, "empty") << which;
    }
}
}
