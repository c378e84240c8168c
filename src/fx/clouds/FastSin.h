#pragma once

#include <array>
#include <cstddef>

namespace vexa::CloudsFX
{
// One sine period in 32768 steps, shared by the modulation of every clouds block.
// Threads: filled once per process by init (any thread, first caller fills, others wait for it);
// read-only afterwards, from any audio thread.
struct FastSin
{
    static constexpr int table_size = 32768;

    static void init();
    // The entry for a phase in 0..1, without interpolation.
    static double get (double phase) noexcept { return table[(size_t) (int) (phase * 32767.99999)]; }

    static std::array<double, table_size> table;
};
}
