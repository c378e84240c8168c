#pragma once

#include "fx/IFx.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexa
{
// One first-order allpass of the phaser in topology-preserving form (as JUCE's
// FirstOrderTPTFilter), with one state per channel. The sweep sets its coefficient directly, so
// a cut-off shared by the stages of both channels costs one tangent.
struct PhaserStage
{
    // G for a cut-off at a rate: g / (1 + g), g = tan (pi fc / fs) in double precision.
    static float coefficient (float cutoff_hz, double rate) noexcept;

    void set (float cutoff, float g) noexcept
    {
        cutoff_hz = cutoff;
        G = g;
    }
    float process (size_t channel, float x) noexcept
    {
        auto& s = state[channel];
        const float v = G * (x - s);
        const float y = v + s;
        s = y + v;
        return 2.0f * y - x;
    }

    float G = 0.0f;
    std::array<float, 2> state {};
    double sample_rate = 44100.0;
    float cutoff_hz = 1000.0f;
};

// The six-stage allpass sweep behind Phaser, wet only, two channels: JUCE's sine oscillator at a
// quarter of the sample rate sweeps the common cut-off of the first-order allpass stages on a
// logarithmic scale around the centre, and the last stage feeds back into the first.
// Threads: owned by its Phaser.
struct JucePhaser
{
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    static constexpr int num_stages = 6;
    static constexpr int max_block = 32;
    static constexpr int lfo_divider = 4;

    JucePhaser();

    // May allocate.
    void prepare (double new_rate);
    void reset() noexcept;
    // In place on two channels, n <= 32.
    void process (float* left, float* right, int n) noexcept;

    void set_rate (float hz) noexcept;
    void set_depth (float value) noexcept;
    void set_feedback (float value) noexcept;
    // Takes effect at the next LFO step, unsmoothed.
    void set_centre_frequency (float hz) noexcept;
    void update() noexcept;
    // The top of the sweep: below Nyquist with some room, and never above 20 kHz.
    float top_frequency() const noexcept;

    juce::dsp::Oscillator<float> lfo;
    std::array<PhaserStage, num_stages> stages;
    Ramp lfo_gain;
    // One per channel once prepared.
    std::vector<Ramp> feedback_gains;
    std::array<float, 2> last_outputs {};
    // One cut-off per LFO step of a 32-sample block, and the stage coefficient for it; sized when
    // prepared.
    juce::AudioBuffer<float> cutoff_buffer;
    std::array<float, max_block / lfo_divider + 1> coefficients {};
    // On the 0..1 logarithmic scale of 20 Hz .. the top frequency.
    float centre_norm = 0.5f;
    double sample_rate = 44100.0;
    std::int32_t update_counter = 0;
    float rate = 1.0f;
    float depth = 0.5f;
    float feedback = 0.0f;
    float centre_hz = 1300.0f;
};

// The phaser of the effects chain, wet only: passes its controls on to its JucePhaser.
// Threads: as IFx.
class Phaser : public IFx
{
public:
    void process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept override;
    void prepare (double new_rate) override;
    void reset() noexcept override;

    float rate = 0.5f;
    float depth = 0.5f;
    float centre_hz = 500.0f;
    float feedback = 0.0f;
    double sample_rate = -1.0;
    std::shared_ptr<JucePhaser> phaser = std::make_shared<JucePhaser>();
};
}
