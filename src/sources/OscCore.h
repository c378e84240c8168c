#pragma once

#include "dsp/Biquad.h"
#include "dsp/FloatBuffer.h"
#include "dsp/OctaveSine.h"
#include "sources/Grain4PsolaPlayer.h"
#include "sources/Syntify5.h"
#include "sources/Wt4Player.h"

#include <memory>

namespace vexa
{
class ParamRegistry;
class PluginParam;
class Voice;

// The sound engine of one voice's oscillator: a player writes the mono source signal, which is then
// re-synthesised from its instantaneous magnitude and phase (phase shaping, sync, drift, dispersion,
// FM from a fed-back sine modulator), squared off and spread into two channels.
// Threads: construction on the message thread; prepare from the owner's prepare (allocation-free);
// start_note and render on the audio thread, allocation-free and lock-free.
class OscCore
{
public:
    // Parameter ids are prefix + suffix ("osc1_p0"); the mode id is "z08_iris" + the prefix's
    // oscillator digit + "_i2_mode". voice may be null (global values).
    OscCore (const juce::String& prefix, Voice* voice, ParamRegistry& registry);

    void prepare (double sample_rate) noexcept;
    void start_note (std::shared_ptr<Wt4Sample> sample, float frequency) noexcept;

    // The player writes the left channel, the core then writes both; frequency in Hz.
    void render (StereoBuffer& block, int num_samples, float frequency) noexcept;
    void render (float* left, float* right, int num_samples, float frequency) noexcept;

    float get_pos() const noexcept;
    float get_pure() const noexcept;
    // The voice-modulated value of any parameter; 0 for a null one.
    float get_param_value (const std::shared_ptr<PluginParam>& param) const noexcept;

    // The FM depth the current block aims at (after the fall-off with frequency).
    float get_fm_depth() const noexcept { return fm_depth_.value.getTargetValue(); }
    bool is_grain_mode() const noexcept { return grain_mode_; }

private:
    float _read (const std::shared_ptr<PluginParam>& param) const noexcept { return get_param_value (param); }
    template <int modulator_string, int carrier_string>
    void _feedback_loop (Syntify5::Run& modulator, Syntify5::Run& carrier, const float* modulator_magnitude, const float* depth,
                         const float* brass, float dirt_drive, float dirt_gain, float* carrier_phase, int n) noexcept;
    // A chunk whose feedback stays 0: the modulator's output y and the carrier's phases without the
    // loop, then the feedback filters (kept running for later chunks) and the DC blockers on the
    // outputs, four filters at once. The filters' part refuses, changing nothing, if a feedback
    // filter's output is not finite, as the feedback would then not have been 0.
    void _open_loop (const Syntify5::Run& modulator, Syntify5::Run& carrier, const float* modulator_magnitude, const float* depth, float* y,
                     float* carrier_phase, int n) noexcept;
    bool _open_loop_filters (const float* y, float dirt_drive, float dirt_gain, float last_brass, float* left, float* right, int n) noexcept;

    Voice* voice_;
    double sample_rate_ = -1.0;
    float feedback_ = 0.0f;
    std::shared_ptr<Wt4Player> wave_player_;
    std::shared_ptr<Grain4PsolaPlayer> grain_player_;
    // True while the grain player plays the note (the sample carries a grain source).
    bool grain_mode_ = false;

    std::shared_ptr<PluginParam> p0_, p1_, p2_, p3_, p4_, p5_, p6_, p7_, p8_;
    std::shared_ptr<PluginParam> pos_, pure_, spread_param_, wtf_, smooth_param_, brass_param_, mode_;

    std::shared_ptr<Syntify5> carrier_, modulator_;

    FirstValueSmoother fm_depth_, inharm_, spread_, sq_drive_, sq_level_, sq_blend_, anim_, saw_, smooth_, brass_;
    OctaveSine fm_osc_;

    Biquad dc_left_, dc_right_;
    Biquad brass_lp_, dirt_hp_;
};
}
