#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{
// An attack-decay-sustain-release envelope whose segments are exponential curves aimed past
// their end level, like a capacitor charging and discharging; the target ratio sets how strongly
// a segment bends. Times are given in seconds and turned into samples with `sample_rate`, which
// the owner sets. Rates are in samples.
// Threads: one owner on the audio thread (update, steps, gates); never shared between voices.
class AnalogADSR
{
public:
    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    // 0 for a rate of 0 or less: that segment then completes in one step.
    static double calc_coef (double rate, double ratio) noexcept;

    void set_attack_rate (double rate) noexcept;
    void set_decay_rate (double rate) noexcept;
    void set_release_rate (double rate) noexcept;
    void set_sustain_level (double level) noexcept;
    void set_target_ratio_a (double ratio) noexcept;
    void set_target_ratio_dr (double ratio) noexcept;

    // Once per render block. Values are compared exactly so unchanged ones cost no exponentials;
    // `n` and `amount` do not change the envelope.
    void update (int n, float attack_s, float decay_s, float sustain_level_value, float release_s,
                 float ratio_a, float ratio_dr, float amount) noexcept;

    // One step; at most one stage change per step.
    float process_sample() noexcept;
    void process (int n) noexcept;

    // Attack from the current level; a re-trigger of a sounding envelope keeps its attack time
    // until that attack completes.
    void gate_on() noexcept;
    void gate_off() noexcept;
    // The voice limiter's release: the next update uses a 5 ms release.
    void gate_off_fast() noexcept;
    // Attack from 0 (a new note).
    void restart() noexcept;
    void kill() noexcept;

    int stage = idle;
    double output = 0.0;
    double attack_rate = 0.0, attack_base = 0.0, attack_coef = 0.0, target_ratio_a = 0.0;
    double decay_rate = 0.0, decay_base = 0.0, decay_coef = 0.0;
    double release_rate = 0.0, release_base = 0.0, release_coef = 0.0, target_ratio_dr = 0.0;
    double sustain_level = 0.0;
    bool fast_release = false;
    double sample_rate = -1.0;
    bool attack_hold = false;

    // What the owning voice reads besides the stage and level: its index, and the amount that
    // the main envelope source sets as the voice's envelope level (1 after a reset).
    int voice_index = -1;
    float level_param = 1.0f;
};

// The initial state: idle at 0, rates 0, sustain 0, attack ratio 0.3, decay/release ratio 0.0001.
void adsr_reset (AnalogADSR& env) noexcept;

// A whole envelope rendered for the editor: gate held `hold` samples in sustain, then released.
// Message thread.
class AnalogADSRShape
{
public:
    AnalogADSRShape (double sample_rate, float attack_s, float decay_s, float sustain, int hold, float release_s,
                     float ratio_a, float ratio_dr);

    double sample_rate = 0.0;
    juce::Array<float> levels;
    int decay_start = 0, sustain_start = 0, release_start = 0, end = 0;
};
}
