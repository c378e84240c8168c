/*
 * Times each effect engine on one 32-sample stereo sub-block per iteration at 48 kHz. run_blocks
 * owns the input and output buffers, refills the input from two sines that continue from block to
 * block, and hands both buffers to a callable. run_engine prepares an engine and plugs its process
 * (in, out, 32) into that loop. The four-tap delay and the looper prepare themselves and call
 * run_blocks with their own lambda. Registered arguments are percentages, divided by 100 into the
 * engine's setting.
 */
#include "fx/Chorus.h"
#include "fx/CloudsReverb.h"
#include "fx/GrainFx.h"
#include "fx/MicroLooper.h"
#include "fx/Phaser.h"
#include "fx/Shimmer2.h"
#include "fx/SimpleReverb.h"
#include "fx/StereoDelay.h"
#include "fx/StereoDelay2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;

// One 32-sample stereo sub-block per iteration at 48 kHz, with a fresh input each time; the
// counter reports stereo samples, so the time per item is ns per stereo sample.
template <typename Run>
void run_blocks (benchmark::State& state, Run&& run)
{
    // out is reused every iteration, and the engines write into it.
    vexa::StereoBuffer in (32), out (32);
    int offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
        {
            in.left.data[i] = 0.5f * std::sin (0.05f * (float) (i + offset));
            in.right.data[i] = 0.4f * std::sin (0.07f * (float) (i + offset));
        }
        // Advancing offset by 32 makes each block continue the sines instead of repeating the same
        // 32 samples.
        offset += 32;
        run (in, out);
        benchmark::DoNotOptimize (out.left.data);
        benchmark::DoNotOptimize (out.right.data);
    }
    state.SetItemsProcessed (state.iterations() * 32);
}

template <typename Engine>
void run_engine (benchmark::State& state, Engine& engine)
{
    engine.prepare (rate);
    // prepare runs once, before the timed loop, after the caller has set the engine's fields.
    run_blocks (state, [&] (const vexa::StereoBuffer& in, vexa::StereoBuffer& out) { engine.process (in, out, 32); });
}

// The blocks' default settings.
void BM_Chorus (benchmark::State& state)
{
    vexa::Chorus chorus;
    chorus.rate = 0.3f;
    chorus.depth = 0.3f;
    // Args 40 and 100 give thick 0.4 and 1.0.
    chorus.thick = (float) state.range (0) / 100.0f;
    run_engine (state, chorus);
}
BENCHMARK (BM_Chorus)->Arg (40)->Arg (100);

void BM_SimpleReverb (benchmark::State& state)
{
    vexa::SimpleReverb reverb;
    reverb.output_gain = 0.7f;
    run_engine (state, reverb);
}
BENCHMARK (BM_SimpleReverb);

void BM_Phaser (benchmark::State& state)
{
    vexa::Phaser phaser;
    phaser.rate = 0.1f;
    run_engine (state, phaser);
}
BENCHMARK (BM_Phaser);

void BM_StereoDelay2 (benchmark::State& state)
{
    vexa::StereoDelay2 delay (5000);
    delay.feedback = 0.2f;
    delay.time_ms = 500.0f;
    delay.low_cut_hz = 20.0f;
    run_engine (state, delay);
}
BENCHMARK (BM_StereoDelay2);

// The shimmer's setting.
void BM_StereoDelay (benchmark::State& state)
{
    vexa::StereoDelay delay (1000);
    // Here prepare comes before the tap times, cross feedback and mix are set, whereas run_engine
    // prepares after the settings.
    delay.prepare (rate);
    delay.set_tap_times (550.0f, 930.0f, 720.0f, 811.0f);
    delay.set_cross_feedback (1.0f);
    delay.set_mix_and_feedback (1.0f, 0.5f);
    run_blocks (state, [&] (const vexa::StereoBuffer& in, vexa::StereoBuffer& out) { delay.process (in, out, 32); });
}
BENCHMARK (BM_StereoDelay);

// Calm 0 (a hundred short grains a second, about two sounding) and 0.5 (about seven long ones).
void BM_GrainFx (benchmark::State& state)
{
    // The grain parameters are derived from calm. With calm 0.5, the first is 0.5 x 10 + 2 = 7 and
    // the second is 0.125 x 9 + 0.02 = 1.145. With calm 0 they are 2 and 0.02.
    const float calm = (float) state.range (0) / 100.0f;
    vexa::GrainFx grains (20, 10.0f);
    grains.set_params (calm * 10.0f + 2.0f, calm * calm * calm * 9.0f + 0.02f, 0.1f, 0.0f, 0.3f, 0.2f, 1.0f, 0.0f);
    run_engine (state, grains);
}
BENCHMARK (BM_GrainFx)->Arg (0)->Arg (50);

// Dense 0.5, the block's default.
void BM_MicroLooper (benchmark::State& state)
{
    vexa::MicroLooper looper (6, 1000.0f, 1000.0f);
    looper.prepare (rate);
    looper.set_params (0.8f, 523.0f, 4069.0f, 0.5f, false);
    run_blocks (state,
                [&] (const vexa::StereoBuffer& in, vexa::StereoBuffer& out)
                {
                    // The looper works in place on one buffer, so the input is first copied into
                    // out, and that copy is part of the measured time.
                    out.left.copy_from (in.left, 32);
                    out.right.copy_from (in.right, 32);
                    looper.process (out, 32);
                });
}
BENCHMARK (BM_MicroLooper);

// The block's defaults; lush 0 and 1 run 1 and 12 lines per side.
void BM_CloudsReverb (benchmark::State& state)
{
    vexa::CloudsReverb reverb;
    reverb.size = 0.7f;
    reverb.space = 0.3f;
    reverb.early = 0.5f;
    // Args 0, 50 and 100 give lush 0, 0.5 and 1.
    reverb.lush = (float) state.range (0) / 100.0f;
    run_engine (state, reverb);
}
BENCHMARK (BM_CloudsReverb)->Arg (0)->Arg (50)->Arg (100);

// "Size" 0.5, "Shift" +12, "Dark" 10000 and "Drunk" 0.3.
void BM_Shimmer2 (benchmark::State& state)
{
    vexa::Shimmer2 shimmer;
    shimmer.size = 0.5f;
    shimmer.shift = 12.0f;
    shimmer.cutoff = 10000.0f;
    shimmer.drunk = 0.3f;
    run_engine (state, shimmer);
}
BENCHMARK (BM_Shimmer2);
}
