#include "fx/MicroLooper.h"

namespace vexa
{
namespace
{
    constexpr juce::int64 length_seed = 4831294;

    std::vector<float> _draws (juce::int64 seed, int count)
    {
        juce::Random random (seed);
        std::vector<float> values ((size_t) juce::jmax (0, count));
        for (auto& v : values)
            v = random.nextFloat();
        return values;
    }
}

std::vector<float> MicroLooper::length_draws (int count)
{
    return _draws (length_seed, count);
}

MicroLooper::MicroLooper (int slots, float spread_ms, float base_ms) : slot_count (juce::jmax (0, slots))
{
    const auto u = length_draws (slot_count);
    const float headroom_ms = 2.0f * juce::jmax (base_ms * 1.5f * 1.3f, 500.0f);
    slots_left.reserve ((size_t) slot_count);
    slots_right.reserve ((size_t) slot_count);
    for (int j = 0; j < slot_count; ++j)
    {
        const float longest_ms = u[(size_t) j] * spread_ms + headroom_ms;
        slots_left.emplace_back (longest_ms);
        slots_right.emplace_back (longest_ms);
    }
}
}
