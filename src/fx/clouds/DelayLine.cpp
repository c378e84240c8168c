/*
 * Runs one late-reverb loop per block. The input minus the ring's output times feedback passes
 * through the diffuser and the delay, in the order late_first chooses. The result then goes
 * through a float one-pole DC blocker into the ring. The ring's read-before-write order gives the
 * loop its fixed length.
 */
#include "fx/clouds/DelayLine.h"

#include <algorithm>

namespace vexa::CloudsFX
{
DelayLine::DelayLine (int rate)
    : delay (rate), diffuser (rate), temp ((size_t) buffer_length, 0.0), mixed ((size_t) buffer_length, 0.0), sample_rate (rate)
{
    diffuser.sample_rate = rate;
    diffuser.set_mod_rate (diffuser.mod_rate);
    diffuser.seed = 1;
    // Reseeding with seed 1 changes only the stage lengths. The per-stage rate factors applied
    // above stay those of the constructor's seed until set_mod_rate runs again.
    diffuser.update_seeds();
    diffuser.cross_seed = 0.0;
    diffuser.update_seeds();
}

void DelayLine::process (const double* in, int n) noexcept
{
    // All reads come before all writes, so a value returns exactly one ring length later.
    for (int i = 0; i < n; ++i)
        mixed[(size_t) i] = in[i] - (double) ring.read() * feedback;
    const double* end = nullptr;
    if (late_first)
    {
        diffuser.process (mixed.data(), n);
        delay.process (diffuser.get_output(), n);
        end = delay.output.data();
    }
    else
    {
        delay.process (mixed.data(), n);
        diffuser.process (delay.output.data(), n);
        end = diffuser.get_output();
    }
    // temp holds the end signal of the block for the DC blocker and the ring.
    std::copy (end, end + n, temp.begin());
    for (int i = 0; i < n; ++i)
    {
        const float x = (float) temp[(size_t) i];
        // The DC blocker computes y = x - x1 + r y1, with its state carried across blocks in dc. A
        // constant input therefore decays toward zero at the ring.
        const float y = (x - dc.x1) + dc.r * dc.y1;
        dc.x1 = x;
        dc.y1 = y;
        ring.write (y);
    }
}

void DelayLine::clear() noexcept
{
    delay.clear();
    diffuser.clear();
    std::fill (temp.begin(), temp.end(), 0.0);
    std::fill (mixed.begin(), mixed.end(), 0.0);
    ring.clear();
    dc.x1 = 0.0f;
    dc.y1 = 0.0f;
}
}
