/*
 * Runs an exponential attack-decay-sustain-release envelope one sample at a time and renders whole
 * envelopes for display. The setters turn a segment length in samples and a target ratio into a
 * coefficient and an offset, so each step is one multiply-add. update converts seconds to samples
 * once per block and calls only the setters whose inputs changed. The gate methods move the stage,
 * and process_sample moves it on when a segment crosses its end level.
 */
#include "dsp/AnalogADSR.h"

#include <cmath>

namespace vexa
{
namespace
{
// The release that replaces the user's when the voice limiter frees a voice.
constexpr double fast_release_seconds = 0.005;
// Floor for both target ratios: calc_coef divides by the ratio, and a ratio of 0 would make its
// logarithm infinite.
constexpr double min_ratio = 1e-9;
}

double AnalogADSR::calc_coef (double rate, double ratio) noexcept
{
    // Picks the per-step factor so that a curve starting at 0 and aiming at 1 + ratio reaches
    // exactly 1 after `rate` steps. Example: rate 100, ratio 0.3 gives coef =
    // exp(-ln(1.3/0.3)/100) ≈ 0.98544; the gap to 1.3 shrinks from 1.3 to 1.3 * 0.98544^100 ≈ 0.3,
    // leaving the output at 1.0.
    return rate <= 0.0 ? 0.0 : std::exp (-std::log ((1.0 + ratio) / ratio) / rate);
}

void AnalogADSR::set_attack_rate (double rate) noexcept
{
    attack_rate = rate;
    attack_coef = calc_coef (rate, target_ratio_a);
    // The step converges on 1 + target_ratio_a, above 1, so the attack crosses 1 in finite time
    // and is clamped there. At rate 0 the coefficient is 0, so the first step gives 1.3 (ratio
    // 0.3) and ends the attack.
    attack_base = (1.0 + target_ratio_a) * (1.0 - attack_coef);
}

void AnalogADSR::set_decay_rate (double rate) noexcept
{
    decay_rate = rate;
    decay_coef = calc_coef (rate, target_ratio_dr);
    // Aims below sustain_level by the ratio, so the decay crosses the sustain level and is clamped
    // there. Because this base depends on the sustain level, set_sustain_level recomputes it.
    decay_base = (sustain_level - target_ratio_dr) * (1.0 - decay_coef);
}

void AnalogADSR::set_release_rate (double rate) noexcept
{
    release_rate = rate;
    release_coef = calc_coef (rate, target_ratio_dr);
    release_base = -target_ratio_dr * (1.0 - release_coef);
}

void AnalogADSR::set_sustain_level (double level) noexcept
{
    sustain_level = level;
    decay_base = (sustain_level - target_ratio_dr) * (1.0 - decay_coef);
}

void AnalogADSR::set_target_ratio_a (double ratio) noexcept
{
    target_ratio_a = std::max (ratio, min_ratio);
    set_attack_rate (attack_rate);
}

void AnalogADSR::set_target_ratio_dr (double ratio) noexcept
{
    target_ratio_dr = std::max (ratio, min_ratio);
    set_decay_rate (decay_rate);
    set_release_rate (release_rate);
    set_sustain_level (sustain_level);
}

void AnalogADSR::update (int, float attack_s, float decay_s, float sustain_level_value, float release_s,
                         float ratio_a, float ratio_dr, float) noexcept
{
    const double sr = sample_rate;
    // fast_release is set by gate_off_fast and cleared by gate_on, restart and kill. While set, it
    // swaps in the 5 ms release, which is 240 samples at 48000 Hz.
    const double release_seconds = fast_release ? fast_release_seconds : (double) release_s;

    // While a re-triggered attack runs, attack_hold keeps the attack rate it started with;
    // process_sample clears the hold when that attack reaches 1.
    if (! attack_hold && (double) attack_s * sr != attack_rate)
        set_attack_rate ((double) attack_s * sr);

    if ((double) sustain_level_value != sustain_level)
    {
        set_sustain_level (sustain_level_value);
        set_decay_rate ((double) decay_s * sr);
    }
    else if ((double) decay_s * sr != decay_rate)
    {
        set_decay_rate ((double) decay_s * sr);
    }

    if (release_seconds * sr != release_rate)
        set_release_rate (release_seconds * sr);

    // The ratios are applied after the rates, so their setters rebuild the coefficients from the
    // rates just stored.
    if ((double) ratio_a != target_ratio_a)
        set_target_ratio_a (ratio_a);
    if ((double) ratio_dr != target_ratio_dr)
        set_target_ratio_dr (ratio_dr);
}

float AnalogADSR::process_sample() noexcept
{
    switch (stage)
    {
        case attack:
            output = attack_base + output * attack_coef;
            if (output >= 1.0)
            {
                output = 1.0;
                stage = decay;
                attack_hold = false;
            }
            break;
        case decay:
            output = decay_base + output * decay_coef;
            if (output <= sustain_level)
            {
                output = sustain_level;
                stage = sustain;
            }
            break;
        case sustain:
            output = sustain_level;
            break;
        case release:
            output = release_base + output * release_coef;
            if (output <= 0.0)
            {
                output = 0.0;
                stage = idle;
            }
            break;
        default:
            break;
    }
    return (float) output;
}

void AnalogADSR::process (int n) noexcept
{
    // Sustain and idle leave the stage as it is and the level where one step puts it.
    if (stage == idle || n <= 0)
        return;
    if (stage == sustain)
    {
        output = sustain_level;
        return;
    }
    // Steps one by one, so a block can pass from attack into decay and on into sustain partway
    // through.
    for (int i = 0; i < n; ++i)
        process_sample();
}

void AnalogADSR::gate_on() noexcept
{
    fast_release = false;
    // From idle the attack uses the current rate. From any other stage the running attack rate is
    // held, and the output rises from its present level rather than from 0.
    attack_hold = stage != idle;
    stage = attack;
}

void AnalogADSR::gate_off() noexcept
{
    attack_hold = false;
    if (stage != idle)
        stage = release;
}

void AnalogADSR::gate_off_fast() noexcept
{
    if (stage != idle)
    {
        stage = release;
        fast_release = true;
    }
}

void AnalogADSR::restart() noexcept
{
    output = 0.0;
    fast_release = false;
    stage = attack;
}

void AnalogADSR::kill() noexcept
{
    stage = idle;
    output = 0.0;
    fast_release = false;
    attack_hold = false;
}

void adsr_reset (AnalogADSR& env) noexcept
{
    env.attack_rate = 0.0;
    env.fast_release = false;
    env.sample_rate = -1.0;
    env.stage = AnalogADSR::idle;
    env.output = 0.0;
    env.attack_hold = false;
    env.level_param = 1.0f;
    env.set_attack_rate (0.0);
    env.set_decay_rate (0.0);
    env.set_release_rate (0.0);
    env.set_sustain_level (0.0);
    env.set_target_ratio_a (0.3);
    env.set_target_ratio_dr (0.0001);
}

AnalogADSRShape::AnalogADSRShape (double rate, float attack_s, float decay_s, float sustain, int hold,
                                  float release_s, float ratio_a, float ratio_dr)
    : sample_rate (rate)
{
    AnalogADSR env;
    adsr_reset (env);
    // Set directly rather than through set_target_ratio_a, so the attack coefficient below is
    // computed once, with this ratio.
    env.target_ratio_a = std::max ((double) ratio_a, min_ratio);
    env.sustain_level = sustain;
    env.set_attack_rate ((double) attack_s * rate);
    env.set_decay_rate ((double) decay_s * rate);
    env.set_release_rate ((double) release_s * rate);
    env.set_target_ratio_dr (ratio_dr);

    levels.add (0.0f);
    env.stage = AnalogADSR::attack;
    env.output = 0.0;

    // A stage that never ends (a NaN time) would loop forever; no editor shape is that long.
    constexpr int max_points = 1 << 22;
    // 1 << 22 is 4,194,304 points, about 87 seconds at 48000 Hz.
    while (env.stage != AnalogADSR::idle && levels.size() < max_points)
    {
        const int before = env.stage;
        levels.add (env.process_sample());
        // hold counts sustain samples, including the step that entered sustain. With a hold of 1
        // or less, that same step moves on to release, so sustain_start keeps 0.
        if (env.stage == AnalogADSR::sustain && --hold <= 0)
            env.stage = AnalogADSR::release;
        if (env.stage == before)
            continue;
        const int index = levels.size() - 1;
        switch (env.stage)
        {
            case AnalogADSR::decay: decay_start = index; break;
            case AnalogADSR::sustain: sustain_start = index; break;
            case AnalogADSR::release: release_start = index; break;
            case AnalogADSR::idle: end = index; break;
            default: break;
        }
    }
}
}
