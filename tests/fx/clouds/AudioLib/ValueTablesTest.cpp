/*
 * Checks that the two shared value curves come out right when two threads fill them at the same
 * time, then checks their ends, lookups at and beyond the range, and one exact entry against its
 * formula.
 */
#include "fx/clouds/AudioLib/ValueTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vexa::CloudsFX
{
TEST (ValueTables, FilledOnceFromTwoThreadsThenLookedUp)
{
    std::thread other ([] { init_value_tables(); });
    init_value_tables();
    other.join();
    const auto& a = ValueTables::two_decade_curve;
    const auto& b = ValueTables::three_decade_curve;
    for (const auto* t : { &a, &b })
    {
        EXPECT_EQ ((*t)[0], 0.0);
        // Entry i stands for x = i/4000, so 0.15 reads entry 600 and 0.7 reads entry 2800.
        EXPECT_EQ ((*t)[4000], 1.0);
    }
    struct Case
    {
        const std::array<double, ValueTables::table_size>* table;
        double x;
        double expected;
    };
    // The two-decade curve at 0.5 is (100^0.5 - 1) / 99 = 9/99, the same rule as the three-decade
    // check below with 100 in place of 1000.
    const Case cases[] = {
        { &a, 0.5, 9.0 / 99.0 },
        { &b, 0.7, 0.1250176 },
        { &a, (double) 0.15f, a[600] },
        { &a, 0.0, 0.0 },
        { &b, 1.0, 1.0 },
        // Raw values outside 0..1 read the nearer end instead of outside the table.
        { &a, 1.5, 1.0 },
        { &a, -0.5, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ValueTables::lookup (*c.table, c.x), c.expected, 1e-7) << c.x;
    // (1000^x - 1) / 999 at x = 0.7.
    EXPECT_NEAR (b[2800], (std::pow (1000.0, 0.7) - 1.0) / 999.0, 1e-12);
}
}
