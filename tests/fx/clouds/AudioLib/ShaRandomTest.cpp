#include "fx/clouds/AudioLib/ShaRandom.h"
#include "fx/clouds/Utils/Sha256.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vexa::CloudsFX
{
TEST (Sha256, DigestOfEightZeroBytes)
{
    const std::uint8_t zeros[8] = {};
    const auto digest = Sha256::digest8 (zeros);
    EXPECT_EQ (digest[0], 0xaf);
    EXPECT_EQ (digest[1], 0x55);
    EXPECT_EQ (digest[2], 0x70);
    EXPECT_EQ (digest[3], 0xf5);
    // The compression function leaves the state alone for no blocks.
    Sha256::State state { 1, 2, 3, 4, 5, 6, 7, 8 };
    Sha256::process_blocks (state, zeros, 0);
    EXPECT_EQ (state, (Sha256::State { 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST (ShaRandom, KnownSequencesFromSeeds)
{
    struct Case
    {
        std::uint64_t seed;
        double cross;
        double expected[3];
    };
    const Case cases[] = {
        { 0, 0.0, { 0.9587453417383939, 0.47673807327559636, 0.2956474403142108 } },
        { 1150000000, 0.0, { 0.8490018711539455, 0.034214204418057156, 0.47015786973530377 } },
        { 1150000000, 0.5, { 0.7332483251190857, 0.12116134483859906, 0.5840037726061428 } },
    };
    for (const auto& c : cases)
    {
        const auto values = ShaRandom::generate_crossed (c.seed, 3, c.cross);
        ASSERT_EQ (values.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (values[k], c.expected[k], 1e-15) << c.seed << " cross " << c.cross << " value " << k;
    }
    EXPECT_EQ (ShaRandom::generate (0, 3), ShaRandom::generate_crossed (0, 3, 0.0));
    // A negative int32 seed arrives with all upper bits set: the complement of a small seed.
    const std::int32_t negative = -1;
    EXPECT_EQ (ShaRandom::generate ((std::uint64_t) (std::int64_t) negative, 3), ShaRandom::generate_crossed (0, 3, 1.0));
}

// A shorter request is the start of a longer one, across the round boundary at 8 values, and every
// thread sees the same values.
TEST (ShaRandom, PrefixesAndThreadsAgree)
{
    const auto longest = ShaRandom::generate (501000000, 100);
    for (const int count : { 0, 1, 7, 8, 9, 24, 36 })
    {
        const auto values = ShaRandom::generate (501000000, count);
        ASSERT_EQ (values.size(), (size_t) count);
        EXPECT_TRUE (std::equal (values.begin(), values.end(), longest.begin())) << count;
    }
    for (double v : longest)
    {
        EXPECT_GE (v, 0.0);
        EXPECT_LE (v, 1.0);
    }
    std::vector<double> from_thread;
    std::thread worker ([&] { from_thread = ShaRandom::generate (501000000, 100); });
    worker.join();
    EXPECT_EQ (from_thread, longest);
}

// The start phases follow the portable rand rule of the C standard from seed 1.
TEST (Random15, PortableSequence)
{
    Random15 sequence (1);
    for (const int expected : { 16838, 5758, 10113, 17515, 31051 })
        EXPECT_EQ (sequence.next(), expected);
}
}
