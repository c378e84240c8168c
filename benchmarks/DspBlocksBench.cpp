/*
 * Times two per-sample DSP blocks on one fixed 32-sample block at 48 kHz: a highpass biquad with
 * saturation off and on, and a Hilbert allpass pair giving in-phase and quadrature outputs.
 */
#include "dsp/Biquad.h"
#include "dsp/HilbertAllpassPair.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// One 32-sample sub-block at 48 kHz, as the engine renders it.
void fill_block (float* x)
{
    // The block is filled only once. The biquad then filters in place, so every pass after the
    // first filters the previous pass's output.
    for (int i = 0; i < 32; ++i)
        x[i] = std::sin (0.05f * static_cast<float> (i));
}

void BM_BiquadHighpass32 (benchmark::State& state)
{
    vexa::Biquad biquad;
    biquad.frequency = 10.0f;
    // The registered argument 0 or 1 turns saturation off or on.
    biquad.saturate = state.range (0) != 0;
    biquad.set_highpass (48000.0);
    float block[32];
    fill_block (block);
    for (auto _ : state)
    {
        biquad.process_block (block, 32);
        benchmark::DoNotOptimize (block);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_BiquadHighpass32)->Arg (0)->Arg (1)->ArgName ("saturate");

void BM_HilbertAllpassPair32 (benchmark::State& state)
{
    vexa::HilbertAllpassPair hilbert;
    float block[32], in_phase[32], quadrature[32];
    fill_block (block);
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
        {
            // The pair returns two values per input sample, and the loop splits them into separate
            // buffers.
            const auto [a, b] = hilbert.process (block[i]);
            in_phase[i] = a;
            quadrature[i] = b;
        }
        benchmark::DoNotOptimize (in_phase);
        benchmark::DoNotOptimize (quadrature);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_HilbertAllpassPair32);
}
