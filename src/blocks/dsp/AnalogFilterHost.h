#pragma once

#include "dsp/FloatBuffer.h"
#include "dsp/ParamSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>

namespace vexa
{
// Switches one channel of the analog filter block between its filter models without a click:
// the incoming model first runs unheard for a warm-up, then a short linear cross-fade hands over.
// Its processing comes with the block DSP; the made state and the set-up are kept here.
// Threads: made and set up on the message thread; processed on the owning voice's audio pass.
class AnalogFilterHost
{
public:
    using Model = std::function<void (float*, int)>;

    // Appends a processing function; models are selected by their position.
    void add_model (Model model) { models.add (std::move (model)); }
    void set_warmup (int samples) noexcept { warmup_length = samples; }
    // Re-times the fade at once when the sample rate is known.
    void set_fade_time (float seconds) noexcept;

    // Cross-fade position 0..1, with its first-value flag, fade time and sample rate.
    ParamSmoother fade { 0.02f };
    juce::Array<Model> models;
    FloatBuffer scratch { 32 };
    // The model heard, and the incoming one (equal while no switch runs).
    std::int32_t current = 0;
    std::int32_t target = 0;
    std::int32_t warmup_length = 0;
    // -1: no warm-up running.
    std::int32_t warmup_left = -1;
};
}
