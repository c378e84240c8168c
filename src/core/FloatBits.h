#pragma once

#include <cstdint>
#include <cstring>

namespace vexa
{
// A float's bit pattern: caches keyed by it tell -0 from +0 and find a NaN again.
inline std::uint32_t float_bits (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline bool same_bits (float a, float b) noexcept
{
    return float_bits (a) == float_bits (b);
}
}
