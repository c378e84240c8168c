#pragma once

#include "core/FloatBits.h"

#include <cmath>
#include <cstdint>

namespace vexa
{
// A float function that returns the last result again for the same arguments, compared bit for
// bit: a held note asks its voice and blocks for the same powers on every block. Bit for bit what
// the function gives. One thread.
template <typename Fn>
struct FloatMemo
{
    float operator() (float x) noexcept { return (*this) (x, 0.0f); }
    float operator() (float x, float y) noexcept
    {
        const std::uint64_t key = (std::uint64_t) float_bits (x) << 32 | float_bits (y);
        if (! known || key != last_key)
        {
            last_key = key;
            last_result = Fn {}(x, y);
            known = true;
        }
        return last_result;
    }

    std::uint64_t last_key = 0;
    float last_result = 0.0f;
    bool known = false;
};

namespace memo_fn
{
template <int base>
struct PowerOf
{
    float operator() (float x, float) const noexcept { return std::pow ((float) base, x); }
};
struct Exp2
{
    float operator() (float x, float) const noexcept { return std::exp2 (x); }
};
struct Pow
{
    float operator() (float b, float x) const noexcept { return std::pow (b, x); }
};
}

// std::pow (base, x).
template <int base>
using PowerMemo = FloatMemo<memo_fn::PowerOf<base>>;
using PowerOfTwoMemo = PowerMemo<2>;
// std::exp2 (x).
using Exp2Memo = FloatMemo<memo_fn::Exp2>;
// std::pow (b, x) of two arguments.
using PowMemo = FloatMemo<memo_fn::Pow>;
}
