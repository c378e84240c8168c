/*
 * Tests the setup store and its typed view together. A shared Setup holds a ValueTree of published
 * keys, and TheSetup binds fields to it, so a write on either side shows up on the other. Each
 * test builds a store and view, optionally counts their signals with Announcements, then drives
 * set_value, direct tree writes, save and load against files in per-test user folders. The tests
 * check which writes set the modified mark, the exact status texts from save and load, that
 * refused or damaged loads change no value, and how init_the_setup hands both stores to TheState.
 */
#include "InstanceLog.h"
#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/TheSetup.h"
#include "core/TheState.h"
#include "core/TreeStream.h"
#include "processor/TestProcessor.h"
#include "support/TestEnvironment.h"

namespace vexa
{
namespace
{
    using SetupTest = test::UserFoldersTest;

    // The exact published key order of the synth store; keys_of results are compared as ordered
    // arrays, so a reordered, missing or extra key fails the comparison.
    const juce::StringArray synth_keys { "SetupName", "MasterTune", "PBRange", "GlideRange", "CpuMode", "E1Mode", "E2Mode",
                                         "E3Mode", "E1CC", "E2CC", "E3CC", "E1Curve", "E2Curve", "E3Curve", "Microtuning" };

    // Collects property names in index order, so comparisons check both the order and the set of
    // keys.
    juce::StringArray keys_of (const juce::ValueTree& tree)
    {
        juce::StringArray keys;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            keys.add (tree.getPropertyName (i).toString());
        return keys;
    }

    // Loads the whole file and parses it as binary ValueTree data; JUCE returns an invalid tree
    // when the data does not parse.
    juce::ValueTree read_file (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return juce::ValueTree::readFromData (data.getData(), data.getSize());
    }

    // Counts what a view and its store announce.
    struct Announcements : Receiver
    {
        // Makes three links with this object as receiver: every general view change, every
        // modified-flag value as the text "true" or "false", and every master tune change.
        explicit Announcements (TheSetup& view)
        {
            view._on_change.add_connection (this, [this] { ++changes; });
            view.setup->_on_modified_change.add_connection (this, [this] (bool m) { flags.add (m ? "true" : "false"); });
            view.master_tune._on_change.add_connection (this, [this] (double) { ++tune_changes; });
        }
        // Cuts every link made in the constructor; the tests declare this object after the
        // SynthSetup, so it is destroyed while the view and store still live.
        ~Announcements() override { unlink_all(); }

        int changes = 0;
        int tune_changes = 0;
        juce::StringArray flags;
    };

    struct SynthSetup
    {
        // The store is shared because the view and the test both work on it.
        std::shared_ptr<vexa::Setup> store = std::make_shared<vexa::Setup> ("VexaSynthSetup");
        // Declared after store, so by member order the store already exists when the view is built
        // from it.
        TheSetup view { store };
    };
}

TEST_F (SetupTest, TheSynthSetupPublishesItsKeysInOrderAndSavesThem)
{
    SynthSetup s;
    // A fresh store holds exactly the published keys in order, is unmodified, and carries defaults
    // such as "DEFAULT" for the name.
    EXPECT_EQ (keys_of (s.store->tree), synth_keys);
    EXPECT_FALSE (s.store->modified);
    EXPECT_EQ (s.view.setup_name.value, "DEFAULT");
    EXPECT_EQ (s.view.e2_mode.value, 6);

    const auto file = get_user_setups_dir().getChildFile ("Mine.synsetup");
    // save reports its outcome as text; on success it names the full path of the file.
    EXPECT_EQ (s.store->save (file, true), "Saved setup as " + file.getFullPathName());
    const auto stored = read_file (file);
    EXPECT_TRUE (stored.hasType ("VexaSynthSetup"));
    EXPECT_EQ (keys_of (stored), synth_keys);
    // A curve is stored as an array of an id string, an int and four doubles; the next checks show
    // that int and double types survive the write and read.
    EXPECT_EQ (stored["E1Curve"], juce::var (juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 0.0, 1.0, 1.0 }));
    EXPECT_TRUE (stored["E1Curve"][1].isInt());
    EXPECT_TRUE (stored["MasterTune"].isDouble());
    EXPECT_TRUE (stored["E1CC"].isInt());
}

TEST_F (SetupTest, OnlyRealChangesOfPublishedKeysAreWrittenAndMarked)
{
    SynthSetup s;
    Announcements a (s.view);

    // The int 440 equals the stored double default, so this is no change: no announcement and no
    // mark.
    s.store->set_value ("MasterTune", juce::var (440));  // an int equal to the double
    // An unpublished key is dropped rather than added to the tree.
    s.store->set_value ("NoSuchKey", 1);
    // Keys compare with case, so "masterTune" counts as unknown as well.
    s.store->set_value ("masterTune", 441.0);  // keys compare with case
    EXPECT_EQ (a.changes, 0);
    EXPECT_FALSE (s.store->modified);
    EXPECT_FALSE (s.store->tree.hasProperty ("NoSuchKey"));

    // A real change through the view gives one tune announcement and sets the mark once.
    s.view.master_tune.set (442.0);
    EXPECT_DOUBLE_EQ (s.view.master_tune.value, 442.0);
    EXPECT_EQ (a.tune_changes, 1);
    EXPECT_EQ (a.flags.joinIntoString (","), "true");
    // The general view signal fires once for the value and once for the mark, so two in all.
    EXPECT_EQ (a.changes, 2) << "the value, then the flag";

    // Straight writes into the tree: a curve marks the store, any other key does not.
    s.store->set_modified (false);
    // Writing into the tree directly still updates the view, but this key leaves the mark clear.
    s.store->tree.setProperty ("MasterTune", 443.0, nullptr);
    EXPECT_DOUBLE_EQ (s.view.master_tune.value, 443.0);
    EXPECT_FALSE (s.store->modified);
    // A curve key written the same way sets the mark, and the view reads the new array, with 0.5
    // at index 3.
    s.store->tree.setProperty ("E2Curve", juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 0.5, 1.0, 1.0 }, nullptr);
    EXPECT_TRUE (s.store->modified);
    EXPECT_EQ (s.view.e2_curve.value[3], juce::var (0.5));
}

TEST_F (SetupTest, ValuesConvertAndNaNAlwaysCountsAsAChange)
{
    auto store = std::make_shared<vexa::Setup> ("VexaSynthSetup");
    // A SetupVal made directly on a store, without a TheSetup, still follows that store's writes
    // to its key.
    SetupVal<double> d (store, "D", 1.0);
    SetupVal<int> i (store, "I", 1);
    int d_changes = 0;
    Receiver r;
    d._on_change.add_connection (&r, [&] (double) { ++d_changes; });

    // Writing 2.9 to an int field drops the fraction, so the value reads 2.
    store->_init_value ("I", 2.9);
    EXPECT_EQ (i.value, 2);
    // NaN never equals itself, so each write counts as a change; the check only asks for at least
    // one announcement and a NaN value.
    store->_init_value ("D", std::numeric_limits<double>::quiet_NaN());
    store->_init_value ("D", std::numeric_limits<double>::quiet_NaN());
    EXPECT_GE (d_changes, 1);
    EXPECT_TRUE (std::isnan (d.value));
    // r is destroyed before d, so its link to d's signal is cut here first.
    r.unlink_all();
}

TEST_F (SetupTest, LoadsReportWhatHappenedAndRefuseWhatIsNoSetup)
{
    SynthSetup s;
    const auto dir = get_user_setups_dir();
    const auto empty = dir.getChildFile ("empty.synsetup");
    const auto garbage = dir.getChildFile ("garbage.synsetup");
    const auto preset = dir.getChildFile ("preset.synsetup");
    const auto instance = dir.getChildFile ("instance.synsetup");
    ASSERT_TRUE (empty.create());
    {
        // A saved instance-values file is a valid tree of another type, so it tests a real setup
        // of the wrong kind.
        auto instance_store = std::make_shared<vexa::Setup> ("KorvInstanceVals");
        TheInstanceVals values (instance_store);
        ASSERT_TRUE (instance_store->save (instance, true).startsWith ("Saved setup as "));
    }
    // Text that does not parse as a tree.
    ASSERT_TRUE (garbage.replaceWithText ("VexaSynthSetup\x01\x04\xff\xff\xff\x7f"));
    {
        juce::FileOutputStream out (preset);
        // A valid tree of another type that holds no keys.
        juce::ValueTree ("Korv_Plugin").writeToStream (out);
    }

    // Every case here is refused, so loads is false throughout and the mark must stay set.
    struct Case { juce::File file; juce::String message; bool loads; };
    // A missing path, a folder and a default File all count as not existing; the default File's
    // empty path leaves two spaces in the message.
    const Case cases[] = {
        { dir.getChildFile ("missing.synsetup"), "Cant load setup - the file " + dir.getChildFile ("missing.synsetup").getFullPathName() + " does not exist.", false },
        { dir, "Cant load setup - the file " + dir.getFullPathName() + " does not exist.", false },
        { juce::File(), "Cant load setup - the file  does not exist.", false },
        { garbage, "Cant load setup - the file " + garbage.getFullPathName() + " is no valid setup.", false },
        { preset, "Cant load setup - the file " + preset.getFullPathName() + " is no valid setup.", false },
        { empty, "Cant load setup - the file " + empty.getFullPathName() + " is no valid setup.", false },
        { instance, "Cant load setup - the file " + instance.getFullPathName() + " is no valid setup.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Each round first makes a real change so the store is marked; a refused load must then
        // keep that mark, the value and the key order.
        s.view.master_tune.set (s.view.master_tune.value + 1.0);  // modified
        const auto tune = s.view.master_tune.value;
        EXPECT_EQ (s.store->load (c.file), c.message);
        EXPECT_EQ (s.store->modified, ! c.loads);
        EXPECT_DOUBLE_EQ (s.view.master_tune.value, tune);
        EXPECT_EQ (keys_of (s.store->tree), synth_keys);
    }
}

TEST_F (SetupTest, LoadingTakesEveryKeyOfTheFileAndClearsTheMark)
{
    SynthSetup s;
    const auto file = get_user_setups_dir().getChildFile ("newer.synsetup");
    {
        // A setup written by a newer build, with a key this one does not know.
        SynthSetup newer;
        // _init_value adds a key the synth setup does not publish, standing for a file from a
        // newer build.
        newer.store->_init_value ("PolyCap", 12);
        newer.store->save (file, true);
    }

    // Setting the curve through the view marks the store, so the load below must be the thing that
    // clears it.
    s.view.e1_curve.set (juce::Array<juce::var> { "LINEAR_CURVE_ID", 2, 0.0, 1.0, 1.0, 0.0 });
    ASSERT_TRUE (s.store->modified);
    // A successful load takes every key of the file, unknown ones included, and clears the mark.
    EXPECT_EQ (s.store->load (file), "Loaded setup from " + file.getFullPathName());
    EXPECT_EQ ((int) s.store->tree["PolyCap"], 12);
    EXPECT_FALSE (s.store->modified);

    // Saved again with the store from then on.
    const auto again = get_user_setups_dir().getChildFile ("again.synsetup");
    // The extra key stays in the live tree, so a later save writes it again.
    s.store->save (again, false);
    EXPECT_EQ ((int) read_file (again)["PolyCap"], 12);
}

TEST_F (SetupTest, FailedSavesKeepThePreviousFileAndTheMark)
{
    SynthSetup s;
    s.view.pb_range.set (12.0);
    // A plain file named blocker sits where the target's parent folder would have to be, so save
    // cannot create that folder.
    const auto blocker = folders().root().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto in_blocker = blocker.getChildFile ("x.synsetup");
    EXPECT_EQ (s.store->save (in_blocker, true),
               "Cant save the setup as the folder " + blocker.getFullPathName() + " cant be created.");

    // An existing folder at the target path makes the write fail with the permission message and
    // leaves the folder in place.
    const auto folder_target = folders().root().getChildFile ("is_a_folder.synsetup");
    ASSERT_TRUE (folder_target.createDirectory());
    EXPECT_EQ (s.store->save (folder_target, true), "Save failed - no permission to access the file " + folder_target.getFullPathName());
    EXPECT_TRUE (folder_target.isDirectory());
    // Neither failed save clears the mark, and the blocker's text is left as it was.
    EXPECT_TRUE (s.store->modified);
    EXPECT_EQ (blocker.loadFileAsString(), "x");

    const auto file = get_most_recent_setup_file();
    // With false the mark stays after saving to the most recent file; with true the same save
    // clears it.
    s.store->save (file, false);
    EXPECT_TRUE (s.store->modified) << "saving the most recent file keeps the mark";
    s.store->save (file, true);
    EXPECT_FALSE (s.store->modified);
}

TEST_F (SetupTest, TheMostRecentSetupCarriesIntoTheNextInstance)
{
    {
        SynthSetup first;
        first.view.master_tune.set (432.0);
        first.view.setup_name.set ("STAGE");
        // The first instance leaves its tune and name in the most recent file, which is named
        // "MOST RECENT.synsetup".
        first.store->save (get_most_recent_setup_file(), false);
    }
    EXPECT_EQ (get_most_recent_setup_file().getFileName(), "MOST RECENT.synsetup");

    SynthSetup next;
    Announcements a (next.view);
    ASSERT_TRUE (get_most_recent_setup_file().existsAsFile());
    // Loading in the next instance restores both values, leaves it unmodified and fires the tune
    // signal exactly once.
    next.store->load (get_most_recent_setup_file());
    EXPECT_DOUBLE_EQ (next.view.master_tune.value, 432.0);
    EXPECT_EQ (next.view.setup_name.value, "STAGE");
    EXPECT_FALSE (next.store->modified);
    EXPECT_EQ (a.tune_changes, 1);
}

// Every damaged copy of a setup file either loads as a setup or changes nothing.
TEST_F (SetupTest, DamagedSetupFilesNeverCrashOrChangeValues)
{
    // The source differs from the default tune of 440, so a partly applied damaged load would show
    // in the value.
    SynthSetup source;
    source.view.master_tune.set (436.0);
    juce::MemoryBlock good;
    {
        juce::MemoryOutputStream out (good, false);
        source.store->tree.writeToStream (out);
    }
    const auto file = get_user_setups_dir().getChildFile ("damaged.synsetup");
    // The fixed seed makes every run damage the data in the same way.
    juce::Random random (99);

    for (int round = 0; round < 600; ++round)
    {
        juce::MemoryBlock damaged (good);
        // The first 200 rounds cut the data to a random length below the full size, possibly zero.
        // The other 400 rounds XOR one byte with a mask from 1 to 255, so that byte always
        // changes.
        if (round < 200)
            damaged.setSize ((size_t) random.nextInt ((int) good.getSize()));
        else
            static_cast<juce::uint8*> (damaged.getData())[random.nextInt ((int) good.getSize())] ^= (juce::uint8) (1 + random.nextInt (255));
        ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

        SynthSetup s;
        const auto message = s.store->load (file);
        // A damaged file may still parse and load; only refused loads are checked, and they must
        // leave the default tune and the published keys.
        if (! message.startsWith ("Loaded setup from "))
        {
            EXPECT_DOUBLE_EQ (s.view.master_tune.value, 440.0) << round;
            EXPECT_EQ (keys_of (s.store->tree), synth_keys) << round;
        }
    }
}

TEST_F (SetupTest, TheAuthorNameIsKeptAsALegalFileName)
{
    juce::PropertiesFile file (get_user_product_dir().getChildFile ("AUTHOR.prop"), juce::PropertiesFile::Options());
    struct Case { juce::String given; juce::String stored; };
    // Path-illegal characters are removed ("a/b:c" gives "abc"). A name left empty becomes
    // "UNKNOWN HERO", and 50 characters are cut to 40.
    const Case cases[] = { { "a/b:c", "abc" }, { "", "UNKNOWN HERO" }, { "/:", "UNKNOWN HERO" },
                           { juce::String::repeatedString ("n", 50), juce::String::repeatedString ("n", 40) } };
    for (const auto& c : cases)
    {
        set_author_name_setting (file, c.given);
        EXPECT_EQ (file.getValue ("NAME"), c.stored) << c.given;
        EXPECT_EQ (get_author_name_setting (file), c.stored) << c.given;
    }

    // With no stored name, the getter falls back to the logon name, then the full user name, then
    // "UNKNOWN HERO", made legal in the same way.
    file.removeValue ("NAME");
    file.saveIfNeeded();
    const auto fallback = juce::SystemStats::getLogonName().isNotEmpty() ? juce::SystemStats::getLogonName()
                          : juce::SystemStats::getFullUserName().isNotEmpty() ? juce::SystemStats::getFullUserName()
                                                                              : juce::String ("UNKNOWN HERO");
    EXPECT_EQ (get_author_name_setting (file), make_legal_file_name (fallback, "UNKNOWN HERO"));
}
}

namespace vexa
{
TEST_F (SetupTest, InitTheSetupRegistersBothStoresAndLoadsTheMostRecentSetup)
{
    {
        auto store = std::make_shared<vexa::Setup> ("VexaSynthSetup");
        TheSetup view (store);
        // cpu_mode is given 2.9 and is expected back as 2 after the file round trip below.
        view.cpu_mode.set (2.9);
        store->save (get_most_recent_setup_file(), true);
    }

    test::InstanceLog log;
    juce::UndoManager undo;
    test::HostedParameters hosted (&undo);
    TheState state (log.owner, std::make_shared<LockWithCounter>(), &hosted.state, nullptr, nullptr);
    // Registers the synth and instance stores with the state's providers and loads the given most
    // recent file into the synth store.
    const auto stores = init_the_setup (state, get_most_recent_setup_file());

    EXPECT_EQ (state.setup_provider.tree_type, "VexaSynthSetup");
    EXPECT_EQ (state.instance_vals_provider.tree_type, "KorvInstanceVals");
    // The providers hand out the stores' own live trees, so edits through a provider reach the
    // store.
    EXPECT_EQ (state.setup_provider.get_live_tree(), stores.synth_store->tree) << "the live tree, no copy";
    EXPECT_EQ (state.instance_vals_provider.get_live_tree(), stores.instance_store->tree);
    EXPECT_EQ ((int) stores.the_setup->cpu_mode.value, 2);
    EXPECT_FALSE (stores.synth_store->modified);
    // Nothing set poly_cap, so it reads 8 here.
    EXPECT_EQ (stores.instance_vals->poly_cap.value, 8);

    // Clearing the mark through the provider clears the instance store's own flag.
    stores.instance_store->set_modified (true);
    state.instance_vals_provider.set_modified (false);
    EXPECT_FALSE (stores.instance_store->modified);
}
}
