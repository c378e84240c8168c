/*
 * Builds, for one sample rate, a sine table and 42 saw-up, saw-down and triangle tables by summing
 * sine harmonics below half the rate. Every live set sits in a process-wide registry, so
 * get_for_rate hands out an existing set of the same rate before building another. A recursive
 * lock guards the registry. get_for_rate holds it while the constructor registers the new set.
 * release holds it while a dropped last reference runs the destructor, which unregisters under the
 * same lock on the same thread.
 */
#include "blocks/dsp/BandlimitedWaveLookupTables.h"

#include "core/PluginLog.h"
#include "core/TextHelpers.h"

#include <cmath>

namespace vexa
{
namespace
{
    // -2 / pi and 8 / pi^2: the Fourier scales that give the saw and the triangle a peak of 1.
    constexpr float saw_scale = 0.63661975f;
    constexpr float triangle_scale = 0.8105694f;

    // Table k is built for MIDI pitch 3.5 + 3k: table 0 for 3.5, table 41 for 126.5.
    float pitch_of_table (int k) noexcept { return 3.5f + 3.0f * (float) k; }
    // Equal-tempered frequency with note 69 at 440 Hz; note 81 gives 880 Hz.
    double frequency_of_note (double note) noexcept { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

    // sum over m = 1, 2, .. while m f < half of (-1)^m sin (m theta) / m; the first harmonic is
    // always in.
    float saw_sum (float x, double f, double half) noexcept
    {
        const float theta = juce::MathConstants<float>::twoPi * x;
        float sum = 0.0f;
        // Example: f = 440 Hz at 44.1 kHz (half = 22050) sums m = 1..50, since 51 x 440 = 22440 is
        // past half.
        for (int m = 1; m == 1 || (double) m * f < half; ++m)
            sum += ((m & 1) != 0 ? -1.0f : 1.0f) * std::sin ((float) m * theta) / (float) m;
        return sum;
    }

    float triangle_sum (float x, double f, double half) noexcept
    {
        const float theta = juce::MathConstants<float>::twoPi * x;
        float sum = 0.0f;
        // Odd harmonics only, with alternating signs and a 1/m² falloff; the same 440 Hz at 44.1
        // kHz stops at m = 49.
        for (int m = 1; m == 1 || (double) m * f < half; m += 2)
            sum += (((m - 1) / 2) % 2 == 0 ? 1.0f : -1.0f) * std::sin ((float) m * theta) / (float) (m * m);
        return sum;
    }
}

std::recursive_mutex& BandlimitedWaveLookupTables::_registry_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

juce::Array<BandlimitedWaveLookupTables*>& BandlimitedWaveLookupTables::_registry()
{
    static juce::Array<BandlimitedWaveLookupTables*> registry;
    return registry;
}

BandlimitedWaveLookupTables::BandlimitedWaveLookupTables (double rate) : sample_rate (rate)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const double half = rate / 2.0;

    sine_table.initialise ([] (float x) { return std::sin (juce::MathConstants<float>::twoPi * x); }, 0.0f, 1.0f,
                           (size_t) points_per_table);
    for (int k = 0; k < tables_per_shape; ++k)
    {
        const double f = frequency_of_note (pitch_of_table (k));
        // A table whose own fundamental is at or above half the rate is all zeros rather than an
        // aliased sine.
        const bool silent = f >= half;
        auto up = std::make_unique<juce::dsp::LookupTableTransform<float>>();
        auto down = std::make_unique<juce::dsp::LookupTableTransform<float>>();
        auto tri = std::make_unique<juce::dsp::LookupTableTransform<float>>();
        // Each lambda captures f, half and silent by value and is sampled at points_per_table
        // points over one cycle from 0 to 1; saw up is the negated sum and saw down the sum
        // itself, both scaled by saw_scale.
        up->initialise ([=] (float x) { return silent ? 0.0f : -saw_scale * saw_sum (x, f, half); }, 0.0f, 1.0f, (size_t) points_per_table);
        down->initialise ([=] (float x) { return silent ? 0.0f : saw_scale * saw_sum (x, f, half); }, 0.0f, 1.0f, (size_t) points_per_table);
        tri->initialise ([=] (float x) { return silent ? 0.0f : triangle_scale * triangle_sum (x, f, half); }, 0.0f, 1.0f,
                         (size_t) points_per_table);
        saw_up_tables.add (std::move (up));
        saw_down_tables.add (std::move (down));
        tri_tables.add (std::move (tri));
    }

    {
        const std::lock_guard<std::recursive_mutex> lock (_registry_lock());
        _registry().add (this);
    }
    log_static ("Generated synth waves:", (int) (juce::Time::getMillisecondCounterHiRes() - started), "ms");
}

BandlimitedWaveLookupTables::~BandlimitedWaveLookupTables()
{
    const std::lock_guard<std::recursive_mutex> lock (_registry_lock());
    _registry().removeFirstMatchingValue (this);
}

BandlimitedWaveLookupTables::Ptr BandlimitedWaveLookupTables::get_for_rate (double rate)
{
    // Held while a new set is built too, so two callers never build the same rate twice.
    const std::lock_guard<std::recursive_mutex> lock (_registry_lock());
    // The reference count test skips a set whose last reference has gone on another thread but
    // whose destructor has not yet taken the lock to unregister it.
    for (auto* tables : _registry())
        if (tables->sample_rate == rate && tables->getReferenceCount() > 0)
            return Ptr (tables);
    // A new object starts with a count of 0 and wrapping it in Ptr makes it 1; its constructor
    // registers it under the lock already held here, which the recursive mutex allows on the same
    // thread.
    return Ptr (new BandlimitedWaveLookupTables (rate));
}

void BandlimitedWaveLookupTables::release (Ptr& tables)
{
    const std::lock_guard<std::recursive_mutex> lock (_registry_lock());
    // Dropping the last reference here deletes the set, and its destructor takes the lock again on
    // this thread.
    tables = nullptr;
}

int BandlimitedWaveLookupTables::count_registered()
{
    const std::lock_guard<std::recursive_mutex> lock (_registry_lock());
    return _registry().size();
}

int BandlimitedWaveLookupTables::table_index (float frequency) const noexcept
{
    // The negated test also sends NaN to table 0.
    if (! (frequency > 0.0f))
        return 0;
    // The note number is truncated toward zero and capped at 128. Example: 440 Hz gives 69, and
    // (69 - 0.5) / 3 = 22.8 picks table 22, built for 69.5. Very low frequencies give negative
    // indices that the limit raises to 0.
    const int note = juce::jmin (128, (int) (12.0f * std::log2 (frequency / 440.0f) + 69.0f));
    return juce::jlimit (0, tables_per_shape - 1, (int) ((float) (note - 0.5f) / (float) semitone_step));
}
}
