#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vexa
{
// std::pow (base, x) that returns the last result again for the same x: a held note asks its
// voice for the same powers on every block. Bit for bit what std::pow gives. One thread.
template <int base>
struct PowerMemo
{
    float operator() (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        if (! known || bits != last_bits)
        {
            last_bits = bits;
            last_result = std::pow ((float) base, x);
            known = true;
        }
        return last_result;
    }

    std::uint32_t last_bits = 0;
    float last_result = 1.0f;
    bool known = false;
};

using PowerOfTwoMemo = PowerMemo<2>;
}
