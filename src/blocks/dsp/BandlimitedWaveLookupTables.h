#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <mutex>

namespace vexa
{
// The band-limited saw, triangle and sine tables of one sample rate, built by additive synthesis
// (every harmonic below half the rate) and shared by reference counting among every wave
// generator voice of every instance. A process-wide registry finds the live set of a rate.
// Threads: built, found and released on whatever thread prepares a voice (the message thread
// in the plug-in): the registry takes its lock for every find, registration and release, so a
// set is never found while its last holder lets it go. The audio thread only reads tables.
class BandlimitedWaveLookupTables : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BandlimitedWaveLookupTables>;

    // Tables k = 0..41 serve the pitches 3.5 + 3k (MIDI notes), each of 1024 points.
    static constexpr int tables_per_shape = 42;
    static constexpr int points_per_table = 1024;

    // Builds every table, registers the set and logs "Generated synth waves: <ms> ms".
    explicit BandlimitedWaveLookupTables (double rate);
    ~BandlimitedWaveLookupTables() override;

    // The registered set of exactly that rate, or a new one built for it.
    static Ptr get_for_rate (double rate);
    // Lets go of a reference under the registry's lock (the set goes with its last holder).
    static void release (Ptr& tables);
    // Live sets in the registry.
    static int count_registered();

    // Index of the table for a frequency: built for a pitch 0.5 to 2.5 semitones above the
    // frequency's truncated note number; 0 for frequencies of 0 or below.
    int table_index (float frequency) const noexcept;

    // The lookup key.
    double sample_rate = -1.0;
    // Semitones between two table pitches.
    std::int32_t semitone_step = 3;
    juce::OwnedArray<juce::dsp::LookupTableTransform<float>> tri_tables;
    juce::OwnedArray<juce::dsp::LookupTableTransform<float>> saw_up_tables;
    juce::OwnedArray<juce::dsp::LookupTableTransform<float>> saw_down_tables;
    juce::dsp::LookupTableTransform<float> sine_table;

private:
    static std::recursive_mutex& _registry_lock();
    static juce::Array<BandlimitedWaveLookupTables*>& _registry();
};
}
