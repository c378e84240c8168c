/*
 * Delays each block by a swept length. process writes each input at write, then reads two adjacent
 * older samples at read_a and read_b. Those positions advance with write, and update repositions
 * them every update_every samples. The ring holds two seconds at the construction rate, and
 * hold_two_seconds_at can grow it.
 */
#include "fx/clouds/ModulatedDelay.h"

#include "fx/clouds/AudioLib/ShaRandom.h"
#include "fx/clouds/FastSin.h"

#include <algorithm>
#include <cmath>

namespace vexa::CloudsFX
{
ModulatedDelay::ModulatedDelay (int sample_rate)
    : buffer ((size_t) (2 * sample_rate), 0.0),
      output (8192, 0.0),
      size (2 * sample_rate),
      phase (random15() / 32767.0 * 0.98 + 0.01)
{
    update();
}

void ModulatedDelay::update() noexcept
{
    phase += update_every * mod_rate;
    if (phase > 1.0)
        phase = std::fmod (phase, 1.0);
    // With sample_delay 10000, mod_amount 10 and a sine value of 0.225, d = 10002.25. read_a then
    // sits 10002 behind write and read_b sits 10003 behind, weighted 0.75 and 0.25.
    const double d = FastSin::get (phase) * mod_amount + sample_delay;
    const auto whole = (std::int32_t) d;
    read_a = write - whole;
    read_b = read_a - 1;
    gain_b = d - whole;
    gain_a = 1.0 - gain_b;
    // The loops bring the reads back into 0..size-1 even when they lie more than one ring length
    // back.
    while (read_a < 0)
        read_a += size;
    while (read_b < 0)
        read_b += size;
    since_update = 0;
}

void ModulatedDelay::process (const double* in, int n) noexcept
{
    double* data = buffer.data();
    for (int i = 0; i < n; ++i)
    {
        if (since_update == update_every)
            update();
        // Writing before reading means a delay of d samples reads exactly d behind the current
        // input. A whole part of 0 would return the input itself.
        data[write] = in[i];
        output[(size_t) i] = data[read_a] * gain_a + data[read_b] * gain_b;
        if (++write >= size)
            write = 0;
        if (++read_a >= size)
            read_a = 0;
        if (++read_b >= size)
            read_b = 0;
        ++since_update;
    }
}

void ModulatedDelay::hold_two_seconds_at (int sample_rate)
{
    const auto wanted = 2 * sample_rate;
    if (wanted <= size)
        return;
    // The positions in use stay inside the longer ring; the next update places the reads anew.
    buffer.resize ((size_t) wanted, 0.0);
    size = wanted;
}

void ModulatedDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);
}
}
