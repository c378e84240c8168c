/*
 * Smears a signal in time through chains of allpass stages whose delays drift slowly. The owner
 * calls prepare with the sample rate; set_params scales rate and depth by per-stage factors drawn
 * from a seed; process runs the samples through each stage in turn. Each stage evaluates its sine
 * LFO once per block, turns it into a delay target around half its ring and ramps the delay toward
 * it sample by sample. StereoDiffuser runs two chains with different seeds.
 */
#include "dsp/Diffuser.h"

#include <cmath>

namespace vexa
{
void JumpRamp::prepare (double rate) noexcept
{
    sample_rate = rate;
    // The ramp length is in whole samples: 0.02 s at 48000 Hz is 960 steps.
    value.reset (static_cast<int> (std::floor (static_cast<double> (ramp_seconds) * rate)));
    jump_next = true;
}

void JumpRamp::update (float target) noexcept
{
    if (jump_next)
    {
        value.setCurrentAndTargetValue (target);
        jump_next = false;
        return;
    }
    value.setTargetValue (target);
}

//==================================================================================================
ModulatedAllpass::ModulatedAllpass (float ms)
    : max_ms (ms)
{
}

void ModulatedAllpass::prepare (double rate)
{
    // A zero or negative rate would turn the phase increment and the delay length into NaN.
    if (! (rate > 0.0))
        return;

    // A ring that has held a larger size keeps its storage: preparing again at a lower rate (and
    // back) then allocates nothing, so an owner may re-prepare from the audio thread.
    const int requested = static_cast<int> (static_cast<double> (max_ms) * rate * static_cast<double> (0.001f) + 32.0);
    const int capacity = ring.data.size();
    if (requested > capacity)
        ring.set_size (requested);
    else
    {
        // Rounded up to a power of two so that index wrapping is a mask: 2432 becomes 4096.
        int size = 1;
        while (size < requested)
            size *= 2;
        // Storage beyond the old size may still hold an earlier, larger lap.
        for (int i = ring.size; i < size; ++i)
            ring.data.set (i, 0.0f);
        ring.size = size;
        ring.mask = size - 1;
        ring.mask_f = static_cast<float> (ring.mask);
        ring.write = 0;
    }
    sample_rate = rate;
    // Keeps the last applied modulation rate at the new sample rate, unless the owner has since
    // written a new rate, which is then used directly.
    phase_increment = last_rate / rate;
    if (this->rate != last_rate)
    {
        last_rate = this->rate;
        phase_increment = this->rate / rate;
    }
    rate_ramp.prepare (rate);
    depth_ramp.prepare (rate);
    delay_ramp.prepare (rate);
}

void ModulatedAllpass::process (float* x, int n) noexcept
{
    rate_ramp.update (rate);
    const float r = rate_ramp.value.getNextValue();
    if (r != last_rate)
    {
        last_rate = r;
        phase_increment = r / sample_rate;
    }

    depth_ramp.update (depth);
    const float g = depth_ramp.value.getNextValue();

    // The LFO advances once per block, by n steps. The sine below uses only the fractional part of
    // p, so phase never needs wrapping.
    phase += n * phase_increment;
    const auto p = static_cast<float> (phase);

    // Parabolic sine of 2 pi p, within 0.0026.
    const float distance = std::abs (p - 0.25f);
    const float y = distance - std::floor (distance) - 0.5f;
    const float z = y * y;
    const float s = -(z * (z * (59.87f - 55.9f * z) - 19.45375f) + 0.9975f);

    const float capacity = static_cast<float> (ring.size);
    // The target swings around half the ring by up to 0.45 of its size times depth: with a ring of
    // 4096, s = 1 and depth 1, it is 0.95 * 4096 ≈ 3891 samples.
    delay_ramp.update ((s * g * 0.45f + 0.5f) * capacity);

    // Depths beyond 1 (or a NaN) must not read outside the two taps' reach.
    const float longest = capacity - 2.0f;
    float* data = ring.data.getRawDataPointer();
    const int mask = ring.mask;
    int write = ring.write;
    for (int i = 0; i < n; ++i)
    {
        const float d = std::abs (delay_ramp.value.getNextValue());
        if (d != delay_split.length)
        {
            delay_split.length = d;
            const float length = d <= longest ? d : (d > longest ? longest : 0.0f);
            delay_split.whole = static_cast<int> (length);
            delay_split.fraction = length - static_cast<float> (delay_split.whole);
        }

        // Taps whole + 1 and whole + 2 behind the write position straddle the fractional delay.
        // Clamping to capacity - 2 keeps the older tap at most one full ring back.
        const float a = data[(write - delay_split.whole - 1) & mask];
        const float b = data[(write - delay_split.whole - 2) & mask];
        const float tap = a + delay_split.fraction * (b - a);

        // Schroeder allpass: w = x + g * tap is stored and tap - g * w is output.
        const float w = tap * gain + x[i];
        data[write] = w;
        write = (write + 1) & mask;
        x[i] = tap - w * gain;
    }
    ring.write = write;

    rate_ramp.value.skip (n);
    depth_ramp.value.skip (n);
}

//==================================================================================================
Diffuser::Diffuser (int stage_count, float max_ms, int seed)
{
    juce::Random random (seed);
    for (int i = 0; i < stage_count; ++i)
    {
        stages.push_back (std::make_shared<ModulatedAllpass> (max_ms));
        depth_factors.push_back (0.7f + 0.3f * random.nextFloat());
        rate_factors.push_back (0.7f + 0.3f * random.nextFloat());
        // A third draw per stage keeps every later stage on the factors it has always had.
        random.nextFloat();
    }
    // The last_ values start at -1, so this first call passes the equality guard and writes zeros
    // to every stage.
    set_params (0.0f, 0.0f, 0.0f);
}

void Diffuser::set_params (float rate, float depth, float gain) noexcept
{
    if (rate == last_rate && depth == last_depth && gain == last_gain)
        return;

    last_rate = rate;
    last_depth = depth;
    last_gain = gain;
    for (std::size_t i = 0; i < stages.size(); ++i)
    {
        stages[i]->gain = gain;
        stages[i]->depth = depth * depth_factors[i];
        stages[i]->rate = rate * rate_factors[i];
    }
}

void Diffuser::process (float* samples, int n) noexcept
{
    for (auto& stage : stages)
        stage->process (samples, n);
}

void Diffuser::prepare (double rate)
{
    for (auto& stage : stages)
        stage->prepare (rate);
}

void Diffuser::reset() noexcept
{
    for (std::size_t i = 0; i < stages.size(); ++i)
    {
        auto& stage = *stages[i];
        stage.ring.clear();
        stage.rate_ramp.jump_next = true;
        stage.depth_ramp.jump_next = true;
        stage.delay_ramp.jump_next = true;
        stage.delay_split = {};
        // Phases start between 0.7 and 1.0 cycles, so stages that are reset together begin at
        // different points of their LFO.
        stage.phase = rate_factors[i];
    }
}

//==================================================================================================
StereoDiffuser::StereoDiffuser (int stage_count, float max_ms, int seed)
    : left (stage_count, max_ms, seed), right (stage_count, max_ms, seed + right_seed_offset)
{
}

void StereoDiffuser::set_params (float rate, float depth, float gain) noexcept
{
    left.set_params (rate, depth, gain);
    right.set_params (rate, depth, gain);
}

void StereoDiffuser::process (float* left_samples, float* right_samples, int n) noexcept
{
    left.process (left_samples, n);
    right.process (right_samples, n);
}

void StereoDiffuser::prepare (double rate)
{
    left.prepare (rate);
    right.prepare (rate);
}

void StereoDiffuser::reset() noexcept
{
    left.reset();
    right.reset();
}
}
