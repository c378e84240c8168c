#include "sources/OscCore.h"

#include "core/PluginLog.h"
#include "dsp/SaturationCurves.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"

#include <algorithm>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#include <tuple>
#include <type_traits>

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

    // The carrier squared off and spread: from each phase and magnitude, mid + side into left and
    // mid - side into right, four samples at a time with the same results as one at a time.
    void square_and_spread (const float* phase, const float* magnitude, const float* drive, const float* level,
                            const float* blend, const float* spread, float* left, float* right, int n) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        const auto tanh4 = [] (__m128 x) noexcept
        {
            const __m128 x2 = _mm_mul_ps (x, x);
            const __m128 num = _mm_add_ps (_mm_add_ps (_mm_set1_ps (945.0f), _mm_mul_ps (_mm_set1_ps (105.0f), x2)), _mm_mul_ps (x2, x2));
            const __m128 den = _mm_add_ps (_mm_add_ps (_mm_set1_ps (945.0f), _mm_mul_ps (_mm_set1_ps (420.0f), x2)),
                                           _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (15.0f), x2), x2));
            __m128 r = _mm_div_ps (_mm_mul_ps (x, num), den);
            const __m128 high = _mm_cmpgt_ps (x, _mm_set1_ps (3.647f));
            const __m128 low = _mm_cmplt_ps (x, _mm_set1_ps (-3.647f));
            r = _mm_or_ps (_mm_and_ps (high, _mm_set1_ps (1.0f)), _mm_andnot_ps (high, r));
            return _mm_or_ps (_mm_and_ps (low, _mm_set1_ps (-1.0f)), _mm_andnot_ps (low, r));
        };
        for (; i + 4 <= n; i += 4)
        {
            const __m128 t = _mm_loadu_ps (phase + i);
            const __m128 c = cos2pi4 (t);
            const __m128 s = cos2pi4 (_mm_sub_ps (t, _mm_set1_ps (0.25f)));
            const __m128 g = _mm_loadu_ps (drive + i);
            const __m128 k = _mm_loadu_ps (blend + i);
            const __m128 kl = _mm_mul_ps (k, _mm_loadu_ps (level + i));
            const __m128 dry = _mm_sub_ps (_mm_set1_ps (1.0f), k);
            const __m128 c2 = _mm_add_ps (_mm_mul_ps (kl, tanh4 (_mm_mul_ps (g, c))), _mm_mul_ps (dry, c));
            const __m128 s2 = _mm_add_ps (_mm_mul_ps (kl, tanh4 (_mm_mul_ps (g, s))), _mm_mul_ps (dry, s));
            const __m128 quarter = _mm_mul_ps (_mm_set1_ps (0.25f), _mm_loadu_ps (magnitude + i));
            const __m128 mid = _mm_mul_ps (quarter, c2);
            const __m128 side = _mm_mul_ps (_mm_mul_ps (quarter, _mm_loadu_ps (spread + i)), s2);
            _mm_storeu_ps (left + i, _mm_add_ps (mid, side));
            _mm_storeu_ps (right + i, _mm_sub_ps (mid, side));
        }
#endif
        for (; i < n; ++i)
        {
            const float c = cos2pi (phase[i]);
            const float s = sin2pi (phase[i]);
            const float g = drive[i], l = level[i], k = blend[i];
            const float c2 = k * l * tanh_pade (g * c) + (1.0f - k) * c;
            const float s2 = k * l * tanh_pade (g * s) + (1.0f - k) * s;
            const float mid = 0.25f * magnitude[i] * c2;
            const float side = 0.25f * magnitude[i] * spread[i] * s2;
            left[i] = mid + side;
            right[i] = mid - side;
        }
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

        float modulator_in[chunk];
        fm_osc_.fill (modulator_in, count);
        Syntify5::analyse_two (*modulator_, modulator_in, modulator_phase, modulator_magnitude,
                               *carrier_, l_out, carrier_phase, carrier_magnitude, count);

        float depth[chunk], brass[chunk], drive[chunk], level[chunk], blend[chunk], spread[chunk];
        fm_depth_.fill (depth, count);
        brass_.fill (brass, count);
        sq_drive_.fill (drive, count);
        sq_level_.fill (level, count);
        sq_blend_.fill (blend, count);
        spread_.fill (spread, count);

        Syntify5::Run modulator_run, carrier_run;
        modulator_->begin_run (modulator_run, modulator_phase, count);
        carrier_->begin_run (carrier_run, carrier_phase, count);
        // Only the carrier takes the string path, so the modulator's is normally off throughout.
        const auto loop = [&] (auto modulator_mode, auto carrier_mode) noexcept
        {
            _feedback_loop<decltype (modulator_mode)::value, decltype (carrier_mode)::value> (
                modulator_run, carrier_run, modulator_magnitude, depth, brass, dirt_drive, dirt_gain, carrier_phase, count);
        };
        using Off = std::integral_constant<int, 0>;
        using On = std::integral_constant<int, 1>;
        using PerSample = std::integral_constant<int, 2>;
        if (modulator_run.string != 0)
            loop (PerSample {}, PerSample {});
        else if (carrier_run.string == 0)
            loop (Off {}, Off {});
        else if (carrier_run.string == 1)
            loop (Off {}, On {});
        else
            loop (Off {}, PerSample {});

        // l_out and r_out take mid + side and mid - side, then their DC blockers.
        square_and_spread (carrier_phase, carrier_magnitude, drive, level, blend, spread, l_out, r_out, count);
        // The states in locals: the outputs' stores cannot then be taken as changing them.
        Biquad dc_left = dc_left_, dc_right = dc_right_;
        for (int i = 0; i < count; ++i)
        {
            l_out[i] = biquad_tick_chained (dc_left, l_out[i]);
            r_out[i] = biquad_tick_chained (dc_right, r_out[i]);
        }
        dc_left_.s1 = dc_left.s1;
        dc_left_.s2 = dc_left.s2;
        dc_right_.s1 = dc_right.s1;
        dc_right_.s2 = dc_right.s2;
    }
}

template <int modulator_string, int carrier_string>
void OscCore::_feedback_loop (Syntify5::Run& modulator, Syntify5::Run& carrier, const float* modulator_magnitude, const float* depth,
                              const float* brass, float dirt_drive, float dirt_gain, float* carrier_phase, int n) noexcept
{
    // The feedback loop is one chain that must go sample by sample; its states live in locals so
    // that the chain never waits on memory. The carrier's step for a sample needs only that
    // sample's FM, so it rides along: the processor works on it while the loop waits on its chain.
    float feedback = feedback_;
    Biquad lp = brass_lp_, hp = dirt_hp_;
    for (int i = 0; i < n; ++i)
    {
        // The modulator, re-synthesised with its own phase fed back through the dirt and brass paths.
        // m x cos2pi (t) as (-m) x -cos2pi (t): the same value, with the sign off the chain.
        const float y = -modulator_magnitude[i] * minus_cos2pi_chained (Syntify5::step<modulator_string> (modulator, i, feedback));
        const float l = biquad_tick_chained (lp, y);
        const float h = biquad_tick_chained (hp, 5.0f * tanh_pade (dirt_drive * y));
        feedback = dirt_gain * h + brass[i] * l;
        carrier_phase[i] = Syntify5::step<carrier_string> (carrier, i, depth[i] * y);
    }
    feedback_ = feedback;
    brass_lp_.s1 = lp.s1;
    brass_lp_.s2 = lp.s2;
    dirt_hp_.s1 = hp.s1;
    dirt_hp_.s2 = hp.s2;
}
}
