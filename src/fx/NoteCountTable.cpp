/*
 * Flat counter table with range-checked access: add and remove report only the transitions through
 * zero, and total tracks the sum, so a caller can tell when no note is held.
 */
#include "fx/NoteCountTable.h"

namespace vexa
{
int NoteCountTable::_index (int row, int column) noexcept
{
    // Row 2, column 60 lands at 316; any flat index at or past 17 x 128 = 2176, or below 0, is
    // rejected.
    const int index = row * columns + column;
    return index >= 0 && index < rows * columns ? index : -1;
}

int NoteCountTable::get (int row, int column) const noexcept
{
    const int i = _index (row, column);
    return i < 0 ? 0 : counts[(std::size_t) i];
}

bool NoteCountTable::add (int row, int column) noexcept
{
    const int i = _index (row, column);
    if (i < 0 || counts[(std::size_t) i] == 255)
        return false;
    ++total;
    return counts[(std::size_t) i]++ == 0;
}

bool NoteCountTable::remove (int row, int column) noexcept
{
    const int i = _index (row, column);
    if (i < 0 || counts[(std::size_t) i] == 0)
        return false;
    --total;
    return --counts[(std::size_t) i] == 0;
}

void NoteCountTable::clear() noexcept
{
    counts.fill (0);
    total = 0;
}
}
