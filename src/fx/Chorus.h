#pragma once

#include "dsp/RingBuffer.h"
#include "fx/IFx.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>

namespace vexa
{
using SineTable = juce::dsp::LookupTableTransform<float>;

// The modulator of one chorus line: a phase 0..1 read through the shared sine table.
struct ChorusLfo
{
    float next() noexcept;
    void set_frequency (float hz) noexcept;
    void prepare (double rate) noexcept;

    float phase = 0.0f;
    float frequency_hz = 20.0f;
    float increment = 0.0f;
    double sample_rate = -1.0;
    double inverse_sample_rate = -1.0;
    std::shared_ptr<SineTable> table;
};

// One modulated delay line of the chorus, swinging around its centre delay.
struct ChorusDelayLine
{
    ChorusDelayLine (std::shared_ptr<SineTable> sine_table, float centre_ms);

    // Sizes the ring for twice the centre delay (may allocate).
    void prepare (double rate);
    // The output lags the input by the modulated delay plus one sample.
    float process_sample (float x) noexcept;
    void clear() noexcept;

    RingBuffer ring;
    float delay_samples = 0.0f;
    float delay_frac = 0.0f;
    std::int32_t delay_int = 0;
    ChorusLfo lfo;
    float base_ms;
    float depth = 1.0f;
    float feedback = 0.0f;
    float samples_per_ms = -1.0f;
};

// The many-voiced chorus of the effects chain: 20 lines with fixed centre delays, rates and
// output sides (the same for every instance), of which `thick` selects how many are heard; lines
// fade in and out rather than switch. Even lines take the right input to the left output, odd
// lines the left input to the right. Its controls are written by the holder's connections before
// every sub-block.
// Threads: as IFx; made on the message thread by its block's initialisation.
class Chorus : public IFx
{
public:
    static constexpr int num_lines = 20;
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    Chorus();

    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double new_rate) override;
    // Silences the lines; LFO phases and write positions are kept.
    void reset() noexcept override;

    // Lines heard for the current `thick`: an even number from 2 to 20.
    int active_line_count() const noexcept;

    float depth = 0.5f;
    float rate = 0.5f;
    float feedback = 0.5f;
    float thick = 0.5f;
    double sample_rate = -1.0;
    std::array<std::shared_ptr<ChorusDelayLine>, num_lines> lines;
    // Share of each line that goes to the left channel.
    std::array<float, num_lines> line_pans {};
    // Base LFO rate of each line in Hz.
    std::array<float, num_lines> line_rates {};
    std::shared_ptr<SineTable> sine_table;
    Ramp depth_ramp;
    std::array<Ramp, num_lines> line_gains;
};
}
