#include "modulation/LfoFreq.h"

#include "core/Playhead.h"
#include "params/PluginParam.h"
#include "processor/TestProcessor.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // An LFO's tempo, rate and sync parameters with the LFO ranges, and a play head whose host
    // tempo the test sets.
    struct Rig
    {
        Rig()
            : bpm_host (ParamDecl ("lft_bpm", "BPM", "BPM").with_range (20, 400)),
              rate_host (ParamDecl ("lft_rate", "RATE", "RATE").with_range (0.015625f, 48).with_centre (1)),
              sync_host (ParamDecl ("lft_sync", "SYNC", "SYNC")),
              bpm (std::make_shared<PluginParam> (*bpm_host.parameter, -1, 24)),
              rate (std::make_shared<PluginParam> (*rate_host.parameter, -1, 24)),
              sync (std::make_shared<PluginParam> (*sync_host.parameter, -1, 24)),
              playhead (std::make_shared<Playhead> (processor)),
              freq (bpm, rate, sync, playhead)
        {
        }

        test::OneHostParameter bpm_host, rate_host, sync_host;
        std::shared_ptr<PluginParam> bpm, rate, sync;
        test::TestProcessor processor;
        std::shared_ptr<Playhead> playhead;
        LfoFreq freq;
    };
}

TEST (LfoFreq, RateIsCyclesPerFourBeatsOfTheChosenTempo)
{
    struct Case
    {
        const char* label;
        float rate, bpm;
        bool sync;
        double host_bpm;
        double hz;
        const char* text;
    };
    const Case cases[] = {
        { "one cycle per bar at 120", 1.0f, 120.0f, false, 90.0, 0.5, "2000 ms = 0.5 hz" },
        { "slowest rate at the slowest tempo", 0.015625f, 20.0f, false, 90.0, 0.015625 * 20.0 / 240.0, "768000 ms = 0.0 hz" },
        { "sync takes the host's tempo", 4.0f, 300.0f, true, 90.0, 1.5, "667 ms = 1.5 hz" },
        { "sync without a reported host tempo: 120", 2.0f, 300.0f, true, -1.0, 1.0, "1000 ms = 1.0 hz" },
        { "fastest rate", 48.0f, 400.0f, false, 90.0, 80.0, "13 ms = 80.0 hz" },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.rate->set_value (c.rate);
        rig.bpm->set_value (c.bpm);
        rig.sync->set_value01 (c.sync ? 1.0f : 0.0f);
        if (c.host_bpm > 0.0)
            rig.playhead->bpm.store (c.host_bpm);
        rig.freq.set_sample_rate (48000.0);

        EXPECT_NEAR (rig.freq.get_hz (nullptr), c.hz, c.hz * 1e-5) << c.label;
        EXPECT_NEAR (rig.freq.get_increment (nullptr), c.hz / 48000.0, c.hz * 1e-9) << c.label;
        EXPECT_NEAR (rig.freq.get_period_ms (nullptr), 1000.0 / c.hz, 1e-3 * 1000.0 / c.hz) << c.label;
        EXPECT_EQ (rig.freq.get_period_text(), juce::String (c.text)) << c.label;
    }
}

TEST (LfoFreq, NoFrequencyGivesAnHourLongPeriod)
{
    Rig rig;
    rig.rate->set_value (1.0f);
    rig.bpm->set_value (120.0f);
    // Without a rate parameter there is nothing to run at.
    LfoFreq without_rate (rig.bpm, nullptr, rig.sync, rig.playhead);
    EXPECT_EQ (without_rate.get_hz (nullptr), 0.0);
    EXPECT_EQ (without_rate.get_period_ms (nullptr), 3600000.0);
    EXPECT_EQ (without_rate.get_period_text(), "3600000 ms = 0.0 hz");
    // A host tempo of 0 while synced.
    rig.sync->set_value01 (1.0f);
    rig.playhead->bpm.store (0.0);
    EXPECT_EQ (rig.freq.get_period_ms (nullptr), 3600000.0);
    // No increment before the rate is known.
    EXPECT_EQ (rig.freq.get_increment (nullptr), 0.0);
}
}
