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
// voices' chains of divisions run interleaved, up to eight at a time, two voices to a vector on
// processors with AVX. All must be prepared at the same rate.
// Threads: the audio pass of the voices' chains.
void process_ladder_group (const LadderJob* jobs, int count, int n) noexcept;
}
