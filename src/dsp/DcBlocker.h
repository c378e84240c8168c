#pragma once

namespace vexa
{
// One-pole DC blocker y = r * y1 + (x - x1). Threads: audio thread (owner's processing).
struct DcBlocker
{
    void process_block (float* x, int n) noexcept;   // in place

    float r = 0.995f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};
}
