#pragma once

#include <cstdint>
#include <vector>

namespace vexa::CloudsFX
{
// The delay of one reverb line: up to two seconds, its length swept by a slow sine updated every
// 8 samples and read with linear interpolation. The owner writes sample_delay, mod_amount and
// mod_rate directly; they take effect at the next update. Threads: as ModulatedAllpass.
class ModulatedDelay
{
public:
    explicit ModulatedDelay (int sample_rate);

    void process (const double* in, int n) noexcept;
    void update() noexcept;
    void clear() noexcept;
    // Grows the ring to two seconds at a higher rate than it has held; never shrinks it.
    // Allocates: on the thread that prepares.
    void hold_two_seconds_at (int sample_rate);

    std::int32_t update_every = 8;
    std::vector<double> buffer;
    std::vector<double> output;
    std::int32_t output_size = 8192;
    std::int32_t write = 0;
    std::int32_t read_a = 0;
    std::int32_t read_b = 0;
    std::int32_t since_update = 0;
    std::int32_t size;
    double phase;
    double gain_a = 1.0;
    double gain_b = 0.0;
    std::int32_t sample_delay = 10000;
    double mod_amount = 0.0;          // samples
    double mod_rate = 0.0;            // cycles per sample
};
}
