#pragma once

#include "dsp/FloatBuffer.h"
#include "fx/MixStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vexa
{
class Model;
class PeakMeter;
class PluginParam;
class SimpleLimiter;

// The last stage before the host: master gain, soft clipper, the "Minus 6dB" step (before the gain
// while the limiter is off, after the limiter while it is on, crossfaded over 0.05 s when the
// limiter switches), the optional limiter, the final guard against unusable samples and the two
// output meters. Counts how long ago the output clipped or was limited, for the clip indicator.
// Threads: construction and prepare on the message thread; process and reset_limiter on the audio
// thread (no allocation, no lock); get_clip_state on any thread (the counters are atomics).
class TheOut
{
public:
    // The parameters "master_gain", "minus_6db" and "limiter_on" come from the model; a missing
    // one is logged and reads as 0 dB / off.
    explicit TheOut (Model* model);
    ~TheOut();

    TheOut (const TheOut&) = delete;
    TheOut& operator= (const TheOut&) = delete;

    void prepare (double rate);
    // In place on the first n samples of both channels.
    void process (StereoBuffer& block, int n) noexcept;

    // 2: clipped within the last 10000 samples; 1: limited (by more than 0.01 dB) within them; 0.
    int get_clip_state() const noexcept;
    void reset_limiter() noexcept;

    // Identity on [-1, 1], a cubic knee up to +-2 with slope 1 at +-1 and 0 at +-2, +-5/3 beyond;
    // NaN gives 0.
    static float soft_clip (float x) noexcept;
    // 10^(db / 20); silence (0) at -100 dB or below.
    static float gain_factor (float db) noexcept;

    static constexpr std::int64_t counter_start = 100000;
    static constexpr std::int64_t indicator_hold = 10000;

    double sample_rate = -1.0;
    std::shared_ptr<PeakMeter> meter_l;
    std::shared_ptr<PeakMeter> meter_r;
    std::shared_ptr<PluginParam> master_gain;
    std::shared_ptr<PluginParam> minus_6db;
    std::shared_ptr<PluginParam> limiter_on;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain { 0.0f };
    std::shared_ptr<Gainer> gainer_pre;
    std::shared_ptr<Gainer> gainer_post;
    std::shared_ptr<SimpleLimiter> limiter;
    MixStage minus6_pre_stage;
    MixStage minus6_post_stage;
    MixStage limiter_stage;
    std::atomic<std::int64_t> samples_since_clip { counter_start };
    std::atomic<std::int64_t> samples_since_limit { counter_start };
};
}
