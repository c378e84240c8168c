/*
 * Runs one allpass stage over a 19200-sample ring and writes one block into output. process_fixed
 * reads at a constant sample_delay behind index. process_modulated reads between delay_a and
 * delay_b with linear weights, which update recomputes every 8 samples from the sine phase. Both
 * methods share buffer, index and since_update, so switching between them keeps the ring
 * continuous.
 */
#include "fx/clouds/ModulatedAllpass.h"

#include "fx/clouds/AudioLib/ShaRandom.h"
#include "fx/clouds/FastSin.h"

#include <algorithm>
#include <cmath>

namespace vexa::CloudsFX
{
ModulatedAllpass::ModulatedAllpass (int sample_rate)
    : buffer ((size_t) delay_size, 0.0),
      output ((size_t) (int) (0.15 * sample_rate), 0.0),
      output_size ((std::int32_t) (0.15 * sample_rate)),
      index (delay_size - 1),
      phase (random15() * 0.98 / 32767.0 + 0.01)
{
    update();
}

void ModulatedAllpass::update() noexcept
{
    // The phase advances by the 8 samples since the last call. fmod keeps it in 0..1, so
    // FastSin::get stays inside its table.
    phase += update_every * mod_rate;
    if (phase > 1.0)
        phase = std::fmod (phase, 1.0);
    // A swing as deep as the delay would read ahead of the write position.
    if (mod_amount >= sample_delay)
        mod_amount = sample_delay - 1;
    // With sample_delay 100, mod_amount 5 and a sine value of 0.5, d = 102.5. That gives delay_a
    // 102 and delay_b 103, each weighted 0.5.
    double d = mod_amount * FastSin::get (phase) + sample_delay;
    // A non-positive d falls back to one sample, so the read never lands on the slot being
    // written.
    if (d <= 0.0)
        d = 1.0;
    since_update = 0;
    delay_a = (std::int32_t) d;
    delay_b = delay_a + 1;
    gain_b = d - delay_a;
    gain_a = 1.0 - gain_b;
}

void ModulatedAllpass::process_fixed (const double* in, int n) noexcept
{
    double* data = buffer.data();
    int read = index - sample_delay;
    if (read < 0)
        read += delay_size;
    for (int i = 0; i < n; ++i)
    {
        const double y = data[read];
        // v goes into the ring. Taking y - g v as the output completes the allpass with the same g
        // used on both paths.
        const double v = y * feedback + in[i];
        data[index] = v;
        output[(size_t) i] = y - v * feedback;
        if (++index >= delay_size)
            index = 0;
        if (++read >= delay_size)
            read = 0;
        // since_update counts here as well, so the first modulated block after fixed blocks
        // updates at once.
        ++since_update;
    }
}

void ModulatedAllpass::process_modulated (const double* in, int n) noexcept
{
    double* data = buffer.data();
    for (int i = 0; i < n; ++i)
    {
        if (since_update >= update_every)
            update();
        int pos_b = index - delay_b;
        if (pos_b < 0)
            pos_b += delay_size;
        int pos_a = index - delay_a;
        if (pos_a < 0)
            pos_a += delay_size;
        const double y = data[pos_b] * gain_b + data[pos_a] * gain_a;
        const double v = y * feedback + in[i];
        data[index] = v;
        output[(size_t) i] = y - v * feedback;
        if (++index >= delay_size)
            index = 0;
        ++since_update;
    }
}

void ModulatedAllpass::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);
}
}
