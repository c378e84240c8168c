/*
 * Turns magnitude spectra into sparse layers of partials, rebuilds dense complex spectra from a
 * layer's strongest partials, and converts layers and envelopes to and from juce::var arrays
 * tagged by a leading magic value. A layer's partial order is tracked by its sorted flag:
 * set_partial clears it, and every method that depends on order (to_spectrum, to_var) sorts first.
 * from_var checks the header, the element count and each partial's values before building a layer,
 * and merges repeated bins.
 */
#include "sources/WtSpectrum.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vexa
{
namespace
{
    // The first element of each stored array; from_var refuses any array that does not start with
    // the matching value.
    constexpr int layer_magic = 72367789;
    constexpr int envelope_magic = 525354;
    // Stored layers outside this range cannot be turned into wavetables.
    constexpr int smallest_stored_size = 8;
    constexpr int largest_stored_size = 65536;

    float magnitude (const WtSpec::Partial& p) noexcept
    {
        // The sort key; for layers made by from_peaks im is 0, so this is just the stored
        // magnitude.
        return std::hypot (p.re, p.im);
    }
}

WtSpec::WtSpec (int size_) : size (size_) {}

std::shared_ptr<WtSpec> WtSpec::from_peaks (const std::vector<float>& m, float threshold)
{
    const int n = static_cast<int> (m.size());
    // A power-of-two length is kept and any other loses one bin, so 1025 bins give a 1024-bin
    // layer whose last bin is 1023.
    auto spec = std::make_shared<WtSpec> (juce::isPowerOfTwo (n) ? n : n - 1);
    const int size = spec->size;
    // Neighbours past either end read as 0, so a peak at the edge of a short input is compared
    // against silence.
    const auto at = [&] (int j) { return j >= 0 && j < n ? m[static_cast<size_t> (j)] : 0.0f; };

    // Bin 0 and the last bin are never taken; for j = 1 the clamp compares with bin 0 twice.
    // Example: magnitudes 0, 1, 5, 2, 0 give a peak at bin 2, since 5 beats 1, 0, 2 and 0. Two
    // equal bins on a flat top give no peak, because every test is strict.
    for (int j = 1; j <= size - 2; ++j)
    {
        const float x = at (j);
        if (x > at (j - 1) && x > at (std::max (j - 2, 0)) && x > at (std::min (j + 1, size - 1))
            && x > at (std::min (j + 2, size - 1)) && x > threshold)
            spec->partials.push_back ({ j, x, 0.0f });
    }
    // Found in bin order; a layer counts as sorted only strongest first, so that its spectrum
    // keeps the strongest partials and its stored form reads back in the same order.
    spec->sorted = false;
    // The constructor leaves sorted true, so it must be cleared first or the sort would return at
    // once.
    spec->sort_by_descending_mag();
    spec->colour = juce::Colour (0u);
    return spec;
}

// The flag is cleared even when a bin is only replaced, because a new value can change its rank.
void WtSpec::set_partial (int bin, float re, float im)
{
    sorted = false;
    for (auto& p : partials)
    {
        if (p.bin == bin)
        {
            p.re = re;
            p.im = im;
            return;
        }
    }
    partials.push_back ({ bin, re, im });
}

void WtSpec::sort_by_descending_mag()
{
    if (sorted)
        return;
    // A stable sort keeps equal magnitudes in their present order, so a layer read back from its
    // stored form keeps the stored order exactly.
    std::stable_sort (partials.begin(), partials.end(),
                      [] (const Partial& a, const Partial& b) { return magnitude (a) > magnitude (b); });
    sorted = true;
}

std::vector<std::complex<float>> WtSpec::to_spectrum (float limit)
{
    sort_by_descending_mag();
    const int available = static_cast<int> (partials.size());
    // Example with 10 partials: 0.2 gives 2, 0.05 gives 0.5 and so 1, 4.0 gives 4, and 1.0001 is a
    // count that truncates to 1. A negative limit also ends up as 1.
    double l = limit;
    if (l <= 1.0)
        l *= available;
    // Written so that a NaN limit uses one partial.
    const int used = l >= available ? available : (l >= 1.0 ? static_cast<int> (l) : 1);
    // With no partials, used may be 1 while none exist; the min brings it to 0 and the spectrum is
    // all zeros.
    return _spectrum_of_strongest (std::min (used, available));
}

std::vector<std::complex<float>> WtSpec::to_spectrum (int count)
{
    sort_by_descending_mag();
    // A count of 0 or less uses no partials and gives an all-zero spectrum of `size` bins.
    return _spectrum_of_strongest (std::min (count, static_cast<int> (partials.size())));
}

std::vector<std::complex<float>> WtSpec::_spectrum_of_strongest (int used)
{
    // Partials whose bin lies outside 0..size-1 are skipped rather than written.
    std::vector<std::complex<float>> spectrum (static_cast<size_t> (std::max (size, 0)));
    for (int k = 0; k < used; ++k)
    {
        const auto& p = partials[static_cast<size_t> (k)];
        if (p.bin >= 0 && p.bin < size)
            spectrum[static_cast<size_t> (p.bin)] = { p.re, p.im };
    }
    return spectrum;
}

juce::var WtSpec::to_var()
{
    sort_by_descending_mag();
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (4 + 3 * static_cast<int> (partials.size()));
    // The colour goes through int so the ARGB bits survive the var; from_var casts back the same
    // way.
    a.add (layer_magic, size, static_cast<int> (partials.size()), static_cast<int> (colour.getARGB()));
    for (const auto& p : partials)
        a.add (p.bin, static_cast<double> (p.re), static_cast<double> (p.im));
    return a;
}

std::shared_ptr<WtSpec> WtSpec::from_var (const juce::var& v)
{
    const auto* a = v.getArray();
    // Fewer than four elements cannot hold the header, which is refused before any element past
    // the magic is read.
    if (a == nullptr || a->size() <= 3 || static_cast<int> (a->getReference (0)) != layer_magic)
        return nullptr;

    const int size = a->getReference (1);
    const int n = a->getReference (2);
    // The length test runs in 64 bits, because 3 * n overflows int for counts near a billion; any
    // size mismatch refuses the whole layer.
    if (size < smallest_stored_size || size > largest_stored_size || ! juce::isPowerOfTwo (size) || n < 0
        || static_cast<juce::int64> (a->size()) != 4 + 3 * static_cast<juce::int64> (n))
        return nullptr;

    auto spec = std::make_shared<WtSpec> (size);
    spec->colour = juce::Colour (static_cast<juce::uint32> (static_cast<int> (a->getReference (3))));

    // Same result as set_partial per element (a repeated bin keeps the last one read), without
    // its linear search over a possibly long list.
    std::unordered_map<int, size_t> index_of_bin;
    spec->partials.reserve (static_cast<size_t> (n));
    for (int k = 0; k < n; ++k)
    {
        const int bin = a->getReference (4 + 3 * k);
        const Partial p { bin, static_cast<float> (static_cast<double> (a->getReference (5 + 3 * k))),
                          static_cast<float> (static_cast<double> (a->getReference (6 + 3 * k))) };
        // One non-finite partial would make every sample of the layer's tables NaN; the layer is
        // refused as a malformed one is (a value too large for a float reads as infinite).
        if (! std::isfinite (p.re) || ! std::isfinite (p.im))
            return nullptr;
        // A repeated bin keeps the position of its first appearance but the values of its last.
        const auto [it, inserted] = index_of_bin.emplace (bin, spec->partials.size());
        if (inserted)
            spec->partials.push_back (p);
        else
            spec->partials[it->second] = p;
    }
    // As in from_peaks, the flag is cleared so that the sort actually runs.
    spec->sorted = false;
    spec->sort_by_descending_mag();
    return spec;
}

juce::var WtEnv::to_var() const
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (2 + static_cast<int> (values.size()));
    // The header holds the count, so from_var can check it against the array length.
    a.add (envelope_magic, static_cast<int> (values.size()));
    for (float x : values)
        a.add (static_cast<double> (x));
    return a;
}

std::shared_ptr<WtEnv> WtEnv::from_var (const juce::var& v)
{
    const auto* a = v.getArray();
    if (a == nullptr || a->size() <= 1 || static_cast<int> (a->getReference (0)) != envelope_magic)
        return nullptr;

    const int n = a->getReference (1);
    // A negative count or any length mismatch refuses the envelope.
    if (n < 0 || static_cast<juce::int64> (a->size()) != 2 + static_cast<juce::int64> (n))
        return nullptr;

    auto env = std::make_shared<WtEnv>();
    env->values.reserve (static_cast<size_t> (n));
    for (int k = 0; k < n; ++k)
        env->values.push_back (static_cast<float> (static_cast<double> (a->getReference (2 + k))));
    return env;
}
}
