#pragma once

// The ladder's inner loops, compiled once per instruction set. This header is shared by units
// built with different target options, so it holds plain data and declarations only: an inline
// function from a library header compiled there could be picked by the linker for the whole
// program and run instructions the processor lacks.
namespace vexa::ladder
{
// One mono ladder's state and coefficients as plain numbers, copied in and out around a block.
struct Channel
{
    double y[4], p[4], w_sat[4];
    double h, a0, k, g, gain;
    float dc_x1, dc_y1, dc_pole;   // the DC blocker on its input
};

// One cascade of allpass sections of a half-band stage: its coefficients (the direct path first),
// their states, and how many sections run on the direct path; at most max_sections on each path.
constexpr int max_sections = 4;
struct Cascade
{
    const float* c;
    float* s;
    int size;
    int direct;
};

// One channel's two twofold stages, the ladder's fourfold oversampling.
struct Fourfold
{
    Cascade first_up, second_up, second_down, first_down;
    float* first_delay;
    float* second_delay;
};

// One voice's stereo ladder and its block of host samples, processed in place.
struct Voice
{
    Channel* left;
    Channel* right;
    Fourfold left_stages, right_stages;
    float* x_left;
    float* x_right;
};

struct Kernels
{
    // 1..max_voices voices of n host samples: the DC blockers and both stages a host sample at a
    // time around the four ladder steps. The stages' tiny states are zeroed at the end, as the whole-block passes do.
    void (*fourfold) (const Voice* voices, int count, int n) noexcept;
    // m oversampled samples of one stereo ladder, in place.
    void (*steps) (Channel& left, Channel& right, float* x_left, float* x_right, int m) noexcept;
    // The DC blocker of one channel over n host samples, in place, as `fourfold` runs it.
    void (*block_dc) (Channel& channel, float* x, int n) noexcept;
};

constexpr int max_voices = 8;

// Every processor; those with AVX; those with AVX and FMA; those with AVX-512 (F, VL) and FMA.
// The last two fuse multiply-adds and so round differently from the first two (by far less than
// -120 dB), alike among themselves.
extern const Kernels baseline_kernels;
#if defined(__x86_64__) || defined(__i386__)
extern const Kernels avx_kernels;
extern const Kernels avx_fma_kernels;
extern const Kernels avx512_kernels;
#endif
}
