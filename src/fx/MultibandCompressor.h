#pragma once

#include "dsp/FloatBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace vexa
{
// One band of the multiband compressor, driven by one dial: amount >= 0 compresses downward
// above a threshold that falls with the dial (with make-up gain), amount < 0 raises quiet
// material toward a threshold that rises with it. At 0 it does almost nothing.
// Threads: owned by its MultibandCompressor.
struct BandCompressor
{
    void set_sample_rate (double rate) noexcept { sample_rate = rate; }
    void reset() noexcept;
    // In place on both channels; one gain from the louder channel multiplies both.
    void process (float* left, float* right, int n) noexcept;

    float amount = 0.0f;
    float rise_ms = 20.0f;
    float fall_ms = 60.0f;
    float threshold_scale_db = -60.0f;  // downward threshold at full dial
    float knee_db = 10.0f;
    float ratio = 2.0f;
    double sample_rate = -1.0;
    float envelope_db = 0.0f;           // smoothed gain
    // Consecutive samples at the level floor (upward mode).
    std::int32_t silent_count = 0;
};

// sin (3 pi x / 4) within +-2/3, +-1 beyond: in place on both channels.
void sine_clip (float* left, float* right, int n) noexcept;

// The three-band upward/downward compressor of the multiband compressor block: Linkwitz-Riley
// splits at 400 Hz and 4 kHz (each band split off only when switched on), one dial per band,
// the sum through the sine clipper.
// Threads: made with its block and prepared on the message thread (the splits allocate their
// states); process and reset on the block's audio passes.
struct MultibandCompressor
{
    MultibandCompressor();

    void prepare (double rate);
    void reset() noexcept;
    // In place, n <= 32; nothing before the first prepare.
    void process (float* left, float* right, int n) noexcept;

    float low_amount = 0.0f;
    float mid_amount = 0.0f;
    float high_amount = 0.0f;
    bool use_low = false;
    bool use_high = false;
    float low_crossover_hz = 400.0f;
    float high_crossover_hz = 4000.0f;
    BandCompressor low_band;
    BandCompressor mid_band;
    BandCompressor high_band;
    juce::dsp::LinkwitzRileyFilter<float> low_split_left, low_split_right;
    juce::dsp::LinkwitzRileyFilter<float> high_split_left, high_split_right;
    StereoBuffer low_buffer { 32 };
    StereoBuffer high_buffer { 32 };
};
}
