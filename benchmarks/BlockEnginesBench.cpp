/*
 * Times the multiband compressor and the chorus engine on 32-sample stereo blocks at 48 kHz. Each
 * benchmark refills both channels every iteration from a counter kept across iterations, so the
 * input keeps moving instead of repeating one block.
 */
#include "fx/Juno60Chorus.h"
#include "fx/MultibandCompressor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Writes the next 32 samples of two sines with different steps into l and r, and advances t by 32.
// Masking t with 8191 restarts each sine's phase every 8192 samples, which keeps the sin argument
// below about 254 for the left channel.
void fill (float* l, float* r, int& t)
{
    for (int i = 0; i < 32; ++i, ++t)
    {
        l[i] = 0.3f * std::sin (0.031f * static_cast<float> (t & 8191));
        r[i] = 0.3f * std::sin (0.047f * static_cast<float> (t & 8191));
    }
}

// An item is one stereo sample.
void BM_MultibandCompressor (benchmark::State& state)
{
    vexa::MultibandCompressor c;
    c.prepare (48000.0);
    // The low and high bands are switched on explicitly; the mid band gets a negative amount and
    // the outer bands positive ones.
    c.use_low = c.use_high = true;
    c.low_amount = 0.5f;
    c.mid_amount = -0.5f;
    c.high_amount = 0.8f;
    float l[32], r[32];
    int t = 0;
    for (auto _ : state)
    {
        fill (l, r, t);
        c.process (l, r, 32);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    // Each iteration counts 32 items, one per stereo sample.
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_MultibandCompressor);

void BM_Juno60Chorus (benchmark::State& state)
{
    vexa::Juno60Chorus c;
    c.prepare (48000.0);
    c.set_mode (0);
    c.set_mix (0.44f);
    float l[32], r[32];
    int t = 0;
    for (auto _ : state)
    {
        fill (l, r, t);
        c.process (l, r, 32);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_Juno60Chorus);
}
