/*
 * Checks a registry of bandlimited saw, triangle and sine lookup tables kept per sample rate.
 * get_for_rate hands out a shared set, building it only when its rate has none, and release
 * removes the set from the registry only when its last holder lets go. The fixture captures the
 * instance log so a test can count the "Generated synth waves" lines, which the tests expect once
 * per set built. Spectral checks run a direct Fourier sum over one cycle of a table to find its
 * highest harmonic with energy.
 */
#include "blocks/dsp/BandlimitedWaveLookupTables.h"
#include "core/InstanceLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace vexa
{
namespace
{
class BandlimitedWaveLookupTablesTest : public test::UserFoldersTest
{
protected:
    // The base fixture is set up before the log is made, and TearDown undoes the two in reverse
    // order, so the log never outlives the user folders.
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        log = std::make_unique<test::InstanceLog>();
    }
    void TearDown() override
    {
        log.reset();
        UserFoldersTest::TearDown();
    }

    // Counts static log texts that begin with the build prefix and end in " ms", so repeated
    // fetches of a rate that already has a set must leave the count unchanged.
    int build_lines() const
    {
        int n = 0;
        for (const auto& t : log->static_texts())
            n += t.startsWith ("Generated synth waves: ") && t.endsWith (" ms") ? 1 : 0;
        return n;
    }

    std::unique_ptr<test::InstanceLog> log;
};

// Amplitude of harmonic m of one cycle of the table (its 1023 distinct points).
double harmonic (const juce::dsp::LookupTableTransform<float>& table, int m)
{
    constexpr int n = BandlimitedWaveLookupTables::points_per_table - 1;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // x runs from 0 to (n - 1) / n, so the repeated end point of the cycle is not summed
        // twice.
        const double x = (double) i / n;
        const double y = table.processSampleUnchecked ((float) x);
        re += y * std::cos (juce::MathConstants<double>::twoPi * m * x);
        im += y * std::sin (juce::MathConstants<double>::twoPi * m * x);
    }
    // The factor 2 / n turns the sum into an amplitude: a unit sine at harmonic m sums to n / 2 in
    // that bin, which gives 1.
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

// The highest harmonic of the table with energy (above 1e-5).
int highest_harmonic (const juce::dsp::LookupTableTransform<float>& table)
{
    int highest = 0;
    // With 1023 points, harmonics up to 511 are distinct, so m stays below that.
    for (int m = 1; m < 511; ++m)
        if (harmonic (table, m) > 1.0e-5)
            highest = m;
    return highest;
}
}

// A set per rate, shared while someone holds it, gone with its last holder.
TEST_F (BandlimitedWaveLookupTablesTest, OneSetPerRateSharedAndReleased)
{
    // Counts are compared with this starting value, because sets made outside this test may
    // already be registered.
    const int before = BandlimitedWaveLookupTables::count_registered();
    auto a = BandlimitedWaveLookupTables::get_for_rate (44100.0);
    auto b = BandlimitedWaveLookupTables::get_for_rate (44100.0);
    EXPECT_EQ (a.get(), b.get());
    EXPECT_EQ (build_lines(), 1);

    auto c = BandlimitedWaveLookupTables::get_for_rate (48000.0);
    EXPECT_NE (c.get(), a.get());
    EXPECT_EQ (c->sample_rate, 48000.0);
    EXPECT_EQ (build_lines(), 2);
    EXPECT_EQ (BandlimitedWaveLookupTables::count_registered(), before + 2);

    BandlimitedWaveLookupTables::release (c);
    EXPECT_EQ (BandlimitedWaveLookupTables::count_registered(), before + 1);
    // b still holds the 44.1 kHz set, so releasing a leaves its entry in place; only releasing b
    // removes it.
    BandlimitedWaveLookupTables::release (a);
    EXPECT_EQ (BandlimitedWaveLookupTables::count_registered(), before + 1);
    BandlimitedWaveLookupTables::release (b);
    EXPECT_EQ (BandlimitedWaveLookupTables::count_registered(), before);
}

// Every harmonic below half the rate, none above: at 44.1 kHz table 41 (12.2 kHz) holds one,
// table 22 (452.9 Hz) 48, table 30 (1813 Hz) 12.
TEST_F (BandlimitedWaveLookupTablesTest, TablesHoldTheHarmonicsBelowHalfTheRate)
{
    auto t = BandlimitedWaveLookupTables::get_for_rate (44100.0);
    struct Case { int table; int saw_highest; int triangle_highest; };
    // A triangle has only odd harmonics, so its highest one is the odd number at or below the
    // saw's: 47 for 48, 11 for 12.
    const Case cases[] = { { 41, 1, 1 }, { 22, 48, 47 }, { 30, 12, 11 } };
    for (auto& c : cases)
    {
        EXPECT_EQ (highest_harmonic (*t->saw_up_tables[c.table]), c.saw_highest) << c.table;
        EXPECT_EQ (highest_harmonic (*t->saw_down_tables[c.table]), c.saw_highest) << c.table;
        EXPECT_EQ (highest_harmonic (*t->tri_tables[c.table]), c.triangle_highest) << c.table;
    }
    // Shapes: the saw rises through 0 to +1 before half the cycle, the triangle peaks at a
    // quarter; harmonic m of the saw has amplitude 2 / (pi m).
    const auto& saw = *t->saw_up_tables[22];
    EXPECT_NEAR (saw.processSampleUnchecked (0.25f), 0.5f, 0.02f);
    EXPECT_NEAR (t->saw_down_tables[22]->processSampleUnchecked (0.25f), -0.5f, 0.02f);
    // 2 / (3 pi) is about 0.212.
    EXPECT_NEAR (harmonic (saw, 3), 2.0 / (juce::MathConstants<double>::pi * 3.0), 1e-3);
    EXPECT_NEAR (t->tri_tables[22]->processSampleUnchecked (0.25f), 1.0f, 0.02f);
    EXPECT_NEAR (t->tri_tables[22]->processSampleUnchecked (0.75f), -1.0f, 0.02f);
    EXPECT_NEAR (t->sine_table.processSampleUnchecked (0.25f), 1.0f, 1e-4f);
    BandlimitedWaveLookupTables::release (t);
}

// Threads asking for one rate at once get one set, built once; the last release removes it.
TEST_F (BandlimitedWaveLookupTablesTest, ThreadsAskingForOneRateShareOneSet)
{
    const int before = BandlimitedWaveLookupTables::count_registered();
    constexpr int thread_count = 4;
    std::vector<BandlimitedWaveLookupTables::Ptr> held (thread_count);
    std::vector<std::thread> threads;
    std::atomic<bool> go { false };
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back ([&, t]
        {
            // Every thread spins until go is set, so all four call get_for_rate at nearly the same
            // moment, each fetching, releasing and fetching 8 kHz again to race a release against
            // a build.
            while (! go.load())
                std::this_thread::yield();
            auto first = BandlimitedWaveLookupTables::get_for_rate (8000.0);
            BandlimitedWaveLookupTables::release (first);
            held[(size_t) t] = BandlimitedWaveLookupTables::get_for_rate (8000.0);
        });
    go = true;
    for (auto& t : threads)
        t.join();

    for (auto& h : held)
        EXPECT_EQ (h.get(), held[0].get());
    EXPECT_EQ (BandlimitedWaveLookupTables::count_registered(), before + 1);
    for (auto& h : held)
        BandlimitedWaveLookupTables::release (h);
    EXPECT_EQ (BandlimitedWaveLookupTables::count_registered(), before);
}

TEST_F (BandlimitedWaveLookupTablesTest, TableChoiceFollowsThePitch)
{
    auto t = BandlimitedWaveLookupTables::get_for_rate (44100.0);
    // MIDI note to hertz with note 69 at 440 Hz: note 0 is about 8.18 Hz.
    auto hz = [] (double note) { return (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0)); };
    // Frequencies of zero or below and the lowest note map to table 0, and notes past the top
    // clamp to 41, the last table.
    const std::pair<float, int> cases[] = { { 440.0f, 22 }, { hz (0.0), 0 }, { hz (128.0), 41 }, { hz (140.0), 41 },
                                            { hz (71.0), 23 }, { 0.0f, 0 }, { -50.0f, 0 } };
    for (auto& c : cases)
        EXPECT_EQ (t->table_index (c.first), c.second) << c.first;
    BandlimitedWaveLookupTables::release (t);
}
}
