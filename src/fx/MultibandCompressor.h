#pragma once

#include "dsp/FloatBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace vexa
{
// One band of the multiband compressor, as made (the three bands start equal). A negative amount
// compresses upward, any other downward.
// Threads: owned by its MultibandCompressor.
struct BandCompressor
{
    float amount = 0.0f;
    float attack_ms = 20.0f;
    float release_ms = 60.0f;
    float threshold_db = -60.0f;    // downward threshold at full amount
    float knee_db = 10.0f;
    float ratio = 2.0f;
    bool band_clip = false;
    double sample_rate = -1.0;
    float envelope_db = 0.0f;
    // Consecutive silent input samples.
    std::int32_t silent_samples = 0;
};

// The three-band upward/downward compressor of the multiband compressor block: bands off, output
// clip on, splits at 400 Hz and 4 kHz. Its preparation and processing come with the effects
// engines. Threads: made with its block on the message thread; afterwards owned by the block's
// audio passes.
struct MultibandCompressor
{
    float low_amount = 0.0f;
    float mid_amount = 0.0f;
    float high_amount = 0.0f;
    bool low_band_on = false;
    bool high_band_on = false;
    bool output_clip_on = true;
    float low_crossover_hz = 400.0f;
    float high_crossover_hz = 4000.0f;
    BandCompressor low_band;
    BandCompressor mid_band;
    BandCompressor high_band;
    // Low split left and right, then high split left and right; prepare sets crossovers and rate.
    juce::dsp::LinkwitzRileyFilter<float> splitters[4];
    StereoBuffer low_band_buffer { 32 };
    StereoBuffer high_band_buffer { 32 };
};
}
