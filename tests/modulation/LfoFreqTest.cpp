#include "modulation/LfoFreq.h"

#include "core/Playhead.h"
#include "core/ReleasePool.h"
#include "params/PluginParam.h"
#include "processor/TestProcessor.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
// A rate, a tempo and a sync switch as host parameters, and a play head of a host that reports
// nothing (so its tempo is what the test stores).
class LfoFreqTest : public ::testing::Test
{
protected:
    static std::shared_ptr<PluginParam> make (test::OneHostParameter& host)
    {
        return std::make_shared<PluginParam> (*host.parameter, -1, 24);
    }

    juce::SharedResourcePointer<ReleasePool> pool;
    test::OneHostParameter rate_host { ParamDecl ("lf_rate", "", "").with_range (0.0f, 48.0f) };
    test::OneHostParameter tempo_host { ParamDecl ("lf_bpm", "", "").with_range (0.0f, 400.0f) };
    test::OneHostParameter sync_host { ParamDecl ("lf_sync", "", "").with_range (0.0f, 1.0f) };
    std::shared_ptr<PluginParam> rate = make (rate_host), tempo = make (tempo_host), sync = make (sync_host);
    test::TestProcessor processor;
    std::shared_ptr<Playhead> playhead = std::make_shared<Playhead> (processor);
    LfoFreq freq { tempo, rate, sync, playhead };
};
}

TEST_F (LfoFreqTest, RateTimesTempoOverFourBeats)
{
    struct Case
    {
        float rate, tempo;
        bool sync;
        double host_bpm, hz;
        const char* text;
    };
    const Case cases[] = {
        { 1.0f, 120.0f, false, 90.0, 0.5, "2000 ms = 0.5 hz" },
        { 4.0f, 120.0f, false, 90.0, 2.0, "500 ms = 2.0 hz" },
        { 0.015625f, 20.0f, false, 90.0, 0.015625 * 20.0 / 240.0, "768000 ms = 0.0 hz" },
        // Synced: the host's tempo, the tempo parameter ignored.
        { 1.0f, 120.0f, true, 90.0, 0.375, "2667 ms = 0.4 hz" },
        // A rate or tempo of 0 never repeats: an hour.
        { 0.0f, 120.0f, false, 90.0, 0.0, "3600000 ms = 0.0 hz" },
        { 1.0f, 0.0f, false, 90.0, 0.0, "3600000 ms = 0.0 hz" },
        { 1.0f, 120.0f, true, 0.0, 0.0, "3600000 ms = 0.0 hz" },
    };
    freq.set_sample_rate (48000.0);
    for (const auto& c : cases)
    {
        rate->set_value (c.rate);
        tempo->set_value (c.tempo);
        sync->set_value01 (c.sync ? 1.0f : 0.0f);
        playhead->bpm.store (c.host_bpm);
        const auto trace = juce::String (c.rate) + " at " + juce::String (c.tempo);
        EXPECT_NEAR (freq.get_hz (nullptr), c.hz, 1.0e-6) << trace;
        EXPECT_NEAR (freq.get_increment (nullptr), c.hz / 48000.0, 1.0e-10) << trace;
        EXPECT_NEAR (freq.get_period_ms (nullptr), c.hz > 0.0 ? 1000.0 / c.hz : 3600000.0, 1.0e-3) << trace;
        EXPECT_EQ (freq.get_period_text(), c.text) << trace;
    }
}
}

namespace vexa
{
TEST_F (LfoFreqTest, SyncWithoutAHostTempoAndMissingParts)
{
    // A host that never reported a tempo leaves the snapshot's 120.
    rate->set_value (2.0f);
    tempo->set_value (300.0f);
    sync->set_value01 (1.0f);
    EXPECT_NEAR (freq.get_hz (nullptr), 1.0, 1.0e-6);
    EXPECT_EQ (freq.get_period_text(), "1000 ms = 1.0 hz");
    // No increment before the owner is prepared.
    EXPECT_EQ (freq.get_increment (nullptr), 0.0);

    // Without a rate parameter there is nothing to run at.
    LfoFreq without_rate (tempo, nullptr, sync, playhead);
    EXPECT_EQ (without_rate.get_hz (nullptr), 0.0);
    EXPECT_EQ (without_rate.get_period_text(), "3600000 ms = 0.0 hz");

    // Periods round to whole milliseconds, halves away from zero: 12.5 ms reads 13.
    sync->set_value01 (0.0f);
    rate->set_value (48.0f);
    tempo->set_value (400.0f);
    EXPECT_EQ (freq.get_period_text(), "13 ms = 80.0 hz");
}
}
