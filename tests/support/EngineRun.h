#pragma once

#include "dsp/FloatBuffer.h"

#include <algorithm>
#include <vector>

namespace vexa::test
{
// A stereo signal as whole vectors, for feeding engines that work in sub-blocks.
struct Stereo
{
    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    std::vector<float> left;
    std::vector<float> right;
};

// Runs `process (in_block, out_block, n)` over the whole signal in sub-blocks of `block` samples,
// as the chains do; returns the output.
template <typename Process>
Stereo run_in_blocks (const Stereo& input, Process&& process, int block = 32)
{
    Stereo output (input.left.size());
    StereoBuffer in (block), out (block);
    for (size_t start = 0; start < input.left.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, input.left.size() - start);
        std::copy_n (input.left.begin() + (long) start, n, in.left.data);
        std::copy_n (input.right.begin() + (long) start, n, in.right.data);
        process (in, out, n);
        std::copy_n (out.left.data, n, output.left.begin() + (long) start);
        std::copy_n (out.right.data, n, output.right.begin() + (long) start);
    }
    return output;
}

// The same for an engine with the IFx shape.
template <typename Engine>
Stereo run_engine (Engine& engine, const Stereo& input, int block = 32)
{
    return run_in_blocks (input, [&] (const StereoBuffer& in, StereoBuffer& out, int n) { engine.process (in, out, n); },
                          block);
}
}
