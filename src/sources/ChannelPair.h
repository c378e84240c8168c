#pragma once

#include <vector>

namespace vexa
{
// Two channels of samples at one rate; a mono signal leaves `second` empty.
// Threads: any one thread at a time.
struct ChannelPair
{
    // Zeros at the end of each non-empty channel up to the next multiple of h (h >= 1).
    ChannelPair pad_to_multiple (int h) const;
    // n zeros before and after each non-empty channel.
    ChannelPair pad_both_ends (int n) const;

    std::vector<float> first, second;
    double sample_rate = -1.0;
};
}
