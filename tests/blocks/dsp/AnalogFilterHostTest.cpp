#include "blocks/dsp/AnalogFilterHost.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // Model i writes i + 1 into every sample, so the output tells which model is heard and how much.
    AnalogFilterHost make_host (int models)
    {
        AnalogFilterHost host;
        for (int m = 0; m < models; ++m)
            host.add_model ([m] (float* x, int n)
            {
                for (int i = 0; i < n; ++i)
                    x[i] = (float) (m + 1);
            });
        host.set_warmup (5000);
        host.set_fade_time (0.02f);
        host.prepare (44100.0);
        return host;
    }

    std::vector<float> run (AnalogFilterHost& host, int blocks)
    {
        std::vector<float> out;
        out.reserve ((size_t) blocks * 32);
        float x[32];
        test::RealtimeGuard guard;
        for (int b = 0; b < blocks; ++b)
        {
            host.process (x, 32);
            out.insert (out.end(), x, x + 32);
        }
        return out;
    }
}

TEST (AnalogFilterHost, WarmsUpThenCrossFadesLinearly)
{
    auto host = make_host (3);
    host.select_now (0);
    host.switch_to (1);
    ASSERT_TRUE (host.is_switching());

    const auto out = run (host, 200);
    // The warm-up runs in whole blocks: 157 blocks cover the 5000 samples.
    const int fade_start = 157 * 32;
    const int fade_steps = 881;   // floor (0.02f x 44100): the float fade time lies just below 0.02
    for (int i = 0; i < fade_start; ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << i;
    for (int i = 0; i < fade_steps; ++i)
        ASSERT_NEAR (out[(size_t) (fade_start + i)], 1.0f + (float) (i + 1) / (float) fade_steps, 1.0e-4f) << i;
    for (size_t i = (size_t) (fade_start + fade_steps); i < out.size(); ++i)
        ASSERT_EQ (out[i], 2.0f) << i;
    EXPECT_FALSE (host.is_switching());
    EXPECT_EQ (host.current, 1);
}

TEST (AnalogFilterHost, SwitchRequestsWhileSwitchingOrInvalidAreIgnored)
{
    auto host = make_host (3);
    host.select_now (0);
    host.switch_to (1);
    run (host, 10);
    host.switch_to (2);
    EXPECT_EQ (host.target, 1);

    for (int bad : { 3, -1, 1 })
    {
        auto idle = make_host (3);
        idle.select_now (1);
        idle.switch_to (bad);
        EXPECT_FALSE (idle.is_switching()) << bad;
    }

    // Selecting at once ends a switch under way.
    host.select_now (2);
    EXPECT_FALSE (host.is_switching());
    EXPECT_EQ (run (host, 1)[0], 3.0f);
}
}
