#pragma once

#include <cstdint>
#include <vector>

namespace vexa::CloudsFX
{
// The early taps: a sparse pattern of up to 50 weighted past samples whose spacing, signs and sizes
// come from a seed; the first tap is the direct signal. The owner writes count, length, gain,
// decay, seed and cross_seed directly, then calls update or update_seeds.
// Threads: as ModulatedAllpass; update_seeds allocates (never on the audio path).
class MultitapDiffuser
{
public:
    static constexpr int max_taps = 50;

    explicit MultitapDiffuser (int sample_rate);

    void process (const double* in, int n) noexcept;
    void update() noexcept;
    void update_seeds();
    void clear() noexcept;
    // Grows the ring to one second at a higher rate than it has held; never shrinks it.
    // Allocates: on the thread that prepares.
    void hold_one_second_at (int sample_rate);

    std::vector<double> buffer;
    std::vector<double> output;
    std::int32_t size;
    std::int32_t write = 0;           // counts down
    std::vector<double> gains;
    std::vector<std::int32_t> positions;
    std::vector<double> seeds;
    std::int32_t seed = 0;
    double cross_seed = 0.0;
    std::int32_t count = 1;
    double length = 1.0;              // samples
    double gain = 1.0;
    double decay = 0.0;
};
}
