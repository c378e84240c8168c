/*
 * Times the analog filter models and the ladder paths at 48 kHz on 32-sample blocks, with cutoff
 * 1200 Hz and resonance 0.5 set every block. BM_AnalogModelVoice is instantiated once per model
 * with its factory and runs one instance per channel. The ladder benchmarks compare three paths:
 * the single-instance path, the pair path and the grouped path. For the grouped path,
 * run_ladder_group builds k voices of left and right ladders with their buffers and jobs, and
 * BM_LadderGroupWith forces one kernel around it, then restores the best one. The multimode filter
 * is timed with one filter per channel.
 */
#include "blocks/dsp/AnalogFilterModels.h"
#include "blocks/dsp/LadderGroup.h"
#include "blocks/dsp/MultimodeFilter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
// The input at sample t: a quiet sine of the given step, its phase restarting every 4096 samples.
float test_signal (int t, float step = 0.05f)
{
    // Masking t with 4095 bounds the sin argument below 4096 x step (about 205 at step 0.05), so
    // precision does not fall off as t grows.
    return 0.25f * std::sin (step * static_cast<float> (t & 4095));
}

// One voice is a left and a right instance; an item is one sample of that voice.
template <typename Model, std::shared_ptr<Model> (*make)()>
void BM_AnalogModelVoice (benchmark::State& state)
{
    auto left = make();
    auto right = make();
    left->prepare (48000.0);
    right->prepare (48000.0);
    float l[32], r[32];
    int t = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i, ++t)
            l[i] = r[i] = test_signal (t);
        // set runs inside the timed loop, so its cost is counted with process.
        left->set (1200.0f, 0.5f);
        right->set (1200.0f, 0.5f);
        left->process (l, 32);
        right->process (r, 32);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK_TEMPLATE (BM_AnalogModelVoice, vexa::Oberheim1Filter, vexa::make_oberheim1_filter)->Name ("SIMPLE");
BENCHMARK_TEMPLATE (BM_AnalogModelVoice, vexa::ValimakiLadder, vexa::make_valimaki_ladder)->Name ("LADDER");
BENCHMARK_TEMPLATE (BM_AnalogModelVoice, vexa::SteinerParker1Filter, vexa::make_steiner_parker1_filter)->Name ("DIRTY");
BENCHMARK_TEMPLATE (BM_AnalogModelVoice, vexa::SteinerParkerFilter24, vexa::make_steiner_parker_filter24)->Name ("DIRTY_B");
BENCHMARK_TEMPLATE (BM_AnalogModelVoice, vexa::DiodeFilter, vexa::make_diode_filter)->Name ("ACID");
BENCHMARK_TEMPLATE (BM_AnalogModelVoice, vexa::Korg1Filter, vexa::make_korg1_filter)->Name ("CREAM");

// The analog filter block's settled ladder: both channels through the pair path.
void BM_LadderPairVoice (benchmark::State& state)
{
    auto left = vexa::make_valimaki_ladder();
    auto right = vexa::make_valimaki_ladder();
    left->prepare (48000.0);
    right->prepare (48000.0);
    float l[32], r[32];
    int t = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i, ++t)
        {
            l[i] = test_signal (t);
            // A slightly different step gives the right channel its own signal, so the pair path
            // never sees two identical inputs.
            r[i] = test_signal (t, 0.051f);
        }
        left->set (1200.0f, 0.5f);
        right->set (1200.0f, 0.5f);
        vexa::process_ladder_pair (*left, *right, l, r, 32);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_LadderPairVoice)->Name ("LADDER_PAIR");

// The settled ladders of k voices run as one group, as the engine runs a filter chain's place
// across its voices; an item is one sample of one voice. The ladder kernel is the processor's
// best, or the one named, to compare them on one machine.
void run_ladder_group (benchmark::State& state)
{
    const auto voices = static_cast<size_t> (state.range (0));
    std::vector<std::shared_ptr<vexa::ValimakiLadder>> ladders;
    // Buffers 2v and 2v+1 hold voice v's left and right channels. jobs keeps raw pointers into
    // these arrays, so buffers must not be resized once the jobs are built. The ladders vector
    // keeps the filter objects alive.
    std::vector<std::array<float, 32>> buffers (2 * voices);
    std::vector<vexa::LadderJob> jobs;
    for (size_t v = 0; v < voices; ++v)
    {
        auto left = vexa::make_valimaki_ladder();
        auto right = vexa::make_valimaki_ladder();
        left->prepare (48000.0);
        right->prepare (48000.0);
        jobs.push_back ({ left.get(), right.get(), buffers[2 * v].data(), buffers[2 * v + 1].data() });
        ladders.push_back (std::move (left));
        ladders.push_back (std::move (right));
    }
    int t = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i, ++t)
            for (size_t b = 0; b < buffers.size(); ++b)
                buffers[b][(size_t) i] = test_signal (t, 0.05f + 0.001f * (float) b);
        for (auto& ladder : ladders)
            ladder->set (1200.0f, 0.5f);
        vexa::process_ladder_group (jobs.data(), static_cast<int> (voices), 32);
        benchmark::DoNotOptimize (buffers.data());
    }
    // Items are voice-samples, so with Arg 8 each iteration adds 32 x 8 = 256.
    state.SetItemsProcessed (state.iterations() * 32 * static_cast<int64_t> (voices));
}

void BM_LadderGroup (benchmark::State& state)
{
    run_ladder_group (state);
}
BENCHMARK (BM_LadderGroup)->Name ("LADDER_GROUP")->Arg (1)->Arg (2)->Arg (4)->Arg (8);

template <vexa::LadderKernel kernel>
void BM_LadderGroupWith (benchmark::State& state)
{
    // A kernel the processor cannot run is reported as an error and skipped instead of executed.
    if (! vexa::ladder_kernel_runs_here (kernel))
    {
        state.SkipWithError ("this processor lacks the instructions");
        return;
    }
    // The chosen kernel stays in effect after this function returns, so the best one is put back
    // once the run ends. The skip path above never changes the kernel.
    vexa::use_ladder_kernel (kernel);
    run_ladder_group (state);
    vexa::use_ladder_kernel (vexa::best_ladder_kernel());
}
BENCHMARK_TEMPLATE (BM_LadderGroupWith, vexa::LadderKernel::baseline)->Name ("LADDER_GROUP_BASELINE")->Arg (1)->Arg (8);
BENCHMARK_TEMPLATE (BM_LadderGroupWith, vexa::LadderKernel::avx)->Name ("LADDER_GROUP_AVX")->Arg (1)->Arg (8);
BENCHMARK_TEMPLATE (BM_LadderGroupWith, vexa::LadderKernel::avx_fma)->Name ("LADDER_GROUP_AVX_FMA")->Arg (1)->Arg (2)->Arg (4)->Arg (8);

// The multimode block's single routing: one filter per channel.
void BM_MultimodeFilterVoice (benchmark::State& state)
{
    vexa::MultimodeFilter left, right;
    // set_ramp_time is called before prepare on both filters, and mode 3 stays fixed for the whole
    // run.
    for (auto* f : { &left, &right })
    {
        f->set_ramp_time (0.01f);
        f->prepare (48000.0);
        f->set_drive_exp (0.0f);
        f->set_mode (3);
    }
    float l[32], r[32];
    int t = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i, ++t)
            l[i] = r[i] = test_signal (t);
        for (auto* f : { &left, &right })
        {
            f->set_cutoff (1200.0f);
            f->set_resonance (0.5f);
        }
        // Input and output are the same buffer, so each filter runs in place.
        left.process (l, l, 32);
        right.process (r, r, 32);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}
BENCHMARK (BM_MultimodeFilterVoice);
}
