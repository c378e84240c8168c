/*
 * Turns a seed into a reproducible list of doubles. It hashes an 8-byte chain with Sha256::digest8
 * again and again, then reads the joined digests four bytes per value. generate_crossed blends the
 * lists of a seed and of its bitwise complement. random15 serializes all draws from one shared
 * Random15.
 */
#include "fx/clouds/AudioLib/ShaRandom.h"

#include "fx/clouds/Utils/Sha256.h"

#include <mutex>

namespace vexa::CloudsFX
{
std::vector<double> ShaRandom::generate (std::uint64_t seed, int count)
{
    const auto wanted = (std::uint32_t) count;
    // Each 32-byte digest yields eight values, so count / 8 + 1 rounds always suffice. For
    // example, count 24 needs 96 bytes and gets 4 rounds, which is 128 bytes.
    const std::uint32_t rounds = wanted / 8 + 1;
    std::vector<std::uint8_t> stream;
    stream.reserve ((size_t) rounds * 32);
    std::uint8_t chain[8];
    // The seed enters as 8 little-endian bytes. Each round's first 8 digest bytes become the next
    // round's input.
    for (int i = 0; i < 8; ++i)
        chain[i] = (std::uint8_t) (seed >> (8 * i));
    for (std::uint32_t round = 0; round < rounds; ++round)
    {
        const auto digest = Sha256::digest8 (chain);
        for (int i = 0; i < 8; ++i)
            chain[i] = digest[(size_t) i];
        stream.insert (stream.end(), digest.begin(), digest.end());
    }
    std::vector<double> values (count > 0 ? (size_t) count : 0);
    for (size_t k = 0; k < values.size(); ++k)
    {
        const std::uint32_t u = (std::uint32_t) stream[4 * k] | (std::uint32_t) stream[4 * k + 1] << 8
                              | (std::uint32_t) stream[4 * k + 2] << 16 | (std::uint32_t) stream[4 * k + 3] << 24;
        // Dividing by 2^32 - 1 lets both 0 and 1 be reached exactly.
        values[k] = (double) u / 4294967295.0;
    }
    return values;
}

std::vector<double> ShaRandom::generate_crossed (std::uint64_t seed, int count, double cross)
{
    auto a = generate (seed, count);
    const auto b = generate (~seed, count);
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = (1.0 - cross) * a[k] + cross * b[k];
    return a;
}

int random15()
{
    static std::mutex lock;
    // The shared sequence starts from seed 1 and is drawn under the mutex. Blocks built in the
    // same order therefore receive the same start values in each run.
    static Random15 sequence (1);
    const std::lock_guard<std::mutex> held (lock);
    return sequence.next();
}
}
