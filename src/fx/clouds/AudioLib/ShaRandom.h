#pragma once

#include <cstdint>
#include <vector>

namespace vexa::CloudsFX
{
// The seeded random source of the clouds reverb's structure: chained SHA-256 digests of the seed,
// four bytes per value, so the same seed gives the same reverb on every machine and every run.
// Threads: pure functions, reentrant; they allocate their result (never on the audio path).
struct ShaRandom
{
    // count values in 0..1. An int32 seed arrives sign-extended.
    static std::vector<double> generate (std::uint64_t seed, int count);
    // (1 - cross) x generate (seed) + cross x generate (~seed), value by value.
    static std::vector<double> generate_crossed (std::uint64_t seed, int count, double cross);
};

// The modulation start phases of the clouds blocks: uniform integers 0..32767 by the portable rule
// the C standard gives for rand, so the phases do not hang on the platform's rand.
// Threads: one generator belongs to one thread; random15 below is the locked process-wide one.
struct Random15
{
    explicit Random15 (std::uint32_t seed) noexcept : state (seed) {}

    int next() noexcept
    {
        state = state * 1103515245u + 12345u;
        return (int) ((state / 65536u) % 32768u);
    }

    std::uint32_t state;
};

// The next value of the process-wide sequence, which starts from seed 1. Threads: any thread but
// the audio thread (it locks); the blocks draw while they are built.
int random15();
}
