/*
 * Builds one voice's oscillator section from registry parameters and runs it block by block.
 * set_pitch turns the voice's pitch into a folded frequency and a source ratio. start_note hands
 * that frequency to the core and the chain and jumps the gain and pan ramps to their targets.
 * render runs the core at the oversampled rate into the slot blocks, brings the result back to n
 * samples in `out`, scales and pans it, then runs the oscillator chain over it. prepare, or a
 * later set_cpu_mode, must run before render, since they set the slot pointers that render writes
 * through.
 */
#include "engine/TheOsc.h"

#include "core/PluginLog.h"
#include "engine/BlockChain.h"
#include "engine/VoiceBlock.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    // Nearest whole number, halves away from zero.
    float _whole (float x) noexcept
    {
        // Octave, fixed-pitch and source-tuning values go through this, so modulated fractions
        // snap to whole steps, e.g. 1.6 becomes 2.
        return std::round (x);
    }

    std::shared_ptr<PluginParam> _find (ParamRegistry& registry, const juce::String& id)
    {
        // A missing id is logged and returned as null. _value then reads 0 and _switch reads false
        // for it, so construction goes on with the rest.
        auto p = registry.get_param (id);
        if (p == nullptr)
            log_static_error ("TheOsc: no parameter", id);
        return p;
    }
}

// `out` holds 32 samples per channel, so render's n must not exceed 32.
TheOsc::TheOsc (const juce::String& prefix_text, Voice* owner, ParamRegistry& registry)
    : voice (owner),
      out (std::make_shared<StereoBuffer> (32)),
      core (prefix_text, owner, registry),
      prefix (prefix_text)
{
    // The source tuning belongs to the oscillator, whose digit sits at index 3 of the prefix.
    const juce::String digit = prefix.substring (3, 4);
    oct = _find (registry, prefix + "oct");
    active = _find (registry, prefix + "active");
    chain_on = _find (registry, prefix + "chain_on");
    chain_mix = _find (registry, prefix + "chain_mix");
    trans = _find (registry, prefix + "TransposeBlock_Trans");
    tune = _find (registry, prefix + "TransposeBlock_Tune");
    trans_oct = _find (registry, prefix + "TransposeBlock_Oct");
    fixed_pitch = _find (registry, prefix + "TransposeBlock_fixed_pitch");
    is_trans_q = _find (registry, prefix + "TransposeBlock_is_trans_q");
    is_fixed = _find (registry, prefix + "TransposeBlock_is_fixed");
    gain = _find (registry, prefix + "gain");
    pan = _find (registry, prefix + "pan");
    // With the prefix "osc1_", index 3 is '1', which gives the ids "z05_iris1_coarse",
    // "z05_iris1_fine" and "z07_iris1_oct".
    coarse = _find (registry, "z05_iris" + digit + "_coarse");
    fine = _find (registry, "z05_iris" + digit + "_fine");
    iris_oct = _find (registry, "z07_iris" + digit + "_oct");
}

TheOsc::~TheOsc() = default;

void TheOsc::set_osc_chain (std::shared_ptr<BlockChain> chain)
{
    osc_chain = std::move (chain);
    // Before the first prepare the rate is unknown; the chain is then prepared by TheOsc::prepare
    // instead.
    if (osc_chain != nullptr && sample_rate > 0.0)
        osc_chain->prepare (sample_rate);
    // A null chain also clears transpose_block, so set_pitch then ignores every transpose value.
    transpose_block = osc_chain != nullptr ? osc_chain->find_block ("TransposeBlock") : nullptr;
}

void TheOsc::prepare (double sr)
{
    // _prepare_own sets sample_rate first; set_osc_chain and set_cpu_mode later use it to decide
    // whether a rate is known.
    _prepare_own (sr);
    if (osc_chain != nullptr)
        osc_chain->prepare (sr);
}

void TheOsc::set_cpu_mode (int mode) noexcept
{
    // An unchanged mode returns at once, so repeating the call costs nothing. Before a prepare
    // only the mode is stored, and _prepare_own picks it up later.
    if (mode == cpu_mode)
        return;
    cpu_mode = mode;
    // The chain stays at the same rate, so only the module's own part needs preparing again.
    if (sample_rate > 0.0)
        _prepare_own (sample_rate);
}

void TheOsc::_prepare_own (double sr) noexcept
{
    sample_rate = sr;
    os_left.prepare (sr);
    os_right.prepare (sr);

    // An out-of-range mode takes the nearest end of 0..max_factor.
    const int k = juce::jlimit (0, OversamplingSlot::max_factor, cpu_mode);
    os_left.set_active (k);
    os_right.set_active (k);
    // The core runs at the slot's rate, because render feeds it n << k samples per block.
    core.prepare (os_left.get_rate());

    // The oversampled blocks live in the slots and stay put; at factor 0 they are `out` itself.
    up_left = os_left.process_up (out->left.data, 10).samples;
    up_right = os_right.process_up (out->right.data, 10).samples;

    // Gain settles over 5 ms and pan over 20 ms. snap_next makes the next target a jump rather
    // than a ramp from stale values.
    gain_ramp.ramp_seconds = 0.005f;
    pan_ramp.ramp_seconds = 0.02f;
    for (auto* ramp : { &gain_ramp, &pan_ramp })
    {
        ramp->set_sample_rate (sr);
        ramp->snap_next = true;
    }
}

void TheOsc::set_pitch (float a) noexcept
{
    float t = 0.0f;
    float cents = 0.0f;
    bool quantise = false;

    // The chain's transposition counts only when the block exists, is active and the chain is
    // switched on; otherwise only the section octave applies.
    if (transpose_block != nullptr && transpose_block->is_active() && _switch (chain_on))
    {
        t = _value (trans);
        cents = _value (tune);
        t += _whole (_value (trans_oct)) * 12.0f;
        quantise = _switch (is_trans_q);
        if (_switch (is_fixed))
            a = _whole (_value (fixed_pitch)) + 60.0f;
    }

    t += _whole (_value (oct)) * 12.0f;
    // Quantising rounds the semitone sum only; the cents from `tune` are added afterwards and are
    // not rounded.
    if (quantise)
        t = _whole (t);

    // Example: key 60, trans 2, tune 50, trans_oct 1, oct 0 gives t = 2 + 12 = 14 and pitch = 0.5
    // + 60 + 14 = 74.5.
    pitch = cents * 0.01f + a + t;

    float f = _pitch_power ((pitch - 69.0f) / 12.0f) * ref_pitch;
    // The chain receives the unfolded frequency; only the core's frequency is folded below.
    if (osc_chain != nullptr)
        osc_chain->set_note_pitch (f);

    // Unprepared there is no limit to fold below, and an infinite frequency never gets below one.
    if (! std::isfinite (f))
        f = 2.0f;
    if (sample_rate > 0.0)
    {
        const auto limit = static_cast<float> (0.4 * sample_rate);
        // Folding halves by whole octaves until the frequency is at most 0.4 x rate. At 48000 Hz
        // the limit is 19200, so 50000 becomes 25000 and then 12500.
        while (f > limit)
            f *= 0.5f;
    }
    // A 2 Hz floor catches very low or negative results.
    frequency = f >= 2.0f ? f : 2.0f;

    const float c = _whole (_value (coarse));
    const float fc = _whole (_value (fine));
    const float o = _whole (_value (iris_oct));
    // The exponent is in octaves: coarse 7, fine 0 and oct 0 give 7/12, about 0.583.
    ratio = _ratio_power (o + c / 12.0f + fc / 1200.0f);
}

void TheOsc::start_note (std::shared_ptr<Wt4Sample> sample) noexcept
{
    // Uses the frequency from the last set_pitch; calling this first starts the core at the
    // initial -1.
    core.start_note (std::move (sample), frequency);
    if (osc_chain != nullptr)
        osc_chain->start_note (frequency);

    // The ramps jump so that a new note does not slide from the previous note's gain or pan.
    // Clearing snap_next afterwards stops the first render from jumping a second time.
    gain_ramp.jump_to (_gain_target());
    gain_ramp.snap_next = false;
    pan_ramp.jump_to (_value (pan));
    pan_ramp.snap_next = false;
}

void TheOsc::render (int n) noexcept
{
    auto& o = *out;
    if (is_active() && up_left != nullptr)
    {
        const int k = os_left.get_active();
        // With k = 2 and n = 32, the core renders 128 samples at four times the rate, and
        // process_down_pair brings them back to 32 samples in `out`.
        core.render (up_left, up_right, n << k, ratio * frequency);
        OversamplerSet::process_down_pair (os_left, os_right, o.left.data, o.right.data, n);
        o.left.apply_gain (0.25f, n);
        o.right.apply_gain (0.25f, n);

        gain_ramp.set_target (_gain_target());
        pan_ramp.set_target (_value (pan));
        // When neither ramp moves, one block-wide gain per channel replaces the per-sample loop.
        if (! gain_ramp.is_moving() && ! pan_ramp.is_moving())
        {
            const float g = gain_ramp.get_current();
            const float p = pan_ramp.get_current();
            // The pan law leaves the near side at full level: p = 0.5 gives left 0.5 and right 1,
            // and p = 0 gives 1 on both sides.
            o.left.apply_gain (std::min (1.0f - p, 1.0f) * g, n);
            o.right.apply_gain (std::min (1.0f + p, 1.0f) * g, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float g = gain_ramp.next();
                const float p = pan_ramp.next();
                o.left.data[i] *= std::min (1.0f - p, 1.0f) * g;
                o.right.data[i] *= std::min (1.0f + p, 1.0f) * g;
            }
        }
    }
    else
    {
        // An inactive or unprepared oscillator yields silence, but an enabled chain still runs
        // over it below, which is why is_sounding also counts chain_on.
        juce::FloatVectorOperations::clear (o.left.data, n);
        juce::FloatVectorOperations::clear (o.right.data, n);
    }

    if (osc_chain != nullptr && is_chain_on())
        osc_chain->process (o, n, _value (chain_mix));
}

float TheOsc::get_position() const noexcept
{
    return core.get_pos();
}

bool TheOsc::is_active() const noexcept
{
    return _switch (active);
}

bool TheOsc::is_chain_on() const noexcept
{
    return _switch (chain_on);
}

float TheOsc::_value (const std::shared_ptr<PluginParam>& param) const noexcept
{
    return param != nullptr ? param->get_voice_modulated_value (voice) : 0.0f;
}

bool TheOsc::_switch (const std::shared_ptr<PluginParam>& param) const noexcept
{
    return param != nullptr && param->get_value01() > 0.5f;
}

float TheOsc::_gain_target() noexcept
{
    const float g = _value (gain);
    // -6 dB gives 10^(-0.3), about 0.501.
    return g > -100.0f ? _gain_power (g * 0.05f) : 0.0f;
}
}
