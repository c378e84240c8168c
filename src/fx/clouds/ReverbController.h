#pragma once

#include "fx/clouds/Parameter.h"
#include "fx/clouds/ReverbChannel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vexa::CloudsFX
{
// The clouds reverb's controller: the raw value of each of its 29 parameters, their scaling into
// engine values, and two channels that never cross: left in to left out, right in to right out.
// Threads: owned by its CloudsReverb; parameters set on the thread that prepares, or for the four
// user controls on the audio thread; process on the audio thread.
class RevCtrler
{
public:
    static constexpr int max_block = 8192;
    // The longest piece the channels take at once: 0.15 s of stage output at the 44100 Hz the
    // channels are built for.
    static constexpr int max_piece = 6615;

    explicit RevCtrler (int rate = 44100);

    void set_parameter (int index, double raw);
    void set_parameter_no_update (int index, double raw);
    double get_scaled_parameter (int index) const noexcept;
    // Blocks longer than the stage outputs are processed in pieces; one longer than the input
    // buffers is also reported, once per process.
    void process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept;
    void clear() noexcept;

    // Message thread (the model's timer): writes the line for an over-long block once per process,
    // after the audio thread raised it. True when it wrote it now.
    static bool report_block_overflow();

    std::int32_t sample_rate;
    ReverbChannel left;
    ReverbChannel right;
    std::vector<double> input_left = std::vector<double> (max_block, 0.0);
    std::vector<double> input_right = std::vector<double> (max_block, 0.0);
    std::array<double, Parameter::count> raw_parameters {};
};
}
