#pragma once

#include "fx/PassThroughFx.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa
{
// The six-stage allpass sweep behind Phaser, wet only, two channels: JUCE's sine oscillator at a
// quarter of the sample rate sweeps the common cut-off of JUCE's first-order allpass stages. Its
// sweep comes with the effects engines; the made state is kept here. Threads: owned by its Phaser.
struct JucePhaser
{
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    static constexpr int num_stages = 6;

    JucePhaser()
    {
        lfo.initialise ([] (float x) { return std::sin (x); });
        for (auto& stage : stages)
            stage.setType (juce::dsp::FirstOrderTPTFilterType::allpass);
    }

    juce::dsp::Oscillator<float> lfo;
    std::array<juce::dsp::FirstOrderTPTFilter<float>, num_stages> stages;
    Ramp lfo_gain;
    // One per channel once prepared.
    std::vector<Ramp> feedback_gains;
    std::array<float, 2> last_outputs {};
    // One cut-off per LFO step of a 32-sample block; sized when prepared.
    juce::AudioBuffer<float> cutoff_buffer;
    // On the 0..1 logarithmic scale of 20 Hz .. the top frequency.
    float centre_norm = 0.5f;
    double sample_rate = 44100.0;
    std::int32_t update_counter = 0;
    float rate = 1.0f;
    float depth = 0.5f;
    float feedback = 0.0f;
    float centre_hz = 1300.0f;
};

// The phaser of the effects chain: passes its controls on to its JucePhaser. Until the sweep is
// built the wet signal is the input itself.
// Threads: as IFx.
class Phaser : public PassThroughFx
{
public:
    float rate = 0.5f;
    float depth = 0.5f;
    float centre_hz = 500.0f;
    float feedback = 0.0f;
    std::shared_ptr<JucePhaser> phaser = std::make_shared<JucePhaser>();
};
}
