#pragma once

#include "sources/Wt4Mip.h"

#include <array>

namespace vexa
{
// The four layer envelopes interleaved, with a guard frame holding each layer's last value.
// Threads: built on the message thread, then read only by the voices.
struct Wt4Env
{
    explicit Wt4Env (const std::array<const std::vector<float>*, 4>& envelopes);

    void set_layer (int k, const std::vector<float>& values);
    void set_value (int lane, int frame, float v) noexcept { frames[static_cast<size_t> (frame)].lane[lane] = v; }

    // The four envelope values at x in 0..1 (above 1 reduced by 1): the recorded envelope blended
    // by `smooth` with a coarse one sampled every 32 frames that wraps to the start at the end.
    Frame4 read (float x) const noexcept { return read (x, smooth); }
    Frame4 read (float x, float smoothing) const noexcept;

    std::vector<Frame4> frames;
    int allocated;
    int count;
    float smooth = 1.0f;
    float block_step = 1.0f / 32.0f;
};
}
