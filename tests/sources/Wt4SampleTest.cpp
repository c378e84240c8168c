/*
 * Checks how Wt4Sample is built from an NMFSet. The tests cover eight mipmapped members built from
 * ever fewer of the set's partials, and the pitch used for unset, zero, negative or NaN set
 * pitches. A null, empty or unreadable set must give a silent sample named "empty". A grain source
 * must be present only when the set carries a grain analysis. build can be called on an existing
 * sample to rebuild it from a changed set.
 */
#include "sources/Wt4Sample.h"

#include "TestSets.h"
#include "sources/Grain4Src.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vexa
{
TEST (Wt4Sample, EightMembersFromEverFewerPartials)
{
    // Seven partials of distinct strength per layer, strongest at bin 10.
    auto set = std::make_shared<NMFSet> (true);
    // Bins 10, 15, …, 40 with magnitudes from 1.0 down to 0.4, the same in all four layers.
    for (size_t k = 0; k < 4; ++k)
    {
        auto spec = std::make_shared<WtSpec> (1024);
        for (int p = 0; p < 7; ++p)
            spec->set_partial (10 + 5 * p, 1.0f - 0.1f * static_cast<float> (p), 0.0f);
        set->specs[k] = spec;
    }
    const Wt4Sample sample (set);
    // The set's pitch was never assigned here, and the sample reports 110 Hz.
    EXPECT_EQ (sample.pitch, 110.0);
    ASSERT_EQ (sample.mips->members.size(), 8u);
    EXPECT_EQ (sample.mips->last, 7);
    EXPECT_EQ (sample.grain_src, nullptr);

    // A partial counts as present when its DFT magnitude in lane 3 of the member's first level is
    // above 0.05.
    const int partials_per_member[] = { 7, 1, 1, 1, 4, 3, 2, 1 };
    for (size_t m = 0; m < 8; ++m)
    {
        const auto& table = *sample.mips->members[m]->levels[0];
        ASSERT_EQ (table.length, 2048);
        int present = 0;
        for (int p = 0; p < 7; ++p)
        {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < table.length; ++i)
                sum += static_cast<double> (table.frames[static_cast<size_t> (i)].lane[3]) * std::polar (1.0, -2.0 * M_PI * (10 + 5 * p) * i / 2048.0);
            present += std::abs (sum) > 0.05;
        }
        EXPECT_EQ (present, partials_per_member[m]) << "member " << m;
    }
    EXPECT_FALSE (set->specs[0]->sorted) << "building leaves the set's layers untouched";

    Wt4Sample rebuilt (set);
    set->pitch = 0.0;
    // build is run again on an existing sample after the set's pitch is set to 0.
    rebuilt.build (*set);
    EXPECT_EQ (rebuilt.pitch, 220.0) << "a pitch of 0 or less plays as 220 Hz";

    // The empty set, a null set and an unreadable set all give the silent sample.
    auto unreadable = std::make_shared<NMFSet> (true);
    unreadable->specs[1] = nullptr;
    // The inputs are a null pointer, a set with layer 1 cleared, and an untouched new set.
    for (const auto& s : { std::shared_ptr<NMFSet>(), unreadable, std::make_shared<NMFSet> (true) })
    {
        const Wt4Sample silent (s);
        EXPECT_EQ (silent.name, "empty");
        EXPECT_EQ (silent.pitch, 110.0);
        EXPECT_EQ (silent.get_length(), 0.2) << "no grain source: the set's own length";
        EXPECT_EQ (silent.env->count, 0);
        ASSERT_EQ (silent.get_mip_count(), 8);
        EXPECT_EQ (silent.mips->last, 7);
        EXPECT_EQ (silent.get_table_length(), 2048);
        // Each frame of member 0's first level must be silent.
        for (const auto& frame : silent.mips->members[0]->levels[0]->frames)
            ASSERT_EQ (frame.lane[0], 0.0f);
    }
}

TEST (Wt4Sample, SetsThatCannotPlayGiveTheEmptySampleAndPitchZeroPlaysAt220)
{
    // Each case changes a new set named "mine". A pitch of 0 or less plays at 220 Hz and keeps the
    // name. A NaN pitch, envelopes of unequal length, or pitch 0 with no sample rate each give the
    // empty 110 Hz sample.
    struct Case { const char* name; std::function<void (NMFSet&)> change; double pitch; const char* sample_name; };
    const Case cases[] = {
        { "pitch 0", [] (NMFSet& s) { s.pitch = 0.0; }, 220.0, "mine" },
        { "negative pitch", [] (NMFSet& s) { s.pitch = -5.0; }, 220.0, "mine" },
        { "NaN pitch", [] (NMFSet& s) { s.pitch = std::nan (""); }, 110.0, "empty" },
        { "unequal envelopes", [] (NMFSet& s) { s.envs[1]->values.push_back (1.0f); }, 110.0, "empty" },
        { "pitch 0 and no rate", [] (NMFSet& s) { s.pitch = 0.0; s.sample_rate = 0.0; }, 110.0, "empty" },
    };
    for (const auto& c : cases)
    {
        auto set = std::make_shared<NMFSet> (true);
        set->name = "mine";
        set->duration = 0.5;
        c.change (*set);
        const Wt4Sample sample (set);
        EXPECT_EQ (sample.pitch, c.pitch) << c.name;
        EXPECT_EQ (sample.name, c.sample_name) << c.name;
    }
}

TEST (Wt4Sample, ASetWithAGrainAnalysisCarriesItsGrainSource)
{
    // A set without a grain analysis.
    Wt4Sample plain (test::harmonic_set());
    EXPECT_EQ (plain.grain_src, nullptr);

    Wt4Sample grains (test::harmonic_set_with_grains());
    ASSERT_NE (grains.grain_src, nullptr);
    EXPECT_FALSE (grains.grain_src->is_empty());
    // The cycle marks are 200 samples apart, and psola->median reads 200.
    EXPECT_EQ (grains.grain_src->psola->median, 200.0f);
    EXPECT_DOUBLE_EQ (grains.get_length(), 0.5) << "the grain source's length, not the set's";
}
}
