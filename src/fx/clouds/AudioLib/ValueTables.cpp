/*
 * Defines the two curve tables and fills them once. fill_curve samples base^(i/4000) / base, then
 * shifts and rescales the values so that entry 0 is 0 and entry 4000 is 1.
 */
#include "fx/clouds/AudioLib/ValueTables.h"

#include <cmath>
#include <mutex>

namespace vexa::CloudsFX
{
std::array<double, ValueTables::table_size> ValueTables::two_decade_curve {};
std::array<double, ValueTables::table_size> ValueTables::three_decade_curve {};

namespace
{
void fill_curve (std::array<double, ValueTables::table_size>& t, double decades_base)
{
    for (int i = 0; i < ValueTables::table_size; ++i)
        t[(size_t) i] = std::pow (decades_base, (double) i / 4000.0) / decades_base;
    // Rescaled from t0 so that the curve starts at exactly 0 and ends at exactly 1.
    const double t0 = t[0];
    for (int i = 1; i < ValueTables::table_size; ++i)
        t[(size_t) i] = (t[(size_t) i] - t0) / (1.0 - t0);
    t[0] = 0.0;
}
}

void init_value_tables()
{
    static std::once_flag filled;
    // call_once makes concurrent first callers wait until both tables are complete.
    std::call_once (filled, []
                    {
                        fill_curve (ValueTables::two_decade_curve, 100.0);
                        fill_curve (ValueTables::three_decade_curve, 1000.0);
                    });
}
}
