#include "blocks/dsp/ChannelEQ.h"

namespace vexa
{
ChannelEQ::ChannelEQ()
{
    for (auto& s : smoothers)
        s.ramp_seconds = smoothing_seconds;
}

void ChannelEQ::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (&in == &out || n <= 0)
        return;
    out.left.copy_from (in.left, n);
    out.right.copy_from (in.right, n);
}

void ChannelEQ::prepare (double rate)
{
    sample_rate = rate;
    for (auto& s : smoothers)
        s.set_sample_rate (rate);
}

void ChannelEQ::reset() noexcept
{
    for (auto& band : bands)
    {
        band.left.reset();
        band.right.reset();
    }
}
}
