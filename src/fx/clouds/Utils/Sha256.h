#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::CloudsFX
{
// SHA-256 (FIPS 180-4), only as far as the seeded random source needs it: eight-byte messages.
// Threads: pure functions, callable from any thread.
struct Sha256
{
    using State = std::array<std::uint32_t, 8>;
    using Digest = std::array<std::uint8_t, 32>;

    static Digest digest8 (const std::uint8_t message[8]) noexcept;
    // The compression function over block_count consecutive 64-byte blocks; 0 or fewer do nothing.
    static void process_blocks (State& state, const std::uint8_t* data, int block_count) noexcept;
};
}
