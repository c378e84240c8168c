/*
 * Measures the cost of one wavetable player voice rendering 32-sample blocks at 48 kHz. It builds
 * a four-layer set of harmonic spectra with flat envelopes and starts a note on it. It then times
 * repeated parameter updates and renders, and reports each rendered sample as one item.
 */
#include "sources/Wt4Player.h"

#include <benchmark/benchmark.h>

namespace
{
// One voice's wavetable player on 32-sample blocks at 48 kHz, with a re-synthesis-sized set
// (four 1024-bin layers of 40 partials, 512-value envelopes).
void BM_Wt4Player32 (benchmark::State& state)
{
    auto set = std::make_shared<vexa::NMFSet> (true);
    for (size_t k = 0; k < 4; ++k)
    {
        auto spec = std::make_shared<vexa::WtSpec> (1024);
        // The first argument runs 8, 16, … 320 and the amplitude runs 1, 1/2, … 1/40, so the
        // partials fall off as 1/p.
        for (int p = 1; p <= 40; ++p)
            spec->set_partial (p * 8, 1.0f / static_cast<float> (p), 0.0f);
        set->specs[k] = spec;
        auto env = std::make_shared<vexa::WtEnv>();
        env->values.assign (512, 0.8f);
        set->envs[k] = env;
    }
    auto sample = std::make_shared<vexa::Wt4Sample> (set);

    vexa::Wt4Player player (2);
    player.prepare (48000.0);
    player.start (sample, 0.3f, 440.0f);
    float block[32];
    for (auto _ : state)
    {
        // set_params is timed together with render, once per block.
        player.set_params (0.2f, 0.3f, 0.5f, 0.5f);
        player.render (block, 32, 440.0f);
        benchmark::DoNotOptimize (block);
    }
    // Each iteration renders 32 samples, so the rate reads as samples per second.
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_Wt4Player32);
}
