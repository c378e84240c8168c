/*
 * Sets a slew limiter's rise and fall coefficients from the sample rate and its stored times.
 */
#include "blocks/dsp/ModChainSlots.h"

#include <cmath>

namespace vexa
{
namespace
{
    float _coefficient (double k, float ms) noexcept
    {
        // At 48000 Hz and 1 ms this is exp(-0.1309), about 0.877.
        return ms < 0.001f ? 0.0f : static_cast<float> (std::exp (k / ms));
    }
}

void SoftFollower::prepare (double rate) noexcept
{
    sample_rate = rate;
    k = -6283.185307179586 / rate;
    rise_coef = _coefficient (k, rise_ms);
    fall_coef = _coefficient (k, fall_ms);
    state = 0.0f;
    needs_reset = true;
}
}
