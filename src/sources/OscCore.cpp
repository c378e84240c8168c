#include "sources/OscCore.h"

#include "core/PluginLog.h"
#include "dsp/SaturationCurves.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"

#include <algorithm>
#include <tuple>

namespace vexa
{
namespace
{
    constexpr double ramp_seconds = 0.02;
    constexpr float dc_cutoff_hz = 10.0f;

    std::shared_ptr<PluginParam> fetch (ParamRegistry& registry, const juce::String& id)
    {
        auto param = registry.get_param (id);
        if (param == nullptr)
            log_static_error ("The oscillator has no parameter " + id + "; it reads as 0.");
        return param;
    }

    // Second-order Butterworth low-pass (bilinear, prewarped), designed in double.
    void design_lowpass (Biquad& f, double hz, double sample_rate) noexcept
    {
        const double m = 1.0 / std::tan (hz * juce::MathConstants<double>::pi / sample_rate);
        const double n = 1.0 / (juce::MathConstants<double>::sqrt2 * m + 1.0 + m * m);
        f.b0 = static_cast<float> (n);
        f.b1 = static_cast<float> (2.0 * n);
        f.b2 = static_cast<float> (n);
        f.a1 = static_cast<float> (2.0 * n * (1.0 - m * m));
        f.a2 = static_cast<float> ((1.0 - juce::MathConstants<double>::sqrt2 * m + m * m) * n);
    }

    // Second-order Butterworth high-pass, designed in double.
    void design_highpass (Biquad& f, double hz, double sample_rate) noexcept
    {
        const double k = std::tan (hz * juce::MathConstants<double>::pi / sample_rate);
        const double n = 1.0 / (juce::MathConstants<double>::sqrt2 * k + 1.0 + k * k);
        f.b0 = static_cast<float> (n);
        f.b1 = static_cast<float> (-2.0 * n);
        f.b2 = static_cast<float> (n);
        f.a1 = static_cast<float> (2.0 * n * (k * k - 1.0));
        f.a2 = static_cast<float> ((1.0 - juce::MathConstants<double>::sqrt2 * k + k * k) * n);
    }

    void clear_states (Biquad& f) noexcept
    {
        f.s1 = f.s2 = 0.0f;
    }
}

OscCore::OscCore (const juce::String& prefix, Voice* voice, ParamRegistry& registry)
    : voice_ (voice),
      wave_player_ (std::make_shared<Wt4Player> (2)),
      grain_player_ (std::make_shared<Grain4PsolaPlayer>()),
      carrier_ (std::make_shared<Syntify5>()),
      modulator_ (std::make_shared<Syntify5>()),
      fm_osc_ (static_cast<float> (ramp_seconds))
{
    p0_ = fetch (registry, prefix + "p0");
    p1_ = fetch (registry, prefix + "p1");
    p2_ = fetch (registry, prefix + "p2");
    p3_ = fetch (registry, prefix + "p3");
    p4_ = fetch (registry, prefix + "p4");
    p5_ = fetch (registry, prefix + "p5");
    p6_ = fetch (registry, prefix + "p6");
    p7_ = fetch (registry, prefix + "p7");
    p8_ = fetch (registry, prefix + "p8");
    pos_ = fetch (registry, prefix + "pos");
    pure_ = fetch (registry, prefix + "pA");
    spread_param_ = fetch (registry, prefix + "pB");
    wtf_ = fetch (registry, prefix + "wtf");
    smooth_param_ = fetch (registry, prefix + "smooth");
    brass_param_ = fetch (registry, prefix + "brass");
    mode_ = fetch (registry, "z08_iris" + prefix.substring (3, 4) + "_i2_mode");

    dc_left_.frequency = dc_cutoff_hz;
    dc_right_.frequency = dc_cutoff_hz;
}

float OscCore::get_param_value (const std::shared_ptr<PluginParam>& param) const noexcept
{
    return param != nullptr ? param->get_voice_modulated_value (voice_) : 0.0f;
}

float OscCore::get_pos() const noexcept
{
    return _read (pos_);
}

float OscCore::get_pure() const noexcept
{
    return _read (pure_);
}

void OscCore::prepare (double sample_rate) noexcept
{
    sample_rate_ = sample_rate;
    wave_player_->prepare (sample_rate);
    grain_player_->prepare (sample_rate);
    carrier_->prepare (sample_rate);
    modulator_->prepare (sample_rate);

    for (auto* s : { &fm_depth_, &inharm_, &spread_, &sq_drive_, &sq_level_, &sq_blend_, &anim_, &saw_, &smooth_, &brass_ })
        s->prepare (sample_rate, ramp_seconds);
    fm_osc_.prepare (sample_rate);

    dc_left_.set_highpass (sample_rate);
    dc_right_.set_highpass (sample_rate);
    design_lowpass (brass_lp_, 3000.0, sample_rate);
    design_highpass (dirt_hp_, 5000.0, sample_rate);
}

void OscCore::start_note (std::shared_ptr<Wt4Sample> sample, float frequency) noexcept
{
    grain_mode_ = sample != nullptr && sample->grain_src != nullptr;
    if (grain_mode_)
    {
        // The mode is the plain choice, never modulated, fixed for the note.
        const int mode = mode_ != nullptr ? mode_->get_int_value() : 0;
        grain_player_->start (sample->grain_src, _read (pure_), frequency, _read (pos_), _read (smooth_param_), _read (wtf_), mode);
    }
    else
        wave_player_->start (std::move (sample), _read (pure_), frequency);

    feedback_ = 0.0f;
    carrier_->reset();
    modulator_->reset();
    for (auto* s : { &fm_depth_, &inharm_, &spread_, &sq_drive_, &sq_level_, &sq_blend_, &anim_, &saw_, &smooth_, &brass_ })
        s->fresh = true;
    fm_osc_.reset();
    for (auto* f : { &dc_left_, &dc_right_, &brass_lp_, &dirt_hp_ })
        clear_states (*f);
}

void OscCore::render (StereoBuffer& block, int num_samples, float frequency) noexcept
{
    render (block.left.data, block.right.data, num_samples, frequency);
}

void OscCore::render (float* left, float* right, int n, float frequency) noexcept
{
    if (n <= 0)
        return;
    if (sample_rate_ <= 0.0)
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        return;
    }

    // Parameters are read once per block; what changes per sample glides on the smoothers.
    const float pos = _read (pos_);
    const float pure = _read (pure_);
    const float wtf = _read (wtf_);
    smooth_.set_target (_read (smooth_param_));
    smooth_.skip (n);
    if (grain_mode_)
    {
        grain_player_->set_params (pos, pure, smooth_.current());
        grain_player_->render (left, n, frequency, wtf);
    }
    else
    {
        wave_player_->set_params (pos, pure, wtf, smooth_.current());
        wave_player_->render (left, n, frequency);
    }

    const float p8 = _read (p8_);
    carrier_->set_string (p8 * p8, frequency, n);

    anim_.set_target (_read (p2_));
    anim_.skip (n);
    carrier_->set_drift_rate (100.0f * anim_.current(), n);

    saw_.set_target (_read (p0_));
    saw_.skip (n);
    const float w = saw_.current();

    const float p1 = _read (p1_);
    const float p3 = _read (p3_);
    const float p4 = _read (p4_);
    const float p5 = _read (p5_);
    const float p6 = _read (p6_);
    const float p7 = _read (p7_);
    brass_.set_target (_read (brass_param_));

    float depth = std::max (0.5f * std::abs (p6) + 7.0f * p4 + 0.25f * p3 + 0.5f * brass_.current(),
                            std::min (0.1f, std::abs (p5) / 8.0f));
    // FM above a few kHz would only alias: the depth fades out between 500 Hz and 5 kHz.
    if (frequency > 5000.0f)
        depth = 0.0f;
    else if (frequency > 500.0f)
        depth *= (5000.0f - frequency) / 4500.0f;

    spread_.set_target (_read (spread_param_));
    carrier_->set_shape ((1.0f - p4) * w);
    modulator_->set_shape (w);
    carrier_->set_sync (p7);

    fm_depth_.set_target (depth);
    inharm_.set_target (p6);
    inharm_.skip (n);
    fm_osc_.set_params (p5, inharm_.current(), frequency, 0.0f);

    sq_drive_.set_target (20.0f * p1 + 1.0f);
    sq_level_.set_target (1.0f - 0.4f * p1);
    sq_blend_.set_target (p1);

    const float dirt_drive = 5.0f * p3 + 10.0f;
    const float dirt_gain = 0.5f * p3;

    // The analytic pairs of both oscillators need nothing from the feedback loop: analysing a chunk
    // first leaves the loop-carried chain alone in the second pass (same results, fewer stalls).
    constexpr int chunk = 32;
    float modulator_phase[chunk], modulator_magnitude[chunk], carrier_phase[chunk], carrier_magnitude[chunk];

    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        float* const l_out = left + start;
        float* const r_out = right + start;

        for (int i = 0; i < count; ++i)
        {
            std::tie (modulator_phase[i], modulator_magnitude[i]) = modulator_->analyse (fm_osc_.next());
            std::tie (carrier_phase[i], carrier_magnitude[i]) = carrier_->analyse (l_out[i]);
        }

        for (int i = 0; i < count; ++i)
        {
            const float m = fm_depth_.next();

            // The modulator, re-synthesised with its own phase fed back through the dirt and brass paths.
            const float y = modulator_magnitude[i] * cos2pi (modulator_->process (modulator_phase[i], feedback_));
            const float b = brass_.next();
            const float lp = biquad_tick (brass_lp_, y);
            const float hp = biquad_tick (dirt_hp_, 5.0f * tanh_pade (dirt_drive * y));
            feedback_ = dirt_gain * hp + b * lp;

            const float phase = carrier_->process (carrier_phase[i], m * y);
            const float magnitude = carrier_magnitude[i];
            const float c = cos2pi (phase);
            const float s = sin2pi (phase);

            const float g = sq_drive_.next();
            const float l = sq_level_.next();
            const float k = sq_blend_.next();
            const float c2 = k * l * tanh_pade (g * c) + (1.0f - k) * c;
            const float s2 = k * l * tanh_pade (g * s) + (1.0f - k) * s;

            const float mid = 0.25f * magnitude * c2;
            const float side = 0.25f * magnitude * spread_.next() * s2;
            l_out[i] = biquad_tick (dc_left_, mid + side);
            r_out[i] = biquad_tick (dc_right_, mid - side);
        }
    }
}
}
