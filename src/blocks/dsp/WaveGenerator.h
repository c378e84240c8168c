#pragma once

#include "blocks/dsp/BandlimitedWaveLookupTables.h"
#include "dsp/ParamSmoother.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>

namespace vexa
{
// One oscillator of the wave generator's unison stack. Rendering comes with the generator's DSP.
// Threads: made on the message thread; prepared there; the rest on the audio thread.
struct WaveVoice
{
    // 0 saw, 1 square, 2 sine, 3 triangle, 4 noise.
    std::int32_t mode = 2;
    // Position in the cycle, 0..1.
    float phase = 0.0f;
    float frequency = -1.0f;
    // The PM amount.
    float shape = 0.5f;
    double sample_rate = -1.0;
    float gain = 1.0f;
    // Samples left until the noise takes a new value.
    float hold_counter = 0.0f;
    float held_value = 0.0f;
    // Phase-warp exponent of sine and triangle.
    ParamSmoother warp;
    // Pulse width of the square.
    ParamSmoother width;
    BandlimitedWaveLookupTables::Ptr tables;
    // Seeded from JUCE's process-wide seed and the clock, so voices do not start alike.
    juce::Random random;
    // The noise source; default seed 5489 until a reset seeds it from the start phase.
    std::mt19937 twister;
    std::normal_distribution<float> gauss { 0.0f, 0.1f };
};

// Up to five stereo unison pairs (voices 2k left, 2k + 1 right) playing one waveform.
// Threads: as WaveVoice.
class WaveGenerator
{
public:
    static constexpr int voice_count = 10;

    // Builds the ten voices; an allocation failure throws and frees the voices built so far.
    WaveGenerator();

    juce::OwnedArray<WaveVoice> voices;
    std::int32_t max_unison = 5;
    // Pairs in use, 1..5.
    std::int32_t unison = 5;
    float detune = 0.0f;
    float spread = 0.0f;
    float base_frequency = -1.0f;
    bool octave_spread = false;
    // Ratio of pair 0..4 while octave_spread is on.
    juce::Array<float> octave_ratios { 2.0f, 0.5f, 0.25f, 4.0f, 1.0f };
    // -1 so that the first waveform always reaches the voices.
    std::int32_t current_mode = -1;
};
}
