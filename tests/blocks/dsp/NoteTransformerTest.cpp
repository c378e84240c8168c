#include "blocks/dsp/NoteTransformer.h"

#include <gtest/gtest.h>

namespace vexa
{
// The note map always ends up with exactly its capped room: live entries at the front are kept,
// added room is marked unused, surplus room goes.
TEST (NoteTransformer, NoteMapIsSizedToItsCap)
{
    struct Case { int size_before; bool keeps_first; };
    const Case cases[] = { { 0, false }, { 10, true }, { 600, true } };
    for (const auto& c : cases)
    {
        MPTransposer t;
        t.note_map.resize (c.size_before);
        if (c.size_before > 0)
            t.note_map.set (0, { 2, 60, 64 });
        t.init_note_map();

        ASSERT_EQ (t.note_map.size(), NoteTransformer::note_map_capacity) << c.size_before;
        EXPECT_EQ (t.note_map[0].out_note, c.keeps_first ? 64 : -1) << c.size_before;
        for (int i = 1; i < t.note_map.size(); ++i)
        {
            const auto& e = t.note_map.getReference (i);
            ASSERT_TRUE (e.channel == -1 && e.in_note == -1 && e.out_note == -1) << c.size_before << " entry " << i;
        }
    }
}
}
