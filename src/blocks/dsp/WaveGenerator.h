#pragma once

#include "blocks/dsp/BandlimitedWaveLookupTables.h"
#include "dsp/ParamSmoother.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>

namespace vexa
{
// One oscillator of the wave generator's unison stack: saw, square (two band-limited saws a width
// apart), phase-warped sine and triangle, or held noise.
// Threads: made on the message thread; prepared there; reset and render on the audio thread.
struct WaveVoice
{
    enum Mode { saw = 0, square = 1, sine = 2, triangle = 3, noise = 4 };

    WaveVoice() = default;
    ~WaveVoice() { BandlimitedWaveLookupTables::release (tables); }
    WaveVoice (const WaveVoice&) = delete;
    WaveVoice& operator= (const WaveVoice&) = delete;

    // Takes the tables of the rate unless it holds them already; re-times the smoothers.
    void prepare (double rate);
    // Start phase for every mode; the noise seed follows it, so equal phases give equal noise.
    void reset (float start_phase) noexcept;
    // Adds n samples of the waveform to out; nothing while it holds no tables.
    void render (float* out, int n) noexcept;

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
    // The noise source; default seed 5489 until a reset seeds it from the start phase.
    std::mt19937 twister;
    std::normal_distribution<float> gauss { 0.0f, 0.1f };

private:
    void _advance (float increment) noexcept;
};

// Up to five stereo unison pairs (voices 2k left, 2k + 1 right) playing one waveform, spread
// evenly over base -5 x detune .. base +5 x detune Hz (a constant beat rate at every pitch).
// Threads: as WaveVoice.
class WaveGenerator
{
public:
    static constexpr int voice_count = 10;

    // Builds the ten voices; an allocation failure throws and frees the voices built so far.
    WaveGenerator();

    void set_waveform (int mode, bool force) noexcept;
    void set_params (float base_hz, float shape, float detune_amount, float spread_amount, int unison_pairs,
                     bool octaves) noexcept;
    void prepare (double rate);
    // One start phase per pair, 0 or random, shared by both sides of the pair.
    void reset_phases (bool randomize) noexcept;
    // Adds the active pairs to the two buffers.
    void process (float* left, float* right, int n) noexcept;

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
    // Random start phases. Each generator has its own, seeded from JUCE's process-wide one when
    // made, so that instances rendering on different threads share no generator state.
    juce::Random random { juce::Random::getSystemRandom().nextInt64() };
};
}
