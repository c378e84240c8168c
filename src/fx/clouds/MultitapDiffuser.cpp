/*
 * Produces each output sample as a weighted sum of past inputs at the tap positions, over a ring
 * of one second at the construction rate. update_seeds draws 100 seeded values. The first count of
 * them space the taps, and the next count set the taps' signs and sizes. update combines these
 * with length, gain and decay into positions and gains. Because the write position moves
 * backwards, adding a positive tap position reaches into the past.
 */
#include "fx/clouds/MultitapDiffuser.h"

#include "fx/clouds/AudioLib/ShaRandom.h"

#include <algorithm>
#include <cmath>

namespace vexa::CloudsFX
{
MultitapDiffuser::MultitapDiffuser (int sample_rate)
    : buffer ((size_t) sample_rate, 0.0), output ((size_t) sample_rate, 0.0), size (sample_rate)
{
    gains.reserve (max_taps);
    positions.reserve (max_taps);
    update_seeds();
}

void MultitapDiffuser::update() noexcept
{
    // The seeds hold two values per tap, so no more than 50 taps can be drawn.
    count = std::clamp (count, 1, max_taps);
    // Raising length to at least count keeps the tap spacing from collapsing to zero for every
    // tap.
    if (length < count)
        length = count;
    // Integer quotient on purpose: only a full 50 taps are halved.
    const double f = 1.0 / (1.0 + std::sqrt ((double) (count / 50)));
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += seeds[(size_t) j] + 0.1;
    positions.resize ((size_t) count);
    gains.resize ((size_t) count);
    positions[0] = 0;
    for (int j = 1; j < count; ++j)
        positions[(size_t) j] = positions[(size_t) (j - 1)] + (std::int32_t) ((length / sum) * (seeds[(size_t) j] + 0.1));
    const double span = positions[(size_t) (count - 1)] + 1.0;
    for (int j = 0; j < count; ++j)
        gains[(size_t) j] = std::pow (10.0, -2.0 * decay * positions[(size_t) j] / span)
                          * ((2.0 * seeds[(size_t) (count + j)] - 1.0) * f) * gain;
    // Tap 0 sits at position 0 and reads the sample just written, so it passes the dry input
    // weighted 1 - gain.
    gains[0] = 1.0 - gain;
}

void MultitapDiffuser::update_seeds()
{
    seeds = ShaRandom::generate_crossed ((std::uint64_t) (std::int64_t) seed, 2 * max_taps, cross_seed);
    update();
}

void MultitapDiffuser::process (const double* in, int n) noexcept
{
    const double* data = buffer.data();
    const int taps = (int) positions.size();
    for (int i = 0; i < n; ++i)
    {
        if (write < 0)
            write += size;
        buffer[(size_t) write] = in[i];
        double sum = 0.0;
        for (int j = 0; j < taps; ++j)
            sum += data[(positions[(size_t) j] + write) % size] * gains[(size_t) j];
        output[(size_t) i] = sum;
        // A write that ends a block at -1 is wrapped on the next call.
        --write;
    }
}

void MultitapDiffuser::hold_one_second_at (int sample_rate)
{
    if (sample_rate <= size)
        return;
    // The write position stays inside the longer ring.
    buffer.resize ((size_t) sample_rate, 0.0);
    size = sample_rate;
}

void MultitapDiffuser::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);
}
}
