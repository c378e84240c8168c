#pragma once

#include "fx/clouds/AllpassDiffuser.h"
#include "fx/clouds/DelayLine.h"
#include "fx/clouds/MultitapDiffuser.h"
#include "fx/clouds/Parameter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa::CloudsFX
{
// One side of the clouds reverb, in double precision: gated input, early taps, early diffuser,
// and up to twelve feedback lines whose lengths and modulation come from seeds.
// Threads: built and parameterised by its controller on the thread that prepares the engine;
// process on the audio thread. Parameter changes that draw seeds allocate.
class ReverbChannel
{
public:
    static constexpr int num_lines = 12;
    static constexpr int block_size = 8192;

    ReverbChannel (int sample_rate, int channel_index);

    void set_sample_rate (int sample_rate);
    // value is the engine value; the line-level steps follow unless the _no_update form is used.
    void set_parameter (int index, double value);
    void set_parameter_no_update (int index, double value);
    // The result is in `out`, first n samples; n must fit the stage outputs (6615 at 44100 Hz).
    void process (const double* input, int n) noexcept;
    void clear() noexcept;
    void update_lines() noexcept;
    void update_late_seeds();

    std::array<double, Parameter::count> scaled_parameters {};
    std::int32_t sample_rate;
    std::int32_t buffer_size = block_size;
    MultitapDiffuser multitap;
    AllpassDiffuser diffuser;
    std::vector<std::unique_ptr<DelayLine>> lines;
    std::vector<double> temp;
    std::vector<double> out;
    std::int32_t line_seed = 0;
    std::int32_t late_seed = 0;
    std::int32_t line_count = num_lines;
    double early_level = 0.0;
    double late_level = 0.0;
    double channel_cross_seed = 0.0;
    std::int32_t channel_index;
    std::vector<double> line_random;  // 0..11 lengths, 12..23 depth factors, 24..35 rate factors

private:
    void _set_parameter (int index, double value, bool with_line_updates);
};
}
