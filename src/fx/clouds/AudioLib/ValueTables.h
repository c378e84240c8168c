#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace vexa::CloudsFX
{
// The two exponential curves through which the controller turns raw values in 0..1 into times,
// rates and levels: (100^x - 1) / 99 and (1000^x - 1) / 999 in 4001 steps, exactly 0 and 1 at
// the ends. Threads: filled once per process by init_value_tables; read-only afterwards.
struct ValueTables
{
    static constexpr int table_size = 4001;

    // The entry for x, without interpolation; x outside 0..1 reads the nearer end.
    static double lookup (const std::array<double, table_size>& table, double x) noexcept
    {
        return table[(size_t) (int) (std::clamp (x, 0.0, 1.0) * 4000.999)];
    }

    static std::array<double, table_size> two_decade_curve;
    static std::array<double, table_size> three_decade_curve;
};

// Fills both curves the first time any thread calls it; later calls find them filled.
void init_value_tables();
}
