#pragma once

#include "fx/IFx.h"

namespace vexa
{
// An effect engine whose wet signal is its input: the stand-in body of the engines whose
// processing is not built yet, so that a placed effect keeps the sound whole.
// Threads: as IFx.
class PassThroughFx : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    void prepare (double new_rate) override { sample_rate = new_rate; }
    void reset() noexcept override {}

    double sample_rate = -1.0;
};
}
