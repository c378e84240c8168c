/*
 * Mixes a generator's stereo output into a block's audio, cross-faded against what is already
 * there by the mix parameter. prepare sets the rate, start_note fixes the pitch and resets the
 * phases, and each process call pushes the current parameters into the generator before it renders
 * and mixes.
 */
#include "blocks/catalogue/AudioBlocks.h"

#include <cmath>

namespace vexa
{
namespace
{
    // Positions in the block's parameter lists.
    enum Param { mix_param = 0, detune_param = 1, spread_param = 2, pm_param = 3 };
    enum Extra { waveform_extra = 0, unison_extra = 1, uni_oct_extra = 2, octave_extra = 3, random_extra = 4 };
}

void WaveGenBlock::prepare (double rate)
{
    generator.prepare (rate);
    mix.set_sample_rate (rate);
    // Cleared so that the first process after preparing passes true as set_waveform's second
    // argument.
    waveform_sent = false;
}

void WaveGenBlock::start_note (float frequency_hz) noexcept
{
    note_frequency = frequency_hz;
    generator.reset_phases (get_switch (random_extra));
    // The mix smoother jumps to its next target instead of gliding on from the previous note's
    // value.
    mix.snap_next = true;
}

void WaveGenBlock::process (StereoBuffer& buffer, int n) noexcept
{
    const float pm = get_param_value (pm_param);
    const float detune = get_param_value (detune_param);
    const float spread = get_param_value (spread_param);
    const float mix_target = get_param_value (mix_param);

    generator.set_waveform (get_choice (waveform_extra), ! waveform_sent);
    waveform_sent = true;
    // Octave choice 2 keeps the note's own pitch, and each step away doubles or halves it: 440 Hz
    // with choice 3 gives 880 Hz, and with choice 0 gives 110 Hz.
    const float base = std::exp2 ((float) (get_choice (octave_extra) - 2)) * note_frequency;
    generator.set_params (base, pm, detune, spread, get_choice (unison_extra) + 1, get_switch (uni_oct_extra));

    auto& gen = generator_output;
    // Both buffers are cleared first, so the generator's output starts from silence.
    juce::FloatVectorOperations::clear (gen.left.data, n);
    juce::FloatVectorOperations::clear (gen.right.data, n);
    generator.process (gen.left.data, gen.right.data, n);

    mix.set_target (mix_target);
    float* left = buffer.left.data;
    float* right = buffer.right.data;
    // Once the mix has settled, a fixed linear blend is used: m = 0.25 keeps 75% of the input and
    // adds 25% of the generator.
    if (! mix.is_moving())
    {
        const float m = mix.get_current();
        for (int i = 0; i < n; ++i)
        {
            left[i] = left[i] * (1.0f - m) + gen.left.data[i] * m;
            right[i] = right[i] * (1.0f - m) + gen.right.data[i] * m;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float m = mix.next();
        left[i] = m * gen.left.data[i] + (1.0f - m) * left[i];
        right[i] = m * gen.right.data[i] + (1.0f - m) * right[i];
    }
}
}
