#include "blocks/dsp/NoteTransformer.h"

namespace vexa
{
NoteTransformer::NoteTransformer()
{
    held_counts.insertMultiple (0, 0, channels * notes_per_channel);
    init_note_map();
    out.ensureSize (output_reserve_bytes);
}

void NoteTransformer::init_note_map()
{
    note_map.resize (note_map_capacity);
}
}
