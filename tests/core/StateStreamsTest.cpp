/*
 * Tests how TheState turns the plugin state into a binary chunk or a block starting with "VC2!"
 * and back, and how it saves and loads preset files. Each test builds a SwitchRig, which exposes
 * the state object, the setup and instance-value stores, the strip part tree, the undo manager, a
 * log and the list of shown messages. The tests drive write_state_chunk, read_state_chunk,
 * save_to_file and load_from_file, then inspect those pieces. A refused input is judged by its log
 * line and by the strip, the master tune and the modified flags staying as they were. Tests that
 * load a sound pump the message loop at the end, so the timers a switch leaves behind can run out.
 */
#include "SwitchRig.h"
#include "support/TestEnvironment.h"

namespace vexa
{
namespace
{
    using StateStreamsTest = test::UserFoldersTest;

    // Builds a raw block from integers, one byte each, narrowing every value to a single char, so
    // values from 0 to 255 map to the byte with that value.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (auto v : values)
        {
            const auto b = (char) v;
            block.append (&b, 1);
        }
        return block;
    }

    // Builds a block holding the text plus its terminating zero (strlen + 1 bytes), followed by
    // the tail bytes, so a chunk can open with a real type name and go on with hand-written bytes.
    juce::MemoryBlock text_bytes (const char* text, std::initializer_list<int> tail)
    {
        juce::MemoryBlock block (text, strlen (text) + 1);
        // The temporary block from bytes() lives until the end of this full expression, so its
        // data is still valid while append copies tail.size() bytes from it.
        block.append (bytes (tail).getData(), tail.size());
        return block;
    }
}

TEST_F (StateStreamsTest, TheChunkCarriesTheStateThenTheSetupThenTheInstanceValues)
{
    test::SwitchRig rig;
    juce::MemoryBlock block;
    // false selects the binary form; the XML test further down passes true.
    rig.state->write_state_chunk (block, false);

    ASSERT_GT (block.getSize(), 12u);
    // The binary chunk opens with the root type name and its terminator: 11 characters of
    // "Korv_Plugin" plus the zero make the 12 bytes compared.
    EXPECT_EQ (memcmp (block.getData(), "Korv_Plugin\0", 12), 0);
    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    const int n = tree.getNumChildren();
    ASSERT_GE (n, 3);
    // The instance values come last and the setup just before them, so both are appended after the
    // parts when the chunk is written.
    EXPECT_TRUE (tree.getChild (n - 1).hasType ("KorvInstanceVals"));
    EXPECT_TRUE (tree.getChild (n - 2).hasType ("VexaSynthSetup"));
    EXPECT_TRUE (tree.getChildWithName (StateIds::PARTS).isValid());
    // Exactly one setup store is logged, named 'DEFAULT', and exactly one store of instance
    // values.
    EXPECT_EQ (rig.log.after ("stored the current setup ").joinIntoString ("|"), "'DEFAULT'");
    EXPECT_EQ (rig.log.after ("stored the current instance values'").size(), 1);
    // After writing, neither store tree is still attached to a parent, and the live hosted state
    // holds no setup child.
    EXPECT_FALSE (rig.synth_store->tree.getParent().isValid());
    EXPECT_FALSE (rig.instance_store->tree.getParent().isValid());
    EXPECT_FALSE (rig.hosted->state.state.getChildWithName ("VexaSynthSetup").isValid());
}

TEST_F (StateStreamsTest, AChunkRoundTripRestoresSoundSetupAndInstanceValues)
{
    test::SwitchRig rig;
    // SAVED marks the strip content the chunk captures, so once the strip is cleared the test can
    // tell that the read brought it back.
    rig.strip.tree.appendChild (juce::ValueTree ("SAVED"), nullptr);
    auto tree = rig.chunk_tree();
    // The decoded tree is edited before re-encoding, so the read has to carry new values into both
    // stores.
    tree.getChildWithName ("VexaSynthSetup").setProperty ("MasterTune", 442.0, nullptr);
    tree.getChildWithName ("KorvInstanceVals").setProperty ("PolyCap", 16, nullptr);
    // This filename is put into the chunk only to show that the read does not adopt it: the patch
    // filename stays empty afterwards.
    tree.getChildWithName (StateIds::PARTS).setProperty (StateIds::PATCH_FILENAME, "/somewhere/else.ombrex", nullptr);
    const auto chunk = test::SwitchRig::encode (tree);

    // Clearing the strip, marking both stores modified and dropping the undo history let each of
    // these be checked as set or reset by the read.
    rig.strip.tree.removeAllChildren (nullptr);
    rig.synth_store->set_modified (true);
    rig.instance_store->set_modified (true);
    rig.undo.clearUndoHistory();

    ASSERT_TRUE (rig.state->read_state_chunk (chunk.getData(), (int) chunk.getSize(), false, {}));
    EXPECT_DOUBLE_EQ (rig.the_setup.master_tune.value, 442.0);
    EXPECT_EQ (rig.instance_vals.poly_cap.value, 16);
    // A read that loads a store clears its modified flag.
    EXPECT_FALSE (rig.synth_store->modified);
    EXPECT_FALSE (rig.instance_store->modified);
    ASSERT_EQ (rig.strip.tree.getNumChildren(), 1);
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("SAVED"));
    EXPECT_EQ (rig.state->get_patch_filename(), "");
    // The sound switch is recorded as one undo step named "switch sound".
    EXPECT_EQ (rig.undo.getUndoDescription(), "switch sound");
    EXPECT_FALSE (rig.hosted->state.state.getChildWithName ("VexaSynthSetup").isValid());
    EXPECT_EQ (rig.log.after ("Received setup ").joinIntoString ("|"), "'DEFAULT'");
    EXPECT_TRUE (rig.shown.isEmpty());
    test::pump_message_loop (600);
}

TEST_F (StateStreamsTest, AChunkWithoutASetupLeavesTheSetupAlone)
{
    test::SwitchRig rig;
    auto tree = rig.chunk_tree();
    // Only the setup child is removed, so the read has nothing to give the setup store.
    tree.removeChild (tree.getChildWithName ("VexaSynthSetup"), nullptr);
    const auto chunk = test::SwitchRig::encode (tree);
    // 430 is set after encoding, so a changed value after the read could only have come from the
    // chunk.
    rig.the_setup.master_tune.set (430.0);

    ASSERT_TRUE (rig.state->read_state_chunk (chunk.getData(), (int) chunk.getSize(), false, {}));
    EXPECT_DOUBLE_EQ (rig.the_setup.master_tune.value, 430.0);
    // The store stays modified from the earlier set, because no setup arrived to clear the flag.
    EXPECT_TRUE (rig.synth_store->modified);
    test::pump_message_loop (600);
}

// Damaged and hostile chunks: refused through the format path, nothing of the sound or the
// setup changes, nothing is shown.
TEST_F (StateStreamsTest, DamagedChunksChangeNothing)
{
    test::SwitchRig rig;
    rig.strip.tree.appendChild (juce::ValueTree ("LIVE"), nullptr);
    // An intact chunk that the truncation cases cut short.
    const auto good = test::SwitchRig::encode (rig.chunk_tree());

    // This chunk lacks PARTS but carries a setup with master tune 300; it must be refused as a
    // whole, so 300 never reaches the setup.
    auto without_parts = rig.chunk_tree();
    without_parts.removeChild (without_parts.getChildWithName (StateIds::PARTS), nullptr);
    without_parts.getChildWithName ("VexaSynthSetup").setProperty ("MasterTune", 300.0, nullptr);

    // Each pass wraps the tree in a new "N" parent, giving a chain 5001 nodes deep whose root is
    // "N" and whose leaf is Korv_Plugin.
    juce::ValueTree deep ("Korv_Plugin");
    for (int i = 0; i < 5000; ++i)
        deep = [&] { juce::ValueTree parent ("N"); parent.appendChild (deep, nullptr); return parent; }();

    // Clearing here means the final canUndo check proves that no refused read left an undo step.
    rig.undo.clearUndoHistory();
    struct Case { const char* name; juce::MemoryBlock data; };
    const std::vector<Case> cases = {
        { "zero length", {} },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "last byte cut", juce::MemoryBlock (good.getData(), good.getSize() - 1) },
        { "wrong magic", juce::MemoryBlock ("VC2!garbage-that-is-no-tree", 27) },
        { "huge child count", text_bytes ("Korv_Plugin", { 0, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "negative child count", text_bytes ("Korv_Plugin", { 0, 0x84, 1, 0, 0, 0 }) },
        { "huge property count", text_bytes ("Korv_Plugin", { 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "huge string length", text_bytes ("Korv_Plugin", { 1, 'a', 0, 4, 0xff, 0xff, 0xff, 0x7f, 5, 'x', 0, 0 }) },
        { "huge array count", text_bytes ("Korv_Plugin", { 1, 'a', 0, 6, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0 }) },
        { "missing PARTS", test::SwitchRig::encode (without_parts) },
        { "deep nesting", test::SwitchRig::encode (deep) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The refusal line is counted before each case, so every case has to add exactly one.
        const auto before = rig.log.count_lines_containing ("can't load plugin state as the format is incorrect.");
        EXPECT_FALSE (rig.state->read_state_chunk (c.data.getData(), (int) c.data.getSize(), false, {}));
        EXPECT_EQ (rig.log.count_lines_containing ("can't load plugin state as the format is incorrect."), before + 1);
        // 440 is the starting master tune, and no case may change it.
        EXPECT_DOUBLE_EQ (rig.the_setup.master_tune.value, 440.0);
        EXPECT_FALSE (rig.synth_store->modified);
        ASSERT_EQ (rig.strip.tree.getNumChildren(), 1);
        EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("LIVE"));
    }
    // No refused binary chunk shows a message, unlike the foreign block in the XML test.
    EXPECT_TRUE (rig.shown.isEmpty());
    EXPECT_FALSE (rig.undo.canUndo());
}

TEST_F (StateStreamsTest, TheXmlFormRoundTripsAndRefusesShortOrForeignData)
{
    test::SwitchRig rig;
    rig.strip.tree.appendChild (juce::ValueTree ("XML_SAVED"), nullptr);
    juce::MemoryBlock block;
    // true selects the form that starts with "VC2!".
    rig.state->write_state_chunk (block, true);
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (memcmp (block.getData(), "VC2!", 4), 0);

    rig.strip.tree.removeAllChildren (nullptr);
    // 431 is set before reading back, and the read leaves it alone, so this form carries no setup
    // into the store.
    rig.the_setup.master_tune.set (431.0);
    ASSERT_TRUE (rig.state->read_state_chunk (block.getData(), (int) block.getSize(), true, {}));
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("XML_SAVED"));
    EXPECT_DOUBLE_EQ (rig.the_setup.master_tune.value, 431.0) << "the XML form leaves the stores alone";

    // Only the first 8 bytes are passed; the read treats them as empty and logs that once.
    EXPECT_FALSE (rig.state->read_state_chunk (block.getData(), 8, true, {}));
    EXPECT_EQ (rig.log.count_lines_containing ("can't load plugin state as it is empty"), 1);

    juce::MemoryBlock foreign;
    {
        // Builds a block by hand in the same layout: a leading int, the byte count of the text
        // including its terminator, the text, then a zero byte. "<OTHER/>" has 8 characters, so
        // the count written is 9.
        juce::MemoryOutputStream out (foreign, false);
        const juce::String xml ("<OTHER/>");
        out.writeInt (0x21324356);
        out.writeInt (xml.length() + 1);
        out.write (xml.toRawUTF8(), (size_t) xml.length());
        out.writeByte (0);
    }
    // Refused because the root is not Korv_Plugin; the strip keeps XML_SAVED.
    EXPECT_FALSE (rig.state->read_state_chunk (foreign.getData(), (int) foreign.getSize(), true, {}));
    EXPECT_EQ (rig.log.count_lines_containing ("con't load plugin state as it has wrong type - no tag 'Korv_Plugin'"), 1);
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("XML_SAVED"));
    // The messages only appear once the message loop runs; the two texts, with and without '!',
    // are matched as separate entries.
    test::pump_message_loop (100);
    EXPECT_TRUE (rig.shown.contains ("E Can't load - invalid format!"));
    EXPECT_TRUE (rig.shown.contains ("E Can't load - invalid format"));
    test::pump_message_loop (500);
}

TEST_F (StateStreamsTest, SavingAPresetNamesTheSoundAfterTheFile)
{
    test::SwitchRig rig;
    // Collects the files sent through _on_saved_as; the destructor unlinks it before the array it
    // writes into is destroyed.
    struct Saved : Receiver
    {
        ~Saved() override { unlink_all(); }
        juce::Array<juce::File> files;
    } saved;
    rig.state->_on_saved_as.add_connection (&saved, [&] (juce::File f) { saved.files.add (f); });
    // Marked dirty so that the save clearing the flag can be seen.
    rig.state->set_dirty (true);
    rig.strip.tree.appendChild (juce::ValueTree ("IN_FILE"), nullptr);

    // The patch name is expected to become the file's stem, "MY SOUND", spaces kept.
    const auto file = folders().root().getChildFile ("presets/MY SOUND.ombrex");
    ASSERT_TRUE (rig.state->save_to_file (file, true));

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto stored = juce::ValueTree::readFromData (data.getData(), data.getSize());
    // The file holds no setup, no instance values and no filename; only the parts carry the patch
    // name.
    EXPECT_FALSE (stored.getChildWithName ("VexaSynthSetup").isValid());
    EXPECT_FALSE (stored.getChildWithName ("KorvInstanceVals").isValid());
    EXPECT_FALSE (stored.getChildWithName (StateIds::PARTS).hasProperty (StateIds::PATCH_FILENAME));
    EXPECT_EQ (stored.getChildWithName (StateIds::PARTS)[StateIds::PATCH_NAME].toString(), "MY SOUND");

    EXPECT_EQ (rig.state->get_patch_name(), "MY SOUND");
    EXPECT_EQ (rig.state->get_patch_filename(), file.getFullPathName());
    EXPECT_EQ (rig.state->current_preset_file, file);
    EXPECT_FALSE (rig.state->is_dirty());
    EXPECT_TRUE (rig.shown.contains ("I Successfully wrote current state as 'MY SOUND.ombrex'"));
    ASSERT_EQ (saved.files.size(), 1);
    EXPECT_EQ (saved.files[0], file);

    // Back from the file, with and without remembering it.
    rig.strip.tree.removeAllChildren (nullptr);
    // Reset so the next load can show whether it sets current_preset_file.
    rig.state->current_preset_file = juce::File();
    // With false the load leaves current_preset_file empty, yet the patch filename is still set to
    // the file.
    ASSERT_TRUE (rig.state->load_from_file (file, false, {}));
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("IN_FILE"));
    EXPECT_EQ (rig.state->get_patch_filename(), file.getFullPathName());
    EXPECT_EQ (rig.state->current_preset_file, juce::File());
    ASSERT_TRUE (rig.state->load_from_file (file, true, {}));
    EXPECT_EQ (rig.state->current_preset_file, file);
    test::pump_message_loop (600);
}

TEST_F (StateStreamsTest, AFailedSaveChangesNothing)
{
    test::SwitchRig rig;
    rig.state->set_dirty (true);
    // A plain file stands where a folder is needed, so the target path lies under a file and
    // cannot be opened for writing.
    const auto blocker = folders().root().getChildFile ("not_a_folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto file = blocker.getChildFile ("MY SOUND.ombrex");

    EXPECT_FALSE (rig.state->save_to_file (file, true));
    EXPECT_TRUE (rig.shown.contains ("E Save failed - no permission to access the file " + file.getFullPathName()));
    EXPECT_EQ (rig.log.count_lines_containing ("Can't save current state - failed to open " + file.getFullPathName()), 1);
    // Nothing changes: the name stays "PRESET", the state stays dirty, no filename is set and the
    // blocker keeps its text.
    EXPECT_EQ (rig.state->get_patch_name(), "PRESET");
    EXPECT_TRUE (rig.state->is_dirty());
    EXPECT_EQ (rig.state->get_patch_filename(), "");
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST_F (StateStreamsTest, LoadingRefusesMissingFoldersAndStatesWithoutParts)
{
    test::SwitchRig rig;
    // Sets a known filename, and with it current_preset_file, which every refused load below has
    // to keep.
    rig.state->set_patch_filename ("/before.ombrex", true);
    const auto no_parts = folders().root().getChildFile ("NoParts.ombrex");
    const auto garbage = folders().root().getChildFile ("Garbage.ombrex");
    // A valid encoding of a bare root with no PARTS child.
    ASSERT_TRUE (no_parts.replaceWithData (test::SwitchRig::encode (juce::ValueTree ("Korv_Plugin")).getData(),
                                           test::SwitchRig::encode (juce::ValueTree ("Korv_Plugin")).getSize()));
    // Plain text that starts with the type name but is not an encoded tree.
    ASSERT_TRUE (garbage.replaceWithText ("Korv_Plugin"));

    // In turn: no file, a folder, a missing file, a state without parts, and plain text.
    for (const auto& file : { juce::File(), folders().root(), folders().root().getChildFile ("missing.ombrex"), no_parts, garbage })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_FALSE (rig.state->load_from_file (file, true, {}));
        EXPECT_EQ (rig.state->get_patch_filename(), "/before.ombrex");
        EXPECT_EQ (rig.state->current_preset_file, juce::File ("/before.ombrex"));
    }
}
}

namespace vexa
{
// A host that saves and loads on its own thread: the parts, the stores and the switch are
// reached on the message thread only.
TEST_F (StateStreamsTest, AHostThreadWritesAndReadsThroughTheMessageThread)
{
    test::SwitchRig rig;
    // Records, for each before_store call, whether it ran on the message thread.
    struct Flusher : TheState::Listener
    {
        Flusher() : TheState::Listener ({}) {}
        void before_store() override { on_message_thread.add (juce::MessageManager::existsAndIsCurrentThread()); }
        juce::Array<bool> on_message_thread;
    } flusher;
    rig.state->add_listener (&flusher);
    rig.strip.tree.appendChild (juce::ValueTree ("HOSTED"), nullptr);

    juce::MemoryBlock chunk;
    std::atomic<bool> written { false }, cleared { false }, read { false }, accepted { false };
    // The worker plays the host. It writes a chunk, waits up to about five seconds for the main
    // thread to clear the strip, then edits the setup in the decoded chunk and reads it back.
    juce::Thread::launch ([&]
    {
        rig.state->write_state_chunk (chunk, false);
        written = true;
        for (int i = 0; i < 5000 && ! cleared; ++i)
            juce::Thread::sleep (1);
        auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
        tree.getChildWithName ("VexaSynthSetup").setProperty ("PBRange", 12.0, nullptr);
        const auto edited = test::SwitchRig::encode (tree);
        accepted = rig.state->read_state_chunk (edited.getData(), (int) edited.getSize(), false, {});
        read = true;
    });

    // The main thread keeps pumping messages while it waits, so the calls the worker routes
    // through the message thread can run.
    ASSERT_TRUE (test::pump_until ([&] { return written.load(); }, 2000));
    // Clearing the strip between the write and the read lets the test see the read put HOSTED
    // back.
    rig.strip.tree.removeAllChildren (nullptr);
    cleared = true;
    ASSERT_TRUE (test::pump_until ([&] { return read.load(); }, 3000));
    EXPECT_TRUE (accepted.load());
    // before_store ran exactly once, and on the message thread, although the write was called from
    // the worker.
    EXPECT_EQ (flusher.on_message_thread, juce::Array<bool> { true });
    EXPECT_DOUBLE_EQ (rig.the_setup.pb_range.value, 12.0);
    // The strip may only be restored after read_state_chunk returns, so it is polled.
    ASSERT_TRUE (test::pump_until ([&] { return rig.strip.tree.getNumChildren() == 1; }, 1000));
    EXPECT_TRUE (rig.strip.tree.getChild (0).hasType ("HOSTED"));
    test::pump_message_loop (600);
}
}
