/*
 * Builds band-limited wavetables from four complex spectra. Each mip level keeps half the bins of
 * the one above and is made by one inverse real FFT per layer, stored interleaved in a Wt4. Wt4Mip
 * owns its levels through shared pointers and lists the same levels as raw pointers, finest first.
 * Wt4MipSet collects several such builds.
 */
#include "sources/Wt4Mip.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    // The table phases must not change between builds: the generator restarts for every table.
    class PhaseGenerator
    {
    public:
        float next() noexcept
        {
            // A linear congruential step modulo 2^48; the upper 32 of the 48 bits give a fraction
            // below 1, capped so that the phase stays under 2 pi.
            state_ = (state_ * 25214903917ull + 11ull) & ((1ull << 48) - 1ull);
            const double u = static_cast<double> (static_cast<std::uint32_t> (state_ >> 16)) * (1.0 / 4294967296.0);
            return static_cast<float> (std::min (u, 0.9999999) * juce::MathConstants<double>::twoPi);
        }

    private:
        std::uint64_t state_ = 314159265ull;
    };

    constexpr float quarter_turn = juce::MathConstants<float>::halfPi;
}

Wt4::Wt4 (int table_length)
    : frames (static_cast<size_t> (table_length + 1)), allocated (table_length + 1), length (table_length)
{
}

void Wt4::set_layer (int k, const std::vector<float>& table)
{
    const auto n = std::min (static_cast<size_t> (length), table.size());
    for (size_t i = 0; i < n; ++i)
        frames[i].lane[k] = table[i];
    frames[static_cast<size_t> (length)].lane[k] = table.empty() ? 0.0f : table[0];
}

Wt4Mip::Wt4Mip (const std::array<Spectrum, 4>& spectra, int phase_mode)
{
    const int n = static_cast<int> (spectra[0].size());
    // Rounds the bin count down to a power of two: 1000 bins give 512 bins and a table length of
    // 1024.
    bins = juce::isPowerOfTwo (n) ? n : (n > 1 ? juce::nextPowerOfTwo (n) / 2 : 0);
    if (bins <= 2)
        return;

    length = 2 * bins;
    order = juce::roundToInt (std::log2 (static_cast<double> (length)));
    juce::dsp::FFT fft (order);

    for (int d = bins;; d /= 2)
    {
        auto level = std::make_shared<Wt4> (length);
        for (int k = 0; k < 4; ++k)
            level->set_layer (k, build_table (spectra[static_cast<size_t> (k)], d, phase_mode, fft));
        levels.push_back (level.get());
        owners.push_back (std::move (level));
        // Levels halve the bins down to 4: 512 bins give eight levels, 512, 256 and so on down to
        // 4.
        if (d < 6)
            break;
    }
}

std::vector<float> Wt4Mip::build_table (const Spectrum& spectrum, int used_bins, int phase_mode, juce::dsp::FFT& fft) const
{
    // Twice the table length, because the real-only inverse transform works in place on
    // interleaved real and imaginary pairs.
    std::vector<float> y (static_cast<size_t> (2 * length), 0.0f);
    const int d = std::min (used_bins, length / 2);
    const auto magnitude = [&] (int j)
    { return j < static_cast<int> (spectrum.size()) ? std::abs (spectrum[static_cast<size_t> (j)]) : 0.0f; };

    // Mode 2: bins below the level L get random phases; the tonal peaks above keep pi/2.
    float random_below = 0.0f;
    if (phase_mode == 2 && d > 0)
    {
        std::vector<float> sorted (static_cast<size_t> (d));
        double sum = 0.0;
        for (int j = 0; j < d; ++j)
        {
            sorted[static_cast<size_t> (j)] = magnitude (j);
            sum += sorted[static_cast<size_t> (j)];
        }
        // Peaks are bins reaching twice the mean over d + 1. With magnitudes 1, 1, 1, 9 the
        // threshold is 4.8, 9 is dropped and random_below becomes 1, so no bin lies strictly below
        // it and all keep pi/2.
        const double threshold = 2.0 * sum / (d + 1);
        std::sort (sorted.begin(), sorted.end());
        for (int removed = 0; removed < 100 && ! sorted.empty() && sorted.back() >= threshold; ++removed)
            sorted.pop_back();
        random_below = sorted.empty() ? 0.0f : sorted.back();
    }

    // Each table gets a fresh generator, so in mode 1 bin j takes the j-th draw at every level and
    // in every layer, and levels differ only in the bins they drop.
    PhaseGenerator generator;
    for (int j = 0; j < d; ++j)
    {
        const float a = magnitude (j);
        float phase = quarter_turn;
        if (phase_mode == 1 || (phase_mode == 2 && a < random_below))
            phase = generator.next();
        const auto value = std::polar (a, phase);
        y[static_cast<size_t> (2 * j)] = value.real();
        y[static_cast<size_t> (2 * j + 1)] = value.imag();
    }

    fft.performRealOnlyInverseTransform (y.data());
    y.resize (static_cast<size_t> (length));
    return y;
}

void Wt4MipSet::add (std::shared_ptr<Wt4Mip> mip)
{
    members.push_back (std::move (mip));
    last = static_cast<int> (members.size()) - 1;
}
}
