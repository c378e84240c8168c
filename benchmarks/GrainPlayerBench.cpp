#include "sources/Grain4PsolaPlayer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A two-second grain source at 44100 Hz: four layers of a 220.5 Hz tone with ten partials,
// marked every period.
std::shared_ptr<vexa::Grain4Src> tone_source()
{
    static const auto src = [] {
        vexa::Grain4Set g;
        std::vector<float> x (88200);
        for (size_t i = 0; i < x.size(); ++i)
            for (int p = 1; p <= 10; ++p)
                x[i] += 0.1f / static_cast<float> (p) * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * p * static_cast<double> (i) / 200.0));
        g.layers.assign (4, x);
        g.sample_rate = 44100.0;
        g.pitch = 220.5;
        g.duration = 2.0;
        for (int m = 0; m < 88200; m += 200)
            g.cycle_marks.push_back (m);
        vexa::NMFSet set (true);
        return std::make_shared<vexa::Grain4Src> (g.to_var(), set);
    }();
    return src;
}

// One voice's grain player on 32-sample blocks at 48 kHz with diffusion on, the position sweeping.
// The ns_per_sample counter is the time per voice-sample.
void BM_Grain4Player32 (benchmark::State& state)
{
    const int mode = static_cast<int> (state.range (0));
    auto src = tone_source();
    vexa::Grain4PsolaPlayer player;
    player.prepare (48000.0);
    player.start (src, 0.2f, 440.0f, 0.0f, 0.5f, 0.5f, mode);
    float block[32];
    float pos = 0.0f;
    for (auto _ : state)
    {
        pos = pos < 1.0f ? pos + 1.0e-4f : 0.0f;
        player.set_params (pos, 0.2f, 0.5f);
        player.render (block, 32, 440.0f, 0.5f);
        benchmark::DoNotOptimize (block);
    }
    state.SetItemsProcessed (state.iterations() * 32);
    state.counters["ns_per_sample"] = benchmark::Counter (32.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 0 "WAVE", 1 "SOFT" (the phase vocoder), 2 "GRAIN", 3 "FLAT".
BENCHMARK (BM_Grain4Player32)->Arg (0)->Arg (1)->Arg (2)->Arg (3);
}
