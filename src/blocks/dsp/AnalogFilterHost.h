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
// Threads: made, given its models and prepared on the message thread; select_now, switch_to and
// process on the owning voice's audio pass.
class AnalogFilterHost
{
public:
    using Model = std::function<void (float*, int)>;

    // Appends a processing function; models are selected by their position.
    void add_model (Model model) { models.add (std::move (model)); }
    void set_warmup (int samples) noexcept { warmup_length = samples; }
    // Re-times the fade at once when the sample rate is known.
    void set_fade_time (float seconds) noexcept;
    // Re-times the fade for the rate; its value jumps to its target.
    void prepare (double rate) noexcept;

    // Makes model i heard at once, ending any switch; an index without a model is ignored.
    void select_now (int i) noexcept;
    // Starts the warm-up of model i. Ignored for the model heard, an index without a model, and
    // while a switch runs: a later type change is taken up once this one has finished.
    void switch_to (int i) noexcept;
    bool is_switching() const noexcept { return target != current; }
    // In place on n <= 32 samples; nothing when no model is selected.
    void process (float* x, int n) noexcept;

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
