#include "sources/OscCore.h"

#include "core/PluginLog.h"
#include "dsp/SaturationCurves.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"

#include <algorithm>
#include <cmath>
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

#if defined(__SSE2__)
    // tanh_pade of four values, the same operations in the same order.
    inline __m128 tanh4 (__m128 x) noexcept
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
    }

    // Four biquads side by side in the lanes of one vector, each lane as biquad_tick_chained runs
    // it: the chains of four filters at about the cost of one.
    struct BiquadLanes
    {
        BiquadLanes (const Biquad& f0, const Biquad& f1, const Biquad& f2, const Biquad& f3) noexcept
        {
            const auto lanes = [&] (float Biquad::*field) noexcept { return _mm_setr_ps (f0.*field, f1.*field, f2.*field, f3.*field); };
            b0 = lanes (&Biquad::b0);
            b1 = lanes (&Biquad::b1);
            b2 = lanes (&Biquad::b2);
            a1 = lanes (&Biquad::a1);
            a2 = lanes (&Biquad::a2);
            s1 = lanes (&Biquad::s1);
            s2 = lanes (&Biquad::s2);
        }

        // The lanes' states into their filters.
        void store (Biquad& f0, Biquad& f1, Biquad& f2, Biquad& f3) const noexcept
        {
            alignas (16) float v1[4], v2[4];
            _mm_store_ps (v1, s1);
            _mm_store_ps (v2, s2);
            Biquad* const f[] = { &f0, &f1, &f2, &f3 };
            for (int k = 0; k < 4; ++k)
            {
                f[k]->s1 = v1[k];
                f[k]->s2 = v2[k];
            }
        }

        __m128 tick (__m128 x) noexcept
        {
            __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
            const __m128 tiny = _mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), y), _mm_set1_ps (1e-8f));
            // The flush as a predicted branch, off the chain, as in flush_tiny_chained.
            if (_mm_movemask_ps (tiny) != 0) [[unlikely]]
            {
                y = _mm_andnot_ps (tiny, y);
 #if defined(__GNUC__)
                asm volatile ("");
 #endif
            }
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        }

        __m128 b0, b1, b2, a1, a2, s1, s2;
    };
#endif

    // The carrier squared off and spread: from each phase and magnitude, mid + side into left and
    // mid - side into right, four samples at a time with the same results as one at a time.
    // `unsquared`: the blend is +0 throughout with a positive drive and level, so the squarer's term
    // is a zero of the cosine's own sign and adding it leaves the cosine as it is.
    template <bool unsquared>
    void square_and_spread_as (const float* phase, const float* magnitude, const float* drive, const float* level,
                               const float* blend, const float* spread, float* left, float* right, int n) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
        {
            const __m128 t = _mm_loadu_ps (phase + i);
            const __m128 c = cos2pi4 (t);
            const __m128 s = cos2pi4 (_mm_sub_ps (t, _mm_set1_ps (0.25f)));
            __m128 c2 = c, s2 = s;
            if constexpr (! unsquared)
            {
                const __m128 g = _mm_loadu_ps (drive + i);
                const __m128 k = _mm_loadu_ps (blend + i);
                const __m128 kl = _mm_mul_ps (k, _mm_loadu_ps (level + i));
                const __m128 dry = _mm_sub_ps (_mm_set1_ps (1.0f), k);
                c2 = _mm_add_ps (_mm_mul_ps (kl, tanh4 (_mm_mul_ps (g, c))), _mm_mul_ps (dry, c));
                s2 = _mm_add_ps (_mm_mul_ps (kl, tanh4 (_mm_mul_ps (g, s))), _mm_mul_ps (dry, s));
            }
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
            float c2 = c, s2 = s;
            if constexpr (! unsquared)
            {
                const float g = drive[i], l = level[i], k = blend[i];
                c2 = k * l * tanh_pade (g * c) + (1.0f - k) * c;
                s2 = k * l * tanh_pade (g * s) + (1.0f - k) * s;
            }
            const float mid = 0.25f * magnitude[i] * c2;
            const float side = 0.25f * magnitude[i] * spread[i] * s2;
            left[i] = mid + side;
            right[i] = mid - side;
        }
    }

    void square_and_spread (bool unsquared, const float* phase, const float* magnitude, const float* drive, const float* level,
                            const float* blend, const float* spread, float* left, float* right, int n) noexcept
    {
        if (unsquared)
            square_and_spread_as<true> (phase, magnitude, drive, level, blend, spread, left, right, n);
        else
            square_and_spread_as<false> (phase, magnitude, drive, level, blend, spread, left, right, n);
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

        // Without dirt and brass the feedback is 0 x (finite filter outputs): the modulator needs
        // nothing from its filters, which then only keep their states.
        const bool open_loop = dirt_gain == 0.0f && feedback_ == 0.0f && ! brass_.value.isSmoothing() && brass_.value.getTargetValue() == 0.0f;

        const auto at_rest = [] (const FirstValueSmoother& s) noexcept { return ! s.value.isSmoothing(); };
        const bool unsquared = at_rest (sq_blend_) && at_rest (sq_level_) && at_rest (sq_drive_)
                               && sq_blend_.value.getTargetValue() == 0.0f && ! std::signbit (sq_blend_.value.getTargetValue())
                               && sq_level_.value.getTargetValue() > 0.0f && sq_drive_.value.getTargetValue() > 0.0f;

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

#if defined(__SSE2__)
        if (open_loop && modulator_run.string == 0)
        {
            // The carrier's string filters change as it steps; kept, so that a refusal below can
            // go the general way from the same states.
            const Biquad ap1 = *carrier_run.ap1, ap2 = *carrier_run.ap2, ap3 = *carrier_run.ap3;
            float y[chunk];
            _open_loop (modulator_run, carrier_run, modulator_magnitude, depth, y, carrier_phase, count);
            square_and_spread (unsquared, carrier_phase, carrier_magnitude, drive, level, blend, spread, l_out, r_out, count);
            if (_open_loop_filters (y, dirt_drive, dirt_gain, brass[count - 1], l_out, r_out, count)) [[likely]]
                continue;
            *carrier_run.ap1 = ap1;
            *carrier_run.ap2 = ap2;
            *carrier_run.ap3 = ap3;
        }
#endif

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
        square_and_spread (unsquared, carrier_phase, carrier_magnitude, drive, level, blend, spread, l_out, r_out, count);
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

#if defined(__SSE2__)
namespace vexa
{
void OscCore::_open_loop (const Syntify5::Run& modulator, Syntify5::Run& carrier, const float* modulator_magnitude, const float* depth,
                          float* y, float* carrier_phase, int n) noexcept
{
    // The modulator's phase gains only +-0 from the feedback, which leaves its cosine alone.
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (y + i, _mm_mul_ps (_mm_loadu_ps (modulator_magnitude + i), cos2pi4 (_mm_loadu_ps (modulator.shaped + i))));
    for (; i < n; ++i)
        y[i] = -modulator_magnitude[i] * minus_cos2pi_chained (modulator.shaped[i]);

    const auto steps = [&] (auto carrier_mode) noexcept
    {
        for (int k = 0; k < n; ++k)
            carrier_phase[k] = Syntify5::step<decltype (carrier_mode)::value> (carrier, k, depth[k] * y[k]);
    };
    if (carrier.string == 0)
    {
        i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (carrier_phase + i,
                           _mm_add_ps (_mm_loadu_ps (carrier.shaped + i), _mm_mul_ps (_mm_loadu_ps (depth + i), _mm_loadu_ps (y + i))));
        for (; i < n; ++i)
            carrier_phase[i] = Syntify5::step<0> (carrier, i, depth[i] * y[i]);
    }
    else if (carrier.string == 1)
        steps (std::integral_constant<int, 1> {});
    else
        steps (std::integral_constant<int, 2> {});
}

bool OscCore::_open_loop_filters (const float* y, float dirt_drive, float dirt_gain, float last_brass, float* left, float* right, int n) noexcept
{
    // Lanes: the brass low-pass on y, the dirt high-pass on its driven tanh, the two DC blockers.
    BiquadLanes f (brass_lp_, dirt_hp_, dc_left_, dc_right_);
    const __m128 zero = _mm_setzero_ps();
    // x 0 is 0 for every finite value, NaN for the rest: the sum tells whether all were finite.
    __m128 finite = zero;
    __m128 last = zero;
    const __m128 drive = _mm_set1_ps (dirt_drive);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 vy = _mm_loadu_ps (y + i);
        __m128 x0 = vy;
        __m128 x1 = _mm_mul_ps (_mm_set1_ps (5.0f), tanh4 (_mm_mul_ps (drive, vy)));
        __m128 x2 = _mm_loadu_ps (left + i);
        __m128 x3 = _mm_loadu_ps (right + i);
        _MM_TRANSPOSE4_PS (x0, x1, x2, x3);
        __m128 o0 = f.tick (x0);
        __m128 o1 = f.tick (x1);
        __m128 o2 = f.tick (x2);
        __m128 o3 = f.tick (x3);
        finite = _mm_add_ps (finite, _mm_add_ps (_mm_add_ps (_mm_mul_ps (o0, zero), _mm_mul_ps (o1, zero)),
                                                 _mm_add_ps (_mm_mul_ps (o2, zero), _mm_mul_ps (o3, zero))));
        last = o3;
        _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
        _mm_storeu_ps (left + i, o2);
        _mm_storeu_ps (right + i, o3);
    }
    for (; i < n; ++i)
    {
        const __m128 o = f.tick (_mm_setr_ps (y[i], 5.0f * tanh_pade (dirt_drive * y[i]), left[i], right[i]));
        finite = _mm_add_ps (finite, _mm_mul_ps (o, zero));
        last = o;
        alignas (16) float v[4];
        _mm_store_ps (v, o);
        left[i] = v[2];
        right[i] = v[3];
    }

    // Only the feedback filters' lanes count; the outputs may carry what they like.
    if ((_mm_movemask_ps (_mm_cmpunord_ps (finite, finite)) & 3) != 0) [[unlikely]]
        return false;
    f.store (brass_lp_, dirt_hp_, dc_left_, dc_right_);
    alignas (16) float v[4];
    _mm_store_ps (v, last);
    feedback_ = dirt_gain * v[1] + last_brass * v[0];
    return true;
}
}
#endif
