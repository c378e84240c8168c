#include "dsp/Diffuser.h"
#include "fx/SimpleCompressor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
// One 32-sample stereo sub-block at 48 kHz, as the engine renders it; loud enough to limit.
void fill_block (float* left, float* right, int offset)
{
    for (int i = 0; i < 32; ++i)
    {
        left[i] = 1.6f * std::sin (0.05f * static_cast<float> (i + offset));
        right[i] = 1.3f * std::sin (0.07f * static_cast<float> (i + offset));
    }
}

void BM_SimpleLimiterStereo32 (benchmark::State& state)
{
    vexa::SimpleLimiter limiter;
    limiter.prepare_for_rate (48000.0);
    // A fresh loud block every time (the copy is part of the measured time), so it always limits.
    float source_left[32], source_right[32], left[32], right[32];
    fill_block (source_left, source_right, 0);
    for (auto _ : state)
    {
        std::copy (source_left, source_left + 32, left);
        std::copy (source_right, source_right + 32, right);
        limiter.process_stereo (left, right, 32);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_SimpleLimiterStereo32);

// The effect block's setting: two stages, 50 ms, modulated.
void BM_StereoDiffuser32 (benchmark::State& state)
{
    vexa::StereoDiffuser diffuser (2, 50.0f, 27893172);
    diffuser.set_params (0.25f, 0.5f, -0.25f);
    diffuser.prepare (48000.0);
    float left[32], right[32];
    fill_block (left, right, 0);
    for (auto _ : state)
    {
        diffuser.process (left, right, 32);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_StereoDiffuser32);
}
