/*
 * Stores four per-layer envelopes side by side, one Frame4 row per frame of the first envelope
 * plus one guard row, and reads them at a fractional position. Each read blends a fine
 * interpolation of neighbouring rows with a coarse one between rows 32 apart.
 */
#include "sources/Wt4Env.h"

namespace vexa
{
Wt4Env::Wt4Env (const std::array<const std::vector<float>*, 4>& envelopes)
    : count (envelopes[0] != nullptr ? static_cast<int> (envelopes[0]->size()) : 0)
{
    allocated = count + 1;
    frames.resize (static_cast<size_t> (allocated));
    for (int k = 0; k < 4; ++k)
        if (envelopes[static_cast<size_t> (k)] != nullptr)
            set_layer (k, *envelopes[static_cast<size_t> (k)]);
}

void Wt4Env::set_layer (int k, const std::vector<float>& values)
{
    const auto n = std::min (static_cast<size_t> (count), values.size());
    for (size_t i = 0; i < n; ++i)
        frames[i].lane[k] = values[i];
    // The guard row at index count is what read fetches as row i + 1 when x = 1 puts i at count -
    // 1.
    frames[static_cast<size_t> (count)].lane[k] = values.empty() ? 0.0f : values.back();
}

Frame4 Wt4Env::read (float x, float smoothing) const noexcept
{
    Frame4 out;
    const int n = count;
    if (n == 0)
        return out;

    if (x > 1.0f)
        x -= 1.0f;
    // Keeps the frame index inside the table whatever the caller passes (NaN included).
    x = x >= 0.0f ? (x <= 1.0f ? x : 1.0f) : 0.0f;

    // Maps x onto 0.5 to count - 1: with count 100 and x 0.5, p = 49.75, so rows 49 and 50 mix
    // 0.25 to 0.75, and the block rows 32 and 64 mix by g = 17.75 / 32.
    const float p = (static_cast<float> (n) - 1.5f) * x + 0.5f;
    const int i = static_cast<int> (p);
    const float f = p - static_cast<float> (i);
    const int b = i & ~31;
    const float g = (p - static_cast<float> (b)) * block_step;

    const auto& fine0 = frames[static_cast<size_t> (i)];
    const auto& fine1 = frames[static_cast<size_t> (i + 1)];
    const auto& block0 = frames[static_cast<size_t> (b)];
    // The upper block row is taken modulo count: with count 100, block 96 pairs with row 28.
    const auto& block1 = frames[static_cast<size_t> ((b + 32) % n)];
    for (int k = 0; k < 4; ++k)
    {
        const float fine = fine0.lane[k] * (1.0f - f) + fine1.lane[k] * f;
        const float block = block0.lane[k] * (1.0f - g) + block1.lane[k] * g;
        out.lane[k] = block * smoothing + fine * (1.0f - smoothing);
    }
    return out;
}
}
