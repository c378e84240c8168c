#pragma once

#include "fx/IFx.h"

namespace vexa
{
// The many-voiced chorus of the effects chain; its controls are written by the holder's
// connections before every sub-block. Its delay lines come with the effects engines: until then
// the wet signal is the input itself.
// Threads: as IFx.
class Chorus : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    void prepare (double new_rate) override { sample_rate = new_rate; }
    void reset() noexcept override {}

    float depth = 0.5f;
    float rate = 0.5f;
    float feedback = 0.5f;
    float thick = 0.5f;
    double sample_rate = -1.0;
};
}
