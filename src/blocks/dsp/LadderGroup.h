#pragma once

#include "blocks/dsp/AnalogFilterModels.h"

namespace vexa
{
// One voice's stereo ladder and its block, for running several voices' ladders together.
struct LadderJob
{
    ValimakiLadder* left;
    ValimakiLadder* right;
    float* x_left;
    float* x_right;
};

// The stereo ladders of several voices, each exactly as process_ladder_pair would leave it; the
// voices' chains of divisions run interleaved, up to eight at a time, as many to a vector as the
// processor's widest vectors hold. All must be prepared at the same rate.
// Threads: the audio pass of the voices' chains.
void process_ladder_group (const LadderJob* jobs, int count, int n) noexcept;

// One mono ladder alone, with the same arithmetic as the groups (ValimakiLadder::process).
void process_ladder_alone (ValimakiLadder& ladder, float* x, int n) noexcept;

// The instruction sets the ladders are computed with. The best one the processor runs is chosen
// once, and every ladder uses it, so a voice sounds the same alone and in any group. Fused
// multiply-adds round differently: renders from processors with and without them differ, by far
// less than -120 dB.
enum class LadderKernel
{
    baseline,
    avx,
    avx_fma,
    avx512_fma,
};

bool ladder_kernel_runs_here (LadderKernel kernel) noexcept;
LadderKernel best_ladder_kernel() noexcept;

// For tests, so that every kernel this processor runs is covered: computes every ladder with the
// given kernel from now on. Not while ladders run; ignored when the kernel does not run here.
void use_ladder_kernel (LadderKernel kernel) noexcept;
}
