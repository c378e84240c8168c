/*
 * Phaser DSP in two layers. JucePhaser sweeps six allpass stages with one shared coefficient,
 * driven by an LFO that steps once every four samples. Phaser copies its input to the output,
 * passes its four controls on every block and runs the sweep in place. JucePhaser::prepare must
 * come before process, since it sizes the cut-off buffer and the feedback ramps.
 */
#include "fx/Phaser.h"

#include <cmath>

namespace vexa
{
namespace
{
    const float log_bottom = std::log10 (20.0f);
}

float PhaserStage::coefficient (float cutoff, double rate) noexcept
{
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * cutoff / rate);
    // At 1 kHz and 48 kHz: tan (0.0654) = 0.0655, so G = 0.0615.
    return g / (1.0f + g);
}

JucePhaser::JucePhaser()
{
    lfo.initialise ([] (float x) { return std::sin (x); });
    for (auto& stage : stages)
        stage.G = PhaserStage::coefficient (stage.cutoff_hz, stage.sample_rate);
}

float JucePhaser::top_frequency() const noexcept
{
    // 20000 Hz at 44.1 kHz (0.49 x 44100 = 21609), but 15680 Hz at 32 kHz.
    return std::min (0.49f * (float) sample_rate, 20000.0f);
}

void JucePhaser::set_rate (float hz) noexcept
{
    rate = hz;
    update();
}

void JucePhaser::set_depth (float value) noexcept
{
    depth = value;
    update();
}

void JucePhaser::set_feedback (float value) noexcept
{
    feedback = value;
    update();
}

void JucePhaser::set_centre_frequency (float hz) noexcept
{
    centre_hz = hz;
    // Example: 1300 Hz with a 20 kHz top gives (3.114 - 1.301) / 3 = 0.604.
    centre_norm = (std::log10 (hz) - log_bottom) / (std::log10 (top_frequency()) - log_bottom);
}

void JucePhaser::update() noexcept
{
    lfo.setFrequency (rate);
    lfo_gain.setTargetValue (depth * 0.5f);
    for (auto& gain : feedback_gains)
        gain.setTargetValue (feedback);
}

void JucePhaser::prepare (double new_rate)
{
    sample_rate = new_rate;
    for (auto& stage : stages)
    {
        stage.sample_rate = new_rate;
        stage.G = PhaserStage::coefficient (stage.cutoff_hz, new_rate);
        stage.state.fill (0.0f);
    }
    feedback_gains.resize (2);
    // The LFO is prepared at a quarter of the sample rate, matching its one step per lfo_divider
    // samples.
    lfo.prepare ({ new_rate / lfo_divider, (juce::uint32) max_block, 1 });
    cutoff_buffer.setSize (1, max_block / lfo_divider + 1);
    update();
    reset();
}

void JucePhaser::reset() noexcept
{
    last_outputs.fill (0.0f);
    for (auto& stage : stages)
        stage.state.fill (0.0f);
    lfo.reset();
    // The depth ramp advances once per LFO step, so floor (fs x 0.0125) steps and the per-sample
    // feedback ramps of floor (fs x 0.05) both last 50 ms, e.g. 600 and 2400 at 48 kHz.
    lfo_gain.reset ((int) std::floor (sample_rate * 0.25 * 0.05));
    for (auto& gain : feedback_gains)
        gain.reset ((int) std::floor (sample_rate * 0.05));
    update_counter = 0;
}

void JucePhaser::process (float* left, float* right, int n) noexcept
{
    // Counts the block's samples that fall on an LFO step: update_counter 2 and n 32 give i = 2,
    // 6, ... 30, eight steps.
    int steps = 0;
    for (int i = 0; i < n; ++i)
        if ((update_counter + i) % lfo_divider == 0)
            ++steps;

    float* cutoffs = cutoff_buffer.getWritePointer (0);
    if (steps > 0)
    {
        const float log_top = std::log10 (top_frequency());
        for (int j = 0; j < steps; ++j)
        {
            const float v = lfo.processSample (0.0f) * lfo_gain.getNextValue();
            // The clamp keeps each cut-off between 20 Hz and top_frequency.
            const float x = juce::jlimit (0.0f, 1.0f, v + centre_norm);
            cutoffs[j] = std::pow (10.0f, log_bottom + x * (log_top - log_bottom));
            coefficients[(size_t) j] = PhaserStage::coefficient (cutoffs[j], sample_rate);
        }
    }

    // The block-start cut-off is saved because the left pass leaves the stages at its last step;
    // the right pass reloads it at i == 0, so both channels follow the same sweep.
    const float current = stages[0].cutoff_hz;
    const float current_g = stages[0].G;
    float* channels[2] = { left, right };
    for (size_t c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        int p = update_counter, j = 0;
        for (int i = 0; i < n; ++i)
        {
            // Subtracting the previous smoothed output closes the loop from the last stage back
            // into the first as negative feedback.
            float e = x[i] - last_outputs[c];
            if (p == 0 || i == 0)
            {
                const float cutoff = p == 0 ? cutoffs[j] : current;
                const float g = p == 0 ? coefficients[(size_t) j] : current_g;
                if (p == 0)
                    ++j;
                for (auto& stage : stages)
                    stage.set (cutoff, g);
            }
            for (auto& stage : stages)
                e = stage.process (c, e);
            x[i] = e;
            last_outputs[c] = e * feedback_gains[c].getNextValue();
            p = (p + 1) % lfo_divider;
        }
    }
    update_counter = (update_counter + n) % lfo_divider;
}

void Phaser::prepare (double new_rate)
{
    sample_rate = new_rate;
    phaser->prepare (new_rate);
}

void Phaser::reset() noexcept
{
    phaser->reset();
}

void Phaser::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (sample_rate <= 0.0)
    {
        write_silence (out, n);
        return;
    }
    phaser->set_rate (rate);
    phaser->set_depth (depth);
    phaser->set_centre_frequency (centre_hz);
    phaser->set_feedback (feedback);
    if (&out != &in)
    {
        out.left.copy_from (in.left, n);
        out.right.copy_from (in.right, n);
    }
    phaser->process (out.left.data, out.right.data, n);
}
}
