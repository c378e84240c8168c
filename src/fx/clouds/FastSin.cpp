/*
 * Fills the shared sine table once, with entry i = sin(2 pi i / 32768). For example,
 * FastSin::get(0.25) reads entry 8191, which is just under 1.
 */
#include "fx/clouds/FastSin.h"

#include <cmath>
#include <mutex>

namespace vexa::CloudsFX
{
std::array<double, FastSin::table_size> FastSin::table {};

void FastSin::init()
{
    static std::once_flag filled;
    std::call_once (filled, []
                    {
                        constexpr double two_pi = 6.283185307179586476925286766559;
                        for (int i = 0; i < table_size; ++i)
                            table[(size_t) i] = std::sin ((double) i * two_pi * (1.0 / 32768.0));
                    });
}
}
