/*
 * Tests a table of per-note counts addressed as row × 128 + column. Add and remove return true
 * only when a cell goes from 0 to 1 or from 1 to 0, and the total follows the sum of all counts.
 * Indexes outside the 2176 cells are ignored, counts stop at 255, and clear resets every count and
 * the total.
 */
#include "fx/NoteCountTable.h"

#include <gtest/gtest.h>

namespace vexa
{
TEST (NoteCountTable, CountsStartAndStopNotes)
{
    NoteCountTable t;
    EXPECT_TRUE (t.add (3, 60));
    EXPECT_FALSE (t.add (3, 60));
    // The count drops from 2 to 1 and stays nonzero, so remove returns false.
    EXPECT_FALSE (t.remove (3, 60));
    EXPECT_EQ (t.total, 1);
    EXPECT_TRUE (t.remove (3, 60));
    EXPECT_FALSE (t.remove (3, 60));   // at 0: nothing changes
    EXPECT_EQ (t.total, 0);
    EXPECT_EQ (t.get (3, 60), 0);
}

// Indexes are row x 128 + column; outside 0..17 x 128 - 1 every operation ignores them.
TEST (NoteCountTable, IndexesOutsideTheTableAreIgnored)
{
    NoteCountTable t;
    EXPECT_TRUE (t.add (16, 127));
    EXPECT_EQ (t.get (16, 127), 1);
    struct Case { int row, column; };
    for (const auto& c : { Case { 17, 0 }, Case { -1, 5 }, Case { 0, -1 }, Case { 16, 128 } })
    {
        EXPECT_FALSE (t.add (c.row, c.column)) << c.row << " " << c.column;
        EXPECT_FALSE (t.remove (c.row, c.column)) << c.row << " " << c.column;
        EXPECT_EQ (t.get (c.row, c.column), 0) << c.row << " " << c.column;
    }
    EXPECT_EQ (t.total, 1);
    // A column past the row's end is the next row's first note.
    EXPECT_TRUE (t.add (2, 128));
    EXPECT_EQ (t.get (3, 0), 1);
}

TEST (NoteCountTable, CountsStopAt255AndClear)
{
    NoteCountTable t;
    for (int i = 0; i < 300; ++i)
        t.add (1, 1);
    EXPECT_EQ (t.get (1, 1), 255);
    EXPECT_EQ (t.total, 255);
    t.clear();
    EXPECT_EQ (t.get (1, 1), 0);
    EXPECT_EQ (t.total, 0);
    EXPECT_TRUE (t.add (1, 1));
}
}
