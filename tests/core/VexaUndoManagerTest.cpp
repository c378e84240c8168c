/*
 * Tests how VexaUndoManager groups ValueTree property writes into undo steps between
 * begin_transaction and end_transaction. It also checks what the manager writes to the log, when
 * its deferred action signal fires, and how old steps are trimmed. The fixture builds a fresh
 * InstanceLog and manager for each test on top of the user-folders fixture, and tears them down in
 * reverse order.
 */
#include "InstanceLog.h"
#include "core/VexaUndoManager.h"

namespace vexa
{
namespace
{
    class VexaUndoManagerTest : public test::UserFoldersTest
    {
    protected:
        void SetUp() override
        {
            test::UserFoldersTest::SetUp();
            log = std::make_unique<test::InstanceLog>();
            // The manager takes the log's id, so the log is created first and, in TearDown, reset
            // last.
            undo = std::make_unique<VexaUndoManager> (log->id, 30000, 500);
        }

        void TearDown() override
        {
            undo.reset();
            log.reset();
            test::UserFoldersTest::TearDown();
        }

        // Passing the undo manager makes each setProperty an undoable action in the current
        // transaction.
        void write (const juce::var& v) { tree.setProperty ("level", v, undo.get()); }

        std::unique_ptr<test::InstanceLog> log;
        std::unique_ptr<VexaUndoManager> undo;
        juce::ValueTree tree { "NODE" };
    };

    // A Receiver that collects announced transaction names and counts action signals.
    struct Counter : Receiver
    {
        ~Counter() override { unlink_all(); }
        juce::StringArray names;
        int actions = 0;
    };
}

TEST_F (VexaUndoManagerTest, BeginLogsAndAnnouncesTheNameAndTheNextWriteOpensTheStep)
{
    Counter counter;
    undo->_on_new_transaction.add_connection (&counter, [&] (juce::String name) { counter.names.add (name); });

    undo->begin_transaction ("Change patchname");

    EXPECT_EQ (counter.names, juce::StringArray ("Change patchname"));
    EXPECT_EQ (log->texts().joinIntoString ("|"),
               "VexaUndoManager: transaction started: Change patchname|New UNDO transaction: Change patchname");
    // begin_transaction only records a name; the step appears once a write arrives.
    EXPECT_FALSE (undo->canUndo()) << "a begin without a write leaves no step";

    write (1);
    write (2);
    undo->end_transaction();
    write (3);  // joins the transaction begun last

    EXPECT_EQ (undo->getUndoDescription(), "Change patchname");
    EXPECT_EQ (log->after ("VexaUndoManager: transaction ended: "), juce::StringArray ("Change patchname"));

    // One undo reverts writes 1, 2 and 3 together. The tree had no "level" before, so the property
    // disappears and no step remains.
    ASSERT_TRUE (undo->undo());
    EXPECT_FALSE (tree.hasProperty ("level"));
    EXPECT_FALSE (undo->canUndo());
}

TEST_F (VexaUndoManagerTest, UnmatchedBeginsAndEndsOnlyMoveTheBookkeeping)
{
    undo->begin_transaction ("outer");
    undo->begin_transaction ("inner");
    // Each begin raises the depth by one, and each end lowers it even below zero.
    EXPECT_EQ (undo->_transaction_depth, 2);

    undo->end_transaction();
    undo->end_transaction();
    undo->end_transaction();

    EXPECT_EQ (undo->_transaction_depth, -1);
    // The first end reports the last name begun; the two ends after it report an empty name.
    EXPECT_EQ (log->after ("VexaUndoManager: transaction ended: "), juce::StringArray ({ "inner", "", "" }));

    // With tracking off, begin and end leave the depth alone and skip the "transaction started"
    // line. The "New UNDO transaction" line is still logged.
    undo->_track_transactions = false;
    undo->begin_transaction ("quiet");
    undo->end_transaction();
    EXPECT_EQ (undo->_transaction_depth, -1);
    EXPECT_FALSE (log->texts().contains ("VexaUndoManager: transaction started: quiet"));
    EXPECT_TRUE (log->texts().contains ("New UNDO transaction: quiet"));
}

TEST_F (VexaUndoManagerTest, ActionSignalComesOnALaterLoopTurnAndIsLoggedOnlyWhenAsked)
{
    Counter counter;
    undo->_on_action.add_connection (&counter, [&] { ++counter.actions; });

    undo->begin_transaction ("Edit");
    write (1);
    // The action signal never fires inside the write itself.
    EXPECT_EQ (counter.actions, 0);

    // One pumped loop turn delivers the deferred signal.
    test::pump_message_loop (50);
    EXPECT_EQ (counter.actions, 1);
    EXPECT_FALSE (log->texts().contains ("New UNDO action"));

    undo->_log_actions = true;
    write (2);
    test::pump_message_loop (50);
    EXPECT_EQ (counter.actions, 2);
    EXPECT_TRUE (log->texts().contains ("New UNDO action"));
}

// JUCE counts a property write as the size of its action object (some 70 units), so 600 single
// writes pass the 30000 units and the oldest are dropped down to the 500-transaction minimum.
TEST_F (VexaUndoManagerTest, ManySmallEditsStayUndoableDownToTheTransactionMinimum)
{
    // 600 transactions with one write each.
    for (int i = 1; i <= 600; ++i)
    {
        undo->begin_transaction ("Edit " + juce::String (i));
        write (i);
        undo->end_transaction();
    }

    int steps = 0;
    while (undo->undo())
        ++steps;

    // 600 steps exceed the unit limit, so the oldest are dropped down to 500 steps. Undoing all of
    // them lands on the value written in transaction 600 - 500 = 100.
    EXPECT_EQ (steps, 500);
    EXPECT_EQ ((int) tree["level"], 100);
}
}
