#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace vexa
{
// The band-limited saw, triangle and sine tables of one sample rate, shared by reference counting
// among every wave generator voice. Generating and registering them per rate comes with the wave
// generator's processing; until then no voice holds any (a voice without tables renders nothing).
// Threads: made when a voice is prepared; read-only on the audio thread afterwards.
class BandlimitedWaveLookupTables : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BandlimitedWaveLookupTables>;

    // Tables k = 0..41 serve the pitches 3.5 + 3k (MIDI notes), each of 1024 points.
    static constexpr int tables_per_shape = 42;
    static constexpr int points_per_table = 1024;

    // The lookup key.
    double sample_rate = -1.0;
    // Semitones between two table pitches.
    std::int32_t semitone_step = 3;
    juce::OwnedArray<juce::dsp::LookupTableTransform<float>> tri_tables;
    juce::OwnedArray<juce::dsp::LookupTableTransform<float>> saw_up_tables;
    juce::OwnedArray<juce::dsp::LookupTableTransform<float>> saw_down_tables;
    juce::dsp::LookupTableTransform<float> sine_table;
};
}
