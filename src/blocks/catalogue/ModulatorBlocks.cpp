/*
 * These are the audio paths of four modulators, each working on the stereo buffer in place and
 * using the note frequency taken by start_note. FM phase-modulates a polynomial cosine carrier by
 * the input signal itself, then high-passes the result at 20 Hz. AM (at four times the rate) and
 * RM (at the base rate) both multiply the DC-blocked input by a gain made from their modulator and
 * depth. They then average two taps and high-pass the result. The Orbit block hands its parameters
 * and both channels to its modulator. AM and RM leave the buffer untouched until prepare has given
 * them a positive rate.
 */
#include "blocks/catalogue/AudioBlocks.h"

#include <cmath>

namespace vexa
{
namespace
{
    // The AM and RM output stage: a two-tap average with a gain of 0.8333 at DC.
    constexpr float two_tap = 0.41666666f;

    // Cubic in flux: 0.5 gives 12.5 Hz, 1 gives 100 Hz.
    float flux_hz (float flux) noexcept { return 100.0f * flux * flux * flux; }

    // Polynomial cosine of p cycles (peak 0.9975).
    float carrier (float p) noexcept
    {
        // Only the fractional part of |p| matters, the curve being even: f = 0 gives q = 0.25 and
        // an output of 0.9975, while f = 0.5 gives q = 0 and -0.9975.
        const float a = std::abs (p);
        const float f = a - (float) (long long) a;
        const float q = (f - 0.5f) * (f - 0.5f);
        return -(q * (q * (59.87f - 55.9f * q) - 19.45375f) + 0.9975f);
    }

    void clear_states (DcBlocker& dc, Biquad& hp) noexcept
    {
        // Only the filter memories are cleared; their coefficients stay.
        dc.x1 = dc.y1 = 0.0f;
        hp.s1 = hp.s2 = 0.0f;
    }
}

// ---- FM ----

void FMBlock::prepare (double rate)
{
    // A second-order Butterworth high-pass at 20 Hz, designed in double.
    const double k = std::tan (20.0 * juce::MathConstants<double>::pi / rate);
    const double c = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * k + k * k);
    // Bilinear-transform form with b = c, -2c, c and a normalised to 1; at 48 kHz, k is about
    // 0.00131.
    const juce::IIRCoefficients hp (c, -2.0 * c, c, 1.0, 2.0 * c * (k * k - 1.0),
                                    c * (1.0 - juce::MathConstants<double>::sqrt2 * k + k * k));
    filter_left.setCoefficients (hp);
    filter_right.setCoefficients (hp);
}

void FMBlock::reset() noexcept
{
    // Smoothers jump to their targets so nothing glides in from stale values.
    snap_all_smoothers();
    filter_left.reset();
    filter_right.reset();
    phase = 0.0f;
}

void FMBlock::start_note (float frequency_hz) noexcept
{
    note_frequency = frequency_hz;
    // Each note starts the carrier at the same point.
    phase = 0.0f;
    snap_all_smoothers();
    filter_left.reset();
    filter_right.reset();
}

void FMBlock::process (StereoBuffer& buffer, int n) noexcept
{
    enum { amount_param = 0, lfo_param = 1, spread_param = 2 };
    update_all_param_smoothers();
    // Tested once per block: with no smoother moving, the current smoothed values serve every
    // sample.
    const bool moving = any_smoother_moving();
    const auto rate = (float) sample_rate;
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    float lfo = get_smoothed_value (lfo_param), index = get_smoothed_value (amount_param), spread = get_smoothed_value (spread_param);
    for (int i = 0; i < n; ++i)
    {
        if (moving)
        {
            lfo = next_smoothed_value (lfo_param);
            index = next_smoothed_value (amount_param);
            spread = next_smoothed_value (spread_param);
        }
        // The LFO value over the sample rate gives cycles per sample, e.g. 2 / 48000.
        phase_increment = rate > 0.0f ? lfo / rate : 0.0f;
        // Index 0 is fully dry and any index of 1 or more fully wet; index 0.25 keeps 0.75 dry,
        // with the wet part also halved.
        const float dry = std::max (1.0f - index, 0.0f);
        phase += phase_increment;
        const float in_left = left[i], in_right = right[i];
        // The input shifts the carrier's phase by index × input cycles; the right channel adds
        // spread as a fixed phase offset.
        left[i] = carrier (phase + index * in_left) * (1.0f - dry) * 0.5f + dry * in_left;
        right[i] = carrier (phase + index * in_right + spread) * (1.0f - dry) * 0.5f + dry * in_right;
    }
    // Wrapped once per block, keeping only the fraction; the phase grows freely within a block.
    if (phase > 1.0f)
        phase -= std::floor (phase);
    // Runs over the whole block after the loop.
    filter_left.processSamples (left, n);
    filter_right.processSamples (right, n);
}

// ---- AM ----

void AMBlock::prepare (double rate)
{
    // The high-passes, modulator and depth smoother all run at four times the base rate.
    oversampled_sample_rate = 4.0 * rate;
    auto& m = modulator;
    m.highpass_left.set_highpass (oversampled_sample_rate);
    m.highpass_right.set_highpass (oversampled_sample_rate);
    m.modulator.prepare (oversampled_sample_rate);
    m.depth.set_sample_rate (oversampled_sample_rate);
    // Depth sits on its target after prepare instead of gliding.
    m.depth.jump_to (m.depth.get_target());
    for (auto* os : { &m.oversampling_left, &m.oversampling_right })
    {
        // Oversamplers take the base rate and lose their filter history.
        os->set_base_rate (rate);
        os->reset();
    }
}

void AMBlock::reset() noexcept
{
    auto& m = modulator;
    m.modulator.reset();
    clear_states (m.dc_left, m.highpass_left);
    clear_states (m.dc_right, m.highpass_right);
    m.previous_left = m.previous_right = 0.0f;
    m.depth.snap_next = true;
    m.oversampling_left.reset();
    m.oversampling_right.reset();
}

void AMBlock::start_note (float frequency_hz) noexcept
{
    note_frequency = frequency_hz;
}

void AMBlock::process (StereoBuffer& buffer, int n) noexcept
{
    enum { amount_param = 0, ratio_param = 1, harm_param = 2, flux_param = 3 };
    // The negated test also rejects NaN.
    if (! (oversampled_sample_rate > 0.0))
        return;
    auto& m = modulator;
    m.depth.set_target (get_param_value (amount_param));
    m.modulator.set_params (get_param_value (ratio_param), get_param_value (harm_param), note_frequency,
                            flux_hz (get_param_value (flux_param)));

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    // DC is removed before upsampling.
    m.dc_left.process_block (left, n);
    m.dc_right.process_block (right, n);

    // One modulator value per oversampled sample serves both channels.
    const auto up_left = m.oversampling_left.process_up (left, n);
    const auto up_right = m.oversampling_right.process_up (right, n);
    for (int i = 0; i < up_left.size; ++i)
    {
        const float mod = m.modulator.next();
        const float d = m.depth.next();
        // gain = d × mod + d - 1: d = 1 gives mod, d = 0 gives -1, a polarity-inverted
        // pass-through; d = 0.5 with mod 0.2 gives -0.4.
        const float gain = d * mod + (d - 1.0f);
        const float x_left = up_left.samples[i];
        const float x_right = up_right.samples[i];
        // The previous input of each channel is carried across blocks, so the two-tap sum has no
        // seam.
        up_left.samples[i] = gain * (x_left + m.previous_left) * two_tap;
        up_right.samples[i] = gain * (x_right + m.previous_right) * two_tap;
        m.previous_left = x_left;
        m.previous_right = x_right;
    }
    // Downsampling writes the result back into the base-rate buffers.
    m.oversampling_left.process_down (left, n);
    m.oversampling_right.process_down (right, n);

    // Designed for the oversampled rate but run at the base rate: the corner sits at 2.5 Hz.
    m.highpass_left.process_block (left, n);
    m.highpass_right.process_block (right, n);
}

// ---- RM ----

void RMBlock::prepare (double rate)
{
    auto& m = modulator;
    m.highpass_left.set_highpass (rate);
    m.highpass_right.set_highpass (rate);
    m.modulator.prepare (rate);
    m.amount.set_sample_rate (rate);
    m.amount.jump_to (m.amount.get_target());
}

void RMBlock::reset() noexcept
{
    auto& m = modulator;
    clear_states (m.dc_left, m.highpass_left);
    clear_states (m.dc_right, m.highpass_right);
    // u = 1, v = 0 restarts the oscillator state, so every reset starts from the same point.
    m.modulator.u = 1.0;
    m.modulator.v = 0.0;
    m.amount.snap_next = true;
}

void RMBlock::start_note (float frequency_hz) noexcept
{
    reset();
    note_frequency = frequency_hz;
}

void RMBlock::process (StereoBuffer& buffer, int n) noexcept
{
    enum { amount_param = 0, ratio_param = 1, flux_param = 2 };
    enum { mode_extra = 0 };
    // The negated test also rejects NaN.
    if (! (sample_rate > 0.0))
        return;
    auto& m = modulator;
    m.amount.set_target (get_param_value (amount_param));
    m.bell_mode = get_choice (mode_extra) == 1;
    // Ratio is in octaves and flux adds hertz: note 220, ratio 1, flux 0.5 give 440 + 12.5 = 452.5
    // Hz.
    const float f = std::exp2 (get_param_value (ratio_param)) * note_frequency + flux_hz (get_param_value (flux_param));
    // A NaN would pass the clamp; it takes the lowest frequency instead.
    m.modulator.set_frequency (std::isfinite (f) ? juce::jlimit (20.0f, 20000.0f, f) : 20.0f);

    float* left = buffer.left.data;
    float* right = buffer.right.data;
    m.dc_left.process_block (left, n);
    m.dc_right.process_block (right, n);
    for (int i = 0; i < n; ++i)
    {
        // The oscillator steps before u is read, so the first sample already uses the advanced
        // state.
        m.modulator.step();
        const auto mod = (float) m.modulator.u;
        const float d = m.amount.next();
        // Bell mode: mod 1 gives 1 for any depth, mod -1 at d = 1 gives exp(-30), near 0. Plain
        // mode: d = 0.5, mod -1 give -0.5 + 0.5 = 0.
        const float gain = m.bell_mode ? std::exp (15.0f * d * (mod - 1.0f)) : d * mod + juce::jlimit (0.0f, 1.0f, 1.0f - d);
        const float x_left = left[i], x_right = right[i];
        left[i] = gain * (x_left + m.previous_left) * two_tap;
        right[i] = gain * (x_right + m.previous_right) * two_tap;
        m.previous_left = x_left;
        m.previous_right = x_right;
    }
    m.highpass_left.process_block (left, n);
    m.highpass_right.process_block (right, n);
}

// ---- Orbit ----

void OrbModBlock::prepare (double rate)
{
    modulator.prepare (rate);
}

void OrbModBlock::reset() noexcept
{
    modulator.reset();
}

void OrbModBlock::start_note (float frequency_hz) noexcept
{
    note_frequency = frequency_hz;
}

void OrbModBlock::process (StereoBuffer& buffer, int n) noexcept
{
    enum { char_param = 0, ratio_param = 1, flux_param = 2, inharm_param = 3 };
    enum { mode_extra = 0 };
    if (! (sample_rate > 0.0))
        return;
    modulator.set_params (get_param_value (char_param), get_param_value (ratio_param), note_frequency,
                          get_param_value (inharm_param), flux_hz (get_param_value (flux_param)), get_choice (mode_extra));
    modulator.process (buffer.left.data, buffer.right.data, n);
}
}
