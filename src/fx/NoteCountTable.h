#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa
{
// Unmatched note-ons per (channel row, note): a note starts only when its count leaves 0 and
// stops only when it returns there. Rows 0..16 (the MIDI channels and one for messages without
// a channel), notes 0..127; an index outside the table is ignored. A count holds at most 255: a
// further add is ignored, so that a stuck key cannot wrap its count to 0.
// Threads: embedded by value in its owner and used on the owner's audio pass.
class NoteCountTable
{
public:
    static constexpr std::int32_t rows = 17;
    static constexpr std::int32_t columns = 128;

    // 0 for an index outside the table.
    int get (int row, int column) const noexcept;
    // True when the count was 0 before; false (and nothing changes) outside the table or at 255.
    bool add (int row, int column) noexcept;
    // True when the count became 0; false (and nothing changes) at 0 or outside the table.
    bool remove (int row, int column) noexcept;
    void clear() noexcept;

    // Row after row.
    std::array<std::uint8_t, (std::size_t) (rows * columns)> counts {};
    // The sum of all counts.
    std::int32_t total = 0;

private:
    static int _index (int row, int column) noexcept;
};
}
