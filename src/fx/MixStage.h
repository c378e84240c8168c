#pragma once

#include "dsp/FloatBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vexa
{
// A switchable stereo stage of the output stage: crossfades over 0.05 s between its input and what
// its processor makes of it, and neither calls the processor nor touches the signal while off.
// Threads: constructed and given its processor on the message thread; prepare, set_on and process
// on the audio thread.
class MixStage
{
public:
    using Processor = std::function<void (float* left, float* right, int n)>;

    MixStage();

    // Copies the callable (may allocate): install it before the stage reaches the audio thread.
    void set_processor (Processor p);
    void prepare (double rate) noexcept;
    void set_on (bool on) noexcept;
    // In place on n samples of both channels. Longer blocks are taken in 32-sample pieces.
    void process (float* left, float* right, int n) noexcept;

    static constexpr int max_block = 32;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ramp; // share of the processed signal
    Processor processor;
    StereoBuffer dry;
    double sample_rate = -1.0;

private:
    void _process_piece (float* left, float* right, int n) noexcept;
};

// A gain shared between the output stage and the stage processors that read it when they run.
struct Gainer
{
    explicit Gainer (float g = 1.0f) noexcept : gain (g) {}
    float gain;
};

// left[i] and right[i] times the gainer's value, for i < n. Audio thread.
void apply_gain_stereo (const Gainer& gainer, float* left, float* right, int n) noexcept;
}
