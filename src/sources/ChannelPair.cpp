/*
 * Pads a channel pair with zeros on a copy, either at the end up to a multiple of a hop or equally
 * before and after. Empty channels stay empty, so a mono pair keeps no second channel.
 */
#include "sources/ChannelPair.h"

#include <algorithm>

namespace vexa
{
namespace
{
    void pad_end_to (std::vector<float>& x, size_t m)
    {
        if (! x.empty() && m > x.size())
            x.resize (m, 0.0f);
    }

    void pad_ends (std::vector<float>& x, int n)
    {
        if (x.empty() || n <= 0)
            return;
        x.insert (x.begin(), (size_t) n, 0.0f);
        x.insert (x.end(), (size_t) n, 0.0f);
    }
}

ChannelPair ChannelPair::pad_to_multiple (int h) const
{
    ChannelPair p = *this;
    h = std::max (1, h);
    const auto n = first.size();
    // This rounds n up to a multiple of h. Example: n = 1000 and h = 256 give 1024.
    const auto m = (n + (size_t) h - 1) / (size_t) h * (size_t) h;
    if (m > n)
    {
        p.first.resize (m, 0.0f);
        pad_end_to (p.second, m);
    }
    return p;
}

ChannelPair ChannelPair::pad_both_ends (int n) const
{
    ChannelPair p = *this;
    pad_ends (p.first, n);
    pad_ends (p.second, n);
    return p;
}
}
