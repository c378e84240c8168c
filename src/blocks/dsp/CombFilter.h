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
// It outputs only the delayed (wet) signal; the loop delay is one sample longer than the delay
// length.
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
    // Ring, delay and every filter state cleared; the delay's next target is taken at once.
    void clear() noexcept;
    // clear, then tuned to f at once.
    void restart (float f) noexcept;
    // fb limited to -1..1. CLASSIC feeds sign(fb) |fb|^0.2 back and scales its output by
    // 1 - 0.75 fb^2; PHYSIS turns the loop's phase by fb. Both glide over 0.02 s unless
    // immediate (or, in PHYSIS, a jump of more than 1). Nothing for the same value in the same
    // mode.
    void set_feedback (float fb, bool immediate) noexcept;
    // Dispersion allpass at f Hz, Q 0.2.
    void set_allpass (float f) noexcept;
    // Loop low-pass, f limited to 20 Hz .. 0.49 of the rate.
    void set_lowpass (float f) noexcept;
    // damp = 0.9 + 0.1 x.
    void set_mode (bool physis_mode, float x) noexcept;
    // in and out may be the same block.
    void process (const float* in, float* out, int n) noexcept;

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
    juce::SingleThreadedIIRFilter allpass;
    juce::SingleThreadedIIRFilter lowpass;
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
