/*
 * Designs and runs the parallel band-pass modes of a modal bank and converts a bank to and from a
 * var array. prepare sets the rate on every mode and smoother, then update_coefficients turns the
 * fundamental, ratios, inharmonicity and resonance into each mode's band-pass. set_params stores
 * those values and sets the targets of the output gain and the active-mode count, which process
 * reads once per sample. from_var checks a stored array and builds a bank from it, or returns the
 * default bank.
 */
#include "dsp/ModalBank.h"

#include "dsp/SaturationCurves.h"

#include <cmath>

namespace vexa
{
// Bilinear band-pass: at f = rate / 4 and q = 1, K = 1, c = 1/3, b0 = 1/3, a1 = 0 and a2 = 1/3.
// sample_rate must be positive.
void ModeFilter::set_bandpass (float f, float q) noexcept
{
    const float big_k = std::tan (juce::MathConstants<float>::pi * f / sample_rate);
    const float k = big_k / q;
    const float k2 = big_k * big_k;
    const float c = 1.0f / (k + 1.0f + k2);
    b0 = k * c;
    a1 = 2.0f * (k2 - 1.0f) * c;
    a2 = (1.0f - k + k2) * c;
}

ModalBank::ModalBank() : name ("OVERTONES")
{
    for (int k = 0; k < default_mode_count; ++k)
    {
        // The ratios come out as 1, 2, ..., 16.
        ratios.add ((float) ((k + 1) * 100) / 100.0f);
        gains.add (std::pow (0.97f, (float) k));
    }
    _build_modes();
}

ModalBank::ModalBank (juce::Array<float>& mode_ratios, juce::Array<float>& mode_gains, juce::String bank_name)
    : name (std::move (bank_name))
{
    // After the swaps the bank owns the contents, and clearing leaves the caller's arrays empty.
    ratios.swapWith (mode_ratios);
    gains.swapWith (mode_gains);
    mode_ratios.clear();
    mode_gains.clear();
    gains.resize (ratios.size());
    _build_modes();
}

void ModalBank::_build_modes()
{
    out_hp.frequency = 10.0f;
    // New modes keep zero coefficients and sample_rate -1 until prepare and update_coefficients
    // design them.
    modes.resize (ratios.size());
    // set_params uses gain_sum to scale the output gain.
    gain_sum = 0.0f;
    for (auto g : gains)
        gain_sum += g;
}

void ModalBank::prepare (double rate) noexcept
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    // At 48000 Hz the mode frequencies are capped at 23952 Hz.
    nyquist_limit = 0.499f * (float) rate;
    out_hp.set_highpass (rate);
    for (auto& m : modes)
        m.sample_rate = (float) rate;
    update_coefficients();
    for (auto* s : { &out_gain, &active_modes })
    {
        s->set_sample_rate (rate);
        s->jump_to (s->get_target());
        s->snap_next = true;
    }
}

void ModalBank::reset() noexcept
{
    out_hp.s1 = out_hp.s2 = 0.0f;
    for (auto& m : modes)
        m.reset();
    out_gain.snap_next = true;
    active_modes.snap_next = true;
}

void ModalBank::update_coefficients() noexcept
{
    if (sample_rate <= 0.0)
        return;
    // resonance runs from 0.1 to 1.1 for reso 0..1, so q runs from 201 to 2201.
    const float q = resonance * 2000.0f + 1.0f;
    for (int i = 0; i < modes.size(); ++i)
    {
        // The shift grows over the first ten modes.
        const float b = std::min (0.1f * (float) i, 1.0f) * inharmonicity;
        // Mode i's shift is b = min(0.1 i, 1) × inharmonicity. With fundamental 100, inharmonicity
        // 5, i = 3 and ratio 4: b = 1.5 and f = 101.5 × 4 - 1.5 = 404.5 Hz. The max keeps the
        // range valid when nyquist_limit is below 20.
        const float f = juce::jlimit (20.0f, std::max (20.0f, nyquist_limit), (fundamental + b) * ratios.getUnchecked (i) - b);
        modes.getReference (i).set_bandpass (f, q);
    }
}

void ModalBank::set_params (float fundamental_hz, float reso, float inharm_hz, float fraction) noexcept
{
    const int count = modes.size();
    mode_fraction = fraction;
    // fraction 0 aims at 2 active modes and fraction 1 at all count modes.
    active_modes.set_target ((float) (count - 2) * fraction + 2.0f);
    fundamental = fundamental_hz;
    inharmonicity = inharm_hz;
    resonance = reso + 0.1f;
    update_coefficients();
    // For reso 0..1 this gives -4.3..12.7 dB.
    const float level_db = 17.0f * resonance - 6.0f;
    out_gain.set_target (level_db <= -100.0f ? 0.0f
                                             : std::max ((float) count - gain_sum, 1.0f) * std::pow (10.0f, level_db / 20.0f));
}

void ModalBank::process (float* x, int n) noexcept
{
    const int count = modes.size();
    if (count == 0)
        return;
    auto* mode = modes.getRawDataPointer();
    const auto* gain = gains.getRawDataPointer();
    for (int s = 0; s < n; ++s)
    {
        const float a = active_modes.next();
        // A one-mode bank plays its single mode fully: the fade-in below needs a second mode.
        const float d = count < 2 ? 1.0f : (a < 2.0f ? 2.0f : std::min ((float) count, a));
        const int j = (int) d;
        const float r = d - (float) j;
        const float in = x[s];
        float sum = 0.0f;
        for (int i = 0; i < j - 1; ++i)
            sum += mode[i].process_sample (in) * gain[i];
        if (count < 2)
            sum += mode[0].process_sample (in) * gain[0];
        else
            sum += mode[j - 1].process_sample (in) * gain[j - 1] * r * r;
        // Modes beyond the fade are still run, so their state keeps following the input.
        for (int i = j; i < count; ++i)
            mode[i].process_sample (in);

        sum *= out_gain.next();
        // The 10 Hz high-pass runs in transposed direct form II; an output of at most 1e-8 is
        // zeroed before it feeds the states.
        float y = out_hp.b0 * sum + out_hp.s1;
        if (std::abs (y) <= 1e-8f)
            y = 0.0f;
        out_hp.s1 = out_hp.b1 * sum - out_hp.a1 * y + out_hp.s2;
        out_hp.s2 = out_hp.b2 * sum - out_hp.a2 * y;
        x[s] = parabolic_clip (y);
    }
}

juce::var ModalBank::to_var() const
{
    juce::Array<juce::var> a;
    // The tag, count and name come first, then ratio and weight pairs as doubles.
    a.add (format_tag, ratios.size(), name);
    for (int i = 0; i < ratios.size(); ++i)
    {
        a.add ((double) ratios.getUnchecked (i));
        a.add ((double) gains.getUnchecked (i));
    }
    return a;
}

std::shared_ptr<ModalBank> ModalBank::from_var (const juce::var& v)
{
    const auto* a = v.getArray();
    if (a == nullptr || a->size() < 3 || (int) a->getReference (0) != format_tag || ! a->getReference (2).isString())
        return std::make_shared<ModalBank>();
    const int count = (int) a->getReference (1);
    // A two-mode bank needs exactly 7 entries: the three header values plus two pairs.
    if (count < min_modes || count > max_modes || a->size() != 2 * count + 3)
        return std::make_shared<ModalBank>();
    juce::Array<float> r, g;
    for (int i = 0; i < count; ++i)
    {
        const auto ratio = (float) a->getReference (3 + 2 * i);
        const auto gain = (float) a->getReference (4 + 2 * i);
        // A non-finite ratio or weight (or one too large for a float) would make the sum NaN.
        if (! std::isfinite (ratio) || ! std::isfinite (gain))
            return std::make_shared<ModalBank>();
        r.add (ratio);
        g.add (gain);
    }
    return std::make_shared<ModalBank> (r, g, a->getReference (2).toString());
}
}
