#pragma once

#include <cstdint>
#include <vector>

namespace vexa::CloudsFX
{
// One diffuser stage: the allpass y[t] = -g x[t] + x[t - D] + g y[t - D], its delay D fixed or
// swept by a slow sine that is updated every 8 samples. The owner writes sample_delay, feedback,
// mod_amount, mod_rate and modulated directly. Threads: built with its channel (message thread);
// processed on the audio thread; allocates only when built.
class ModulatedAllpass
{
public:
    static constexpr int update_every = 8;

    explicit ModulatedAllpass (int sample_rate);

    void process_fixed (const double* in, int n) noexcept;
    void process_modulated (const double* in, int n) noexcept;
    void update() noexcept;
    // Zeroes the delay memory and the output; positions and phase are kept.
    void clear() noexcept;

    std::int32_t delay_size = 19200;
    std::vector<double> buffer;
    std::vector<double> output;       // one block: 0.15 s of samples
    std::int32_t output_size;
    std::int32_t index;
    std::int32_t since_update = 0;
    double phase;
    std::int32_t delay_a = 0;
    std::int32_t delay_b = 1;
    double gain_a = 1.0;
    double gain_b = 0.0;
    std::int32_t sample_delay = 100;
    double feedback = 0.0;
    double mod_amount = 0.0;          // samples
    double mod_rate = 0.0;            // cycles per sample
    bool modulated = false;
};
}
