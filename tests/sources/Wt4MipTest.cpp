/*
 * Checks Wt4Mip, which builds a ladder of wavetables from four lane spectra; each level keeps half
 * the bins of the level before it, down to 4. Tables are read back with a direct DFT (bin_of). The
 * tests compare sizes and level counts with the spectrum length, check that each kept bin keeps
 * its magnitude at phase pi/2, that each level repeats frame 0 as a guard frame, and that phase
 * modes 1 and 2 scatter phases reproducibly. The second constructor argument selects the phase
 * mode.
 */
#include "sources/Wt4Mip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{
namespace
{
    // Bin j of a table's (1/N-scaled inverse) spectrum, read back with a forward DFT.
    std::complex<double> bin_of (const Wt4& table, int lane, int j)
    {
        // Sums sample i × e^(−2πi·j·i/length) over one lane. Because the table holds a 1/N-scaled
        // inverse, the sum gives bin j back at its original size.
        std::complex<double> sum = 0.0;
        for (int i = 0; i < table.length; ++i)
            sum += static_cast<double> (table.frames[static_cast<size_t> (i)].lane[lane])
                   * std::polar (1.0, -2.0 * M_PI * j * i / table.length);
        return sum;
    }

    // Four all-zero spectra of n values each, for cases that only need the sizes or that set a few
    // bins themselves.
    std::array<Spectrum, 4> silent_spectra (int n)
    {
        return { Spectrum (static_cast<size_t> (n)), Spectrum (static_cast<size_t> (n)),
                 Spectrum (static_cast<size_t> (n)), Spectrum (static_cast<size_t> (n)) };
    }
}

TEST (Wt4Mip, TableLengthAndLevelCountFollowTheSpectrumLength)
{
    // bins is the largest power of two that is at most the spectrum length (1000 gives 512, 1025
    // gives 1024). length is twice bins and order is log2 of length. The levels halve from bins
    // down to 4, so 1024 bins give 9 levels (1024, 512, …, 4).
    struct Case { int spectrum_values, bins, length, order, levels; };
    const Case cases[] = {
        { 1024, 1024, 2048, 11, 9 },   // 1024 .. 4 bins
        { 1000, 512, 1024, 10, 8 },    // 512 .. 4 bins
        { 1025, 1024, 2048, 11, 9 },
        { 8, 8, 16, 4, 2 },
        { 4, 4, 8, 3, 1 },
    };
    for (const auto& c : cases)
    {
        const Wt4Mip mip (silent_spectra (c.spectrum_values), 2);
        EXPECT_EQ (mip.bins, c.bins) << c.spectrum_values;
        EXPECT_EQ (mip.length, c.length) << c.spectrum_values;
        EXPECT_EQ (mip.order, c.order) << c.spectrum_values;
        ASSERT_EQ (static_cast<int> (mip.levels.size()), c.levels) << c.spectrum_values;
        EXPECT_EQ (mip.levels.size(), mip.owners.size());
        for (const auto* level : mip.levels)
        {
            EXPECT_EQ (level->length, c.length);
            // allocated is one frame more than length, to hold the guard frame.
            EXPECT_EQ (level->allocated, c.length + 1);
        }
    }
    // Two values are below the 4-bin floor, so no level is built.
    EXPECT_TRUE (Wt4Mip (silent_spectra (2), 2).levels.empty()) << "too short to hold a table";
}

TEST (Wt4Mip, EachLevelKeepsOnlyItsBinsAtTheirMagnitudeAndQuarterPhase)
{
    auto spectra = silent_spectra (1024);
    spectra[0][3] = { 0.6f, 0.8f };    // magnitude 1: only the magnitude is kept
    spectra[0][300] = { 0.5f, 0.0f };
    spectra[2][5] = { 0.0f, 2.0f };
    const Wt4Mip mip (spectra, 0);

    struct Case { int level, lane, bin; double magnitude; };
    const Case cases[] = {
        { 0, 0, 3, 1.0 }, { 0, 0, 300, 0.5 }, { 0, 2, 5, 2.0 }, { 0, 1, 3, 0.0 },
        { 1, 0, 300, 0.5 },   // 512 bins still hold bin 300
        { 2, 0, 300, 0.0 },   // 256 bins do not
        { 2, 0, 3, 1.0 },
        { 8, 0, 3, 1.0 },     // the last level keeps 4 bins
        { 8, 2, 5, 0.0 },
    };
    for (const auto& c : cases)
    {
        // Bin 300 is kept while a level still holds more than 300 bins (512 at level 1) and is
        // lost at 256. Bin 3 lasts down to level 8, which has 4 bins, but bin 5 does not.
        const auto x = bin_of (*mip.levels[static_cast<size_t> (c.level)], c.lane, c.bin);
        EXPECT_NEAR (std::abs (x), c.magnitude, 1e-4) << "level " << c.level << " lane " << c.lane << " bin " << c.bin;
        // A zero bin has no meaningful phase, so the phase is checked only where there is energy.
        if (c.magnitude > 0.0)
        {
            EXPECT_NEAR (std::arg (x), M_PI / 2.0, 1e-4) << "level " << c.level << " bin " << c.bin;
        }
    }

    // Each level's frame at index length must equal frame 0 in every lane.
    for (const auto* level : mip.levels)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (level->frames[static_cast<size_t> (level->length)].lane[k], level->frames[0].lane[k]) << "guard frame";
}

TEST (Wt4Mip, RandomPhasesAreReproducibleAndSpareTheTonalPeaks)
{
    auto spectra = silent_spectra (256);
    // Three equal bins in lane 1; their phases are compared with fixed values at levels 0 and 1.
    spectra[1][1] = spectra[1][2] = spectra[1][3] = 1.0f;
    // Phase mode 1: every bin from 0 on draws from the generator seeded 314159265, restarted per table.
    const Wt4Mip random (spectra, 1);
    // std::remainder wraps the phase difference into [−π, π], so a phase that is off by a whole
    // turn still matches.
    const double expected[] = { 1.7171909793255031, 0.7680929850587377, 2.0368198835523246 };
    for (int level : { 0, 1 })
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR (std::remainder (std::arg (bin_of (*random.levels[static_cast<size_t> (level)], 1, j)) - expected[j - 1], 2.0 * M_PI),
                         0.0, 1e-4) << "level " << level << " bin " << j;

    // Phase mode 2: a strong peak among weak bins keeps pi/2; the weak ones are scattered.
    auto mixed = silent_spectra (256);
    // Only bins strictly below the largest weak bin are scattered.
    for (int j = 10; j < 200; ++j)
        mixed[0][static_cast<size_t> (j)] = 0.01f + 1e-5f * static_cast<float> (j);
    // One bin far stronger than the weak ones, which is expected to keep the quarter phase.
    mixed[0][4] = 10.0f;
    // Two mips are built from the same input so that their frames can be compared bit for bit
    // below.
    const Wt4Mip a (mixed, 2), b (mixed, 2);
    const auto& table = *a.levels[0];
    EXPECT_NEAR (std::arg (bin_of (table, 0, 4)), M_PI / 2.0, 1e-4);
    int away_from_quarter = 0;
    for (int j = 10; j < 200; ++j)
    {
        const auto x = bin_of (table, 0, j);
        ASSERT_NEAR (std::abs (x), 0.01 + 1e-5 * j, 1e-4) << j;
        // Counts the weak bins whose phase lies more than 0.1 rad from π/2.
        away_from_quarter += std::abs (std::arg (x) - M_PI / 2.0) > 0.1;
    }
    // More than 150 of the 190 weak bins must be scattered, which leaves room for a few to land
    // near π/2 by chance.
    EXPECT_GT (away_from_quarter, 150);
    for (size_t i = 0; i < table.frames.size(); ++i)
        ASSERT_EQ (table.frames[i].lane[0], b.levels[0]->frames[i].lane[0]) << i;
}
}
