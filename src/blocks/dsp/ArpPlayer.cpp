#include "blocks/dsp/ArpPlayer.h"

namespace vexa
{
ArpNoteSet::ArpNoteSet()
{
    sorted.ensureStorageAllocated (capacity);
    as_played.ensureStorageAllocated (capacity);
}

NoteOffQueue::NoteOffQueue()
{
    items.ensureStorageAllocated (capacity);
}

NoteTracker::NoteTracker()
{
    counts.insertMultiple (0, 0, channels * notes_per_channel);
    buffer.ensureSize (buffer_reserve_bytes);
}

ArpPlayer::ArpPlayer()
{
    out.ensureSize (out_reserve_bytes);
    tick_fraction = 1.0 / ticks_per_cycle;
    ticks_per_step = (double) ticks_per_cycle / steps_per_cycle;
}
}
