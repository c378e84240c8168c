#pragma once

#include "fx/IFx.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vexa
{
// The six-stage allpass sweep behind Phaser, wet only, two channels. Its sweep comes with the
// effects engines; the made state is kept here. Threads: owned by its Phaser.
struct JucePhaser
{
    std::array<float, 2> last_outputs {};
    // On the 0..1 logarithmic scale of 20 Hz .. the top frequency.
    float centre_norm = 0.5f;
    double sample_rate = 44100.0;
    std::int32_t update_counter = 0;
    float rate = 1.0f;
    float depth = 0.5f;
    float feedback = 0.0f;
    float centre_hz = 1300.0f;
};

// The phaser of the effects chain: passes its controls on to its JucePhaser. Until the sweep is
// built the wet signal is the input itself.
// Threads: as IFx.
class Phaser : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    void prepare (double new_rate) override { sample_rate = new_rate; }
    void reset() noexcept override {}

    float rate = 0.5f;
    float depth = 0.5f;
    float centre_hz = 500.0f;
    float feedback = 0.0f;
    double sample_rate = -1.0;
    std::shared_ptr<JucePhaser> phaser = std::make_shared<JucePhaser>();
};
}
