#pragma once

#include "fx/clouds/ModulatedAllpass.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa::CloudsFX
{
// Up to eight allpass stages in series whose lengths, depth and rate factors come from a seed.
// The owner writes delay, stage_count, seed, cross_seed and sample_rate directly, then calls update
// or update_seeds. Threads: as ModulatedAllpass; update_seeds allocates (never on the audio path).
class AllpassDiffuser
{
public:
    static constexpr int max_stages = 8;

    explicit AllpassDiffuser (int sample_rate);

    void process (const double* in, int n) noexcept;
    // Stage lengths from the base delay, spread on a logarithmic scale between 0.1 and 1 of it.
    void update() noexcept;
    void update_seeds();
    void set_mod_amount (double samples) noexcept;
    void set_mod_rate (double hertz) noexcept;
    void clear() noexcept;
    // The output of the last active stage.
    const double* get_output() const noexcept { return stages[(size_t) (stage_count - 1)]->output.data(); }

    std::int32_t sample_rate;
    std::array<std::unique_ptr<ModulatedAllpass>, max_stages> stages;
    std::int32_t delay = 0;           // samples
    double mod_rate = 0.0;            // Hz
    std::vector<double> seeds;        // 0..7 lengths, 8..15 depth factors, 16..23 rate factors
    std::int32_t seed = 23456;
    double cross_seed = 0.0;
    std::int32_t stage_count = 1;
};
}
