#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/HilbertAllpassPair.h"
#include "dsp/ParamSmoother.h"
#include "dsp/RingBuffer.h"
#include "dsp/SmoothedRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{
// One channel of the comb filter block: a delay ring tuned to a frequency with a saturated,
// DC-blocked loop, optionally dispersed, damped or phase-turned. A new one is already usable at
// 44100 Hz and 100 Hz, so that a comb never placed in a prepared chain still holds a sized ring.
// The loop processing comes with the comb's DSP.
// Threads: made and prepared on the message thread (prepare sizes the ring); the rest on the
// audio thread.
class CombFilter
{
public:
    static constexpr float construction_rate = 44100.0f;
    static constexpr float construction_frequency = 100.0f;

    // Allocates the ring; an allocation failure throws.
    CombFilter();

    // Nothing at an unchanged rate; else resizes the ring for the lowest frequency, re-applies the
    // last frequency and re-times both smoothers (their values jump).
    void prepare (double fs);
    // Delay target fs / f samples (less the phase rotator's own delay in PHYSIS, never below 0);
    // the first target after the delay was unset is taken at once. Nothing before a rate is set,
    // for an unchanged or a non-positive frequency.
    void set_frequency (float f) noexcept;

    // Lowest tunable frequency: sizes the ring.
    float min_freq = 20.0f;
    float feedback_value = 0.0f;
    // -1: no dispersion allpass.
    float allpass_freq = -1.0f;
    bool physis = false;
    // Mode at the last feedback update.
    bool physis_prev = false;
    // Loop gain in PHYSIS.
    float damp = 0.99f;
    bool lowpass_on = false;
    juce::IIRFilter allpass;
    juce::IIRFilter lowpass;
    HilbertAllpassPair hilbert;
    RingBuffer ring;
    // Delay length in samples; gliding at most 0.3 samples per sample.
    SmoothedRamp delay;
    double sample_rate = -1.0;
    // -1: none yet.
    float last_freq = -1.0f;
    // -666: none yet, so that the first feedback always takes effect.
    float last_feedback = -666.0f;
    // 1 - 0.75 fb^2 of the last feedback.
    float comp = 1.0f;
    ParamSmoother fb_smooth;
    ParamSmoother comp_smooth;
    // dc1 inside the loop before the saturation, dc2 after the phase rotation.
    DcBlocker dc1;
    DcBlocker dc2;
};
}
