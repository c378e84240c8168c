/*
 * Implements the six filter models and their factory functions. Each set clamps the cut-off
 * against the oversampled rate and turns cut-off and resonance into per-stage coefficients.
 * process then reads those coefficients once per oversampled sample inside run_oversampled.
 * prepare fixes the oversampled rate before it calls set, which can compute nothing without that
 * rate. Most models then re-apply their stored cut-off with zero resonance.
 */
#include "blocks/dsp/AnalogFilterModels.h"

#include "blocks/dsp/LadderGroup.h"
#include "dsp/SaturationCurves.h"

#include <algorithm>
#include <cmath>

namespace vexa
{
namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Feedback terms are held within -2..2 so that no input drives a core into overflow.
    inline double clip2 (double v) noexcept { return std::clamp (v, -2.0, 2.0); }

    // Cut-off within lo..hi (the upper limit worked out in float); NaN takes the lower limit.
    inline float limit_cutoff (float hz, float lo, float hi) noexcept
    {
        if (! (hz >= lo))
            return lo;
        return std::min (hz, hi);
    }

    inline void clear (DcBlocker& dc) noexcept
    {
        dc.x1 = 0.0f;
        dc.y1 = 0.0f;
    }

    // DC blocker, oversampled core, downsampling into the caller's block.
    template <typename Core>
    inline void run_oversampled (DcBlocker& dc, OversamplingSlot& os, float* x, int n, Core&& core) noexcept
    {
        // The DC blocker works at the base rate before upsampling, and the core is called once for
        // each upsampled sample.
        dc.process_block (x, n);
        const auto up = os.process_up (x, n);
        for (int i = 0; i < up.size; ++i)
            up.samples[i] = static_cast<float> (core (static_cast<double> (up.samples[i])));
        os.process_down (x, n);
    }
}

//==================================================================================================
void Oberheim1Filter::set (float cutoff_hz, float resonance) noexcept
{
    if (sample_rate <= 0.0)
    {
        cutoff = cutoff_hz;
        return;
    }
    // The upper limit is 48% of the oversampled rate: 23040 Hz at 48 kHz with factor 1.
    cutoff = limit_cutoff (cutoff_hz, 10.0f, 0.48f * static_cast<float> (sample_rate));
    const double rho = resonance;
    const double g = std::tan (pi * cutoff / sample_rate);
    const double big_g = g / (1.0 + g);
    // k works out to 4 rho, so resonance 1 gives a loop gain of 4.
    k = 4.0 * (9.0 * rho + 1.0 - 1.0) / 9.0;
    // The taps weight the stage states by G cubed, G squared, G and 1, each divided by 1 + g;
    // process sums their clipped products into sigma.
    const double betas[] = { big_g * big_g * big_g / (1.0 + g), big_g * big_g / (1.0 + g), big_g / (1.0 + g),
                             1.0 / (1.0 + g) };
    for (size_t i = 0; i < stages.size(); ++i)
    {
        stages[i].g = big_g;
        stages[i].beta = betas[i];
        stages[i].rho = rho;
    }
    // alpha0 = 1 / (1 + k G^4) scales the input for the share of feedback that passes straight
    // through all four stages.
    gamma = big_g * big_g * big_g * big_g;
    alpha0 = 1.0 / (1.0 + k * gamma);
    output_gain = 1.0f;
}

void Oberheim1Filter::prepare (double rate) noexcept
{
    oversampling.set_base_rate (rate);
    sample_rate = oversampling.get_rate();
    reset();
    // Re-applied with zero resonance, so k and every stage's rho are 0 until the next set.
    set (static_cast<float> (cutoff), 0.0f);
}

void Oberheim1Filter::reset() noexcept
{
    for (auto& s : stages)
        s.z = 0.0;
    clear (dc_blocker);
    oversampling.reset();
}

void Oberheim1Filter::process (float* x, int n) noexcept
{
    run_oversampled (dc_blocker, oversampling, x, n, [this] (double in) noexcept
    {
        double fb[4];
        double sigma = 0.0;
        for (size_t i = 0; i < 4; ++i)
        {
            fb[i] = clip2 (stages[i].beta * stages[i].z);
            sigma += fb[i];
        }
        // Feedback is taken from the states before this sample's update, and the loop sum is
        // saturated once, ahead of the four stages.
        double s = tanh_pade (((1.0 + k) * in - k * sigma) * alpha0 * drive);
        for (size_t i = 0; i < 4; ++i)
        {
            auto& st = stages[i];
            // One trapezoidal integrator per stage: v is the step, s is the stage output, and z
            // keeps s + v for the next sample, while rho feeds the stage's own tap back in.
            const double v = (s + st.rho * fb[i] - st.z) * st.g;
            s = v + st.z;
            st.z = s + v;
        }
        return output_gain * s;
    });
}

//==================================================================================================
void ValimakiLadder::set (float cutoff_hz, float resonance) noexcept
{
    if (sample_rate <= 0.0)
        return;
    // The limit is 22 kHz whatever the rate, unlike the other models.
    const double c = limit_cutoff (cutoff_hz, 10.0f, 22000.0f);
    const double r = resonance;
    // Feedback fades as the cut-off rises: e = 0.5 at 15 kHz gives k = 2r, and at the 22 kHz limit
    // e is about 0.27.
    const double e = std::clamp (1.0 - c / 30000.0, 0.0, 1.0);
    // Output gain rises with resonance, reaching 2 at r = 1.
    output_gain = static_cast<float> (r + 1.0);
    k = 4.0 * r * e;
    w = pi * c / sample_rate;
    // Example: c = 1000 Hz at 96 kHz gives w ≈ 0.0327 and g ≈ 3920.7 × 0.9367 ≈ 3672.
    g = 2.0 * pi * 0.624 * c * (1.0 - w) / (1.0 + w);
}

void ValimakiLadder::prepare (double rate) noexcept
{
    oversampling.set_base_rate (rate);
    sample_rate = oversampling.get_rate();
    reset();
    // reset leaves the oversampler alone, so prepare clears it here.
    oversampling.reset();
    // Starts at 1000 Hz with no resonance until the next set.
    set (1000.0f, 0.0f);
}

void ValimakiLadder::reset() noexcept
{
    clear (dc_blocker);
    w = 0.0;
    g = 0.0;
    a0 = 1.0;
}

void ValimakiLadder::process (float* x, int n) noexcept
{
    // The same kernel as the voices' groups: a ladder sounds the same whichever way it runs.
    process_ladder_alone (*this, x, n);
}

void process_ladder_pair (ValimakiLadder& left, ValimakiLadder& right, float* x_left, float* x_right, int n) noexcept
{
    // One job carries both channels, and the group kernel runs it as a group of one.
    const LadderJob job { &left, &right, x_left, x_right };
    process_ladder_group (&job, 1, n);
}

//==================================================================================================
void SteinerParker1Filter::set (float cutoff_hz, float resonance) noexcept
{
    if (sample_rate <= 0.0)
    {
        cutoff = cutoff_hz;
        return;
    }
    cutoff = limit_cutoff (cutoff_hz, 10.0f, 0.48f * static_cast<float> (sample_rate));
    // Resonance 1 gives k = 1.98.
    k = 2.0 * resonance * 0.99;
    const double t = std::tan (pi * cutoff / sample_rate);
    const double d = 1.0 + t;
    // The denominator stays positive: d squared is 1 + 2t + t squared, while t k is at most 1.98
    // t.
    const double h = 1.0 / (d * d - t * k);
    c1 = h * d;
    c2 = h * k;
    c3 = h * d * t;
    c4 = h * t;
    c5 = h * t * t;
}

void SteinerParker1Filter::prepare (double rate) noexcept
{
    oversampling.set_base_rate (rate);
    sample_rate = oversampling.get_rate();
    reset();
    set (static_cast<float> (cutoff), 0.0f);
}

void SteinerParker1Filter::reset() noexcept
{
    s1 = 0.0;
    s2 = 0.0;
    clear (dc_blocker);
    oversampling.reset();
}

void SteinerParker1Filter::process (float* x, int n) noexcept
{
    run_oversampled (dc_blocker, oversampling, x, n, [this] (double in) noexcept
    {
        // Drive 4 saturates the input before the loop; the feedback path itself is linear.
        const double xd = tanh_pade (drive * in);
        const double y = c1 * s2 + c4 * s1 + c5 * xd;
        const double next_s1 = 2.0 * (c1 * s1 + c2 * s2 + c3 * xd - k * y) - s1;
        // Both states advance from their old values, and the low-pass output y leaves scaled by
        // 0.25.
        s2 = 2.0 * y - s2;
        s1 = next_s1;
        return 0.25 * y;
    });
}

//==================================================================================================
void SteinerParkerFilter24::set (float cutoff_hz, float resonance) noexcept
{
    // A 1000 Hz cut-off sets 1002.17 Hz and 997.67 Hz, and the first stage gets 90% of the
    // resonance; each stage then limits its own cut-off.
    first.set (cutoff_hz + 2.172187f, 0.9f * resonance);
    second.set (cutoff_hz - 2.32837f, resonance);
}

void SteinerParkerFilter24::prepare (double rate) noexcept
{
    first.prepare (rate);
    second.prepare (rate);
}

void SteinerParkerFilter24::reset() noexcept
{
    first.reset();
    second.reset();
}

void SteinerParkerFilter24::process (float* x, int n) noexcept
{
    // The stages run in series and in place, so the second filters the first's output.
    first.process (x, n);
    second.process (x, n);
}

//==================================================================================================
DiodeFilter::DiodeFilter() : norm (1.0f / tanh_pade (4.0f))
{
    oversampling.set_factor (1);
}

void DiodeFilter::set (float cutoff_hz, float resonance) noexcept
{
    if (sample_rate <= 0.0)
    {
        cutoff = cutoff_hz;
        return;
    }
    cutoff = limit_cutoff (cutoff_hz, 10.0f, 0.48f * static_cast<float> (sample_rate));
    // Above 10 kHz the resonance fades out, gone at 20 kHz, where the ladder would whistle.
    const float comp = std::clamp (2.0f - cutoff_hz * 0.0001f, 0.0f, 1.0f);
    // The target loop gain is 1 with no resonance and up to 17 at resonance 1 below 10 kHz; comp
    // uses the requested cut-off, not the limited one.
    feedback.update (1.0f + 16.0f * resonance * comp);
    // Takes one ramp step now, so the coefficients below use the current K.
    k = feedback.value.getNextValue();

    const double g = std::tan (pi * cutoff / sample_rate);
    // Each stage's gain depends on the one after it, so the chain is solved from g4 back to g1.
    const double g4 = 0.5 * g / (1.0 + g);
    const double g3 = 0.5 * g / (1.0 + g - 0.5 * g * g4);
    const double g2 = 0.5 * g / (1.0 + g - 0.5 * g * g3);
    const double g1 = g / (1.0 + g - g * g2);
    gamma = g1 * g2 * g3 * g4;
    // gamma is the direct gain through the whole chain, and sg weights each stage's tap by the
    // product of the gains after it.
    sg = { g2 * g3 * g4, g3 * g4, g4, 1.0 };

    const double alpha = g / (1.0 + g);
    const double betas[] = { 1.0 / (1.0 + g - g * g2), 1.0 / (1.0 + g - 0.5 * g * g3), 1.0 / (1.0 + g - 0.5 * g * g4),
                             1.0 / (1.0 + g) };
    const double deltas[] = { g, 0.5 * g, 0.5 * g, 0.0 };
    const double epsilons[] = { g2, g3, g4, 0.0 };
    const double gammas[] = { 1.0 + g1 * g2, 1.0 + g2 * g3, 1.0 + g3 * g4, 1.0 };
    const double shares[] = { 1.0, 0.5, 0.5, 0.5 };
    for (size_t i = 0; i < stages.size(); ++i)
    {
        auto& st = stages[i];
        st.alpha = alpha;
        st.beta = betas[i];
        st.delta = deltas[i];
        st.epsilon = epsilons[i];
        st.gamma = gammas[i];
        st.a0 = shares[i];
    }

    norm = 1.0f / tanh_pade (4.0f);
    // input_norm targets 1 / (1 + gamma k); gain_comp targets (k + 1) / 2 + 1, which is 10 for a K
    // of 17.
    input_norm.update (static_cast<float> (1.0 / (1.0 + gamma * k)));
    gain_comp.update (static_cast<float> ((k + 1.0) * 0.5 + 1.0));
}

void DiodeFilter::prepare (double rate) noexcept
{
    oversampling.set_base_rate (rate);
    sample_rate = oversampling.get_rate();
    reset();
    set (static_cast<float> (cutoff), 0.0f);
    // Each ramp is re-timed for the oversampled rate and set straight to its target, so the first
    // block after prepare does not glide.
    for (auto* ramp : { &input_norm, &gain_comp, &feedback })
    {
        const float target = ramp->value.getTargetValue();
        ramp->prepare (sample_rate);
        ramp->value.setCurrentAndTargetValue (target);
    }
}

void DiodeFilter::reset() noexcept
{
    for (auto* ramp : { &input_norm, &gain_comp, &feedback })
        ramp->jump_next = true;
    for (auto& st : stages)
    {
        st.z = 0.0;
        st.fb = 0.0;
    }
    clear (dc_blocker);
    oversampling.reset();
}

void DiodeFilter::process (float* x, int n) noexcept
{
    // Only gain_comp's target is read, once per block, and it is scaled by 0.35: 3.5 for a K of
    // 17.
    const double out_gain = static_cast<double> (gain_comp.value.getTargetValue()) * static_cast<double> (0.35f);
    // With the default drive of 4, an input of 1 leaves the normalised saturator at exactly 1.
    const double in_norm = norm;
    run_oversampled (dc_blocker, oversampling, x, n, [&] (double in) noexcept
    {
        // K advances one ramp step per oversampled sample, and so does input_norm below.
        k = feedback.value.getNextValue();

        // Feedback outputs from the old states, last stage first.
        double fb_out[4];
        for (int i = 3; i >= 0; --i)
        {
            auto& st = stages[(size_t) i];
            if (i < 3)
                st.fb = fb_out[i + 1];
            // Stage i's fb is the next stage's fb_out, so it is set before this stage's own tap is
            // computed; stage 3 has delta 0 and ignores fb.
            fb_out[i] = clip2 (st.beta * (st.z + st.delta * st.fb));
        }
        const double sigma = sg[0] * fb_out[0] + sg[1] * fb_out[1] + sg[2] * fb_out[2] + sg[3] * fb_out[3];

        double s = (tanh_pade (drive * in) * in_norm - k * sigma) * input_norm.value.getNextValue();
        for (size_t i = 0; i < 4; ++i)
        {
            auto& st = stages[i];
            // Each stage's input mixes the chain signal with the next stage's feedback, which is
            // why all the taps are computed first.
            const double xi = s * st.gamma + st.fb + st.epsilon * fb_out[i];
            const double v = (st.a0 * xi - st.z) * st.alpha;
            s = v + st.z;
            st.z = s + v;
        }
        return out_gain * s;
    });
}

//==================================================================================================
void Korg1Filter::set (float cutoff_hz, float resonance) noexcept
{
    if (sample_rate <= 0.0)
    {
        cutoff = cutoff_hz;
        return;
    }
    cutoff = limit_cutoff (cutoff_hz, 10.0f, 0.49f * static_cast<float> (sample_rate));
    const double r = resonance;
    // k runs from 0.1 at resonance 0 to 0.8 at resonance 1.
    k = 0.7 * r * r + 0.1;
    const double g = std::tan (pi * cutoff / sample_rate);
    // G is rounded through float before it is stored in every section.
    const double big_g = static_cast<float> (g / (g + 1.0));
    for (auto* s : { &lowpass_a, &lowpass_b, &highpass_c })
    {
        s->cutoff = cutoff;
        s->alpha = big_g;
    }
    highpass_c.beta = -1.0 / (g + 1.0);
    // Only the high-pass and the second low-pass feed back, and their betas scale their states
    // into the loop sum.
    lowpass_b.beta = (k - big_g * k) / (g + 1.0);
    // Example: k = 0.8 and G = 0.5 give alpha0 = 1 / (0.2 + 1 - 0.4) = 1.25.
    alpha0 = 1.0 / (k * big_g * big_g + 1.0 - k * big_g);
}

void Korg1Filter::prepare (double rate) noexcept
{
    oversampling.set_base_rate (rate);
    sample_rate = oversampling.get_rate();
    reset();
    set (static_cast<float> (cutoff), 0.0f);
}

void Korg1Filter::reset() noexcept
{
    lowpass_a.z = 0.0;
    highpass_c.z = 0.0;
    clear (dc_blocker);
    oversampling.reset();
}

void Korg1Filter::process (float* x, int n) noexcept
{
    // Computed per block from k as last set: 4 / 1.3 ≈ 3.08 at resonance 0 and 4 / 6.9 ≈ 0.58 at
    // resonance 1. Multiplied by y = k yb, the pass-band gain runs from about 0.31 to 0.46.
    const double out_gain = 4.0 / (8.0 * k + 0.5);
    run_oversampled (dc_blocker, oversampling, x, n, [&] (double in) noexcept
    {
        const double big_g = lowpass_a.alpha;
        // The first low-pass filters the raw input, and only its output enters the loop.
        double v = (in - lowpass_a.z) * big_g;
        const double y1 = v + lowpass_a.z;
        lowpass_a.z = y1 + v;

        // The loop sum uses the previous sample's states, with each term clipped.
        const double s = clip2 (highpass_c.z * highpass_c.beta) + clip2 (lowpass_b.z * lowpass_b.beta);
        const double u = tanh_pade ((y1 + s) * alpha0 * drive);

        v = (u - lowpass_b.z) * big_g;
        const double yb = v + lowpass_b.z;
        lowpass_b.z = 2.0 * v + lowpass_b.z;
        const double y = k * yb;

        v = (y - highpass_c.z) * big_g;
        // The high-pass only updates its state here; it reaches the output through the next
        // sample's loop sum.
        highpass_c.z = 2.0 * v + highpass_c.z;
        return out_gain * y;
    });
}

//==================================================================================================
std::shared_ptr<Oberheim1Filter> make_oberheim1_filter()
{
    // Each factory returns a new default-constructed model, which stays unprepared with
    // sample_rate -1 until prepare.
    return std::make_shared<Oberheim1Filter>();
}

std::shared_ptr<ValimakiLadder> make_valimaki_ladder()
{
    return std::make_shared<ValimakiLadder>();
}

std::shared_ptr<SteinerParker1Filter> make_steiner_parker1_filter()
{
    return std::make_shared<SteinerParker1Filter>();
}

std::shared_ptr<SteinerParkerFilter24> make_steiner_parker_filter24()
{
    return std::make_shared<SteinerParkerFilter24>();
}

std::shared_ptr<DiodeFilter> make_diode_filter()
{
    return std::make_shared<DiodeFilter>();
}

std::shared_ptr<Korg1Filter> make_korg1_filter()
{
    return std::make_shared<Korg1Filter>();
}
}
