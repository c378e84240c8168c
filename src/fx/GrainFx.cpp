/*
 * Records the stereo input into two power-of-two rings and, on a countdown, spawns grains that
 * each read the recording backwards from a random point in the past at a pitch ratio. Each grain
 * is shaped by a polynomial window, panned by its own gains and summed. The sum is scaled by a
 * smoothed gain that falls as more grains sound. Finished grains are removed only after each
 * sub-block, so indices stay stable within it. GrainFx forwards to the shared implementation, and
 * set_params clamps the controls and derives the spawn rate.
 */
#include "fx/GrainFx.h"

#include <cmath>

namespace vexa
{
namespace
{
    float _draw() noexcept
    {
        return juce::Random::getSystemRandom().nextFloat();
    }
}

GrainFxImpl::GrainFxImpl (int grain_capacity, float longest_seconds)
    : max_seconds (std::max (longest_seconds, 0.1f)), max_grains (std::max (grain_capacity, 0)),
      grains ((size_t) std::max (grain_capacity, 0))
{
    // The shared generator is made on first use; not on the audio thread.
    juce::ignoreUnused (juce::Random::getSystemRandom());
}

float GrainFxImpl::window (float phase) noexcept
{
    const float x = phase * phase;
    // Phase 0 gives 1 and ±1 gives 0; phase 0.5 gives 0.5625 / 1.105, about 0.509.
    return (1.0f - x) * (1.0f - x) / (1.0f + 0.41894633f * x);
}

float GrainFxImpl::gain_for (int grains) noexcept
{
    // With 0 grains the result is about 1.118.
    return 1.0f / ((float) (grains - 1) / 19.0f * 2.0f + 1.0f);
}

void GrainFxImpl::prepare (double rate)
{
    if (rate <= 0.0)
        return;
    sample_rate = rate;
    // A 2 ms ramp: 96 steps at 48000 Hz.
    gain.reset ((int) std::floor (rate * (double) 0.002f));
    const auto wanted = (std::uint32_t) std::max (1, (int) (max_seconds * rate));
    // 3 seconds at 48000 Hz wants 144000 samples, giving a ring of 262144 and mask 262143.
    const auto length = juce::nextPowerOfTwo ((int) wanted);
    ring_left.resize ((size_t) length, 0.0f);
    ring_right.resize ((size_t) length, 0.0f);
    mask = length - 1;
    write_index = 0;
}

void GrainFxImpl::_clear_rings() noexcept
{
    std::fill (ring_left.begin(), ring_left.end(), 0.0f);
    std::fill (ring_right.begin(), ring_right.end(), 0.0f);
}

void GrainFxImpl::add_grain (const Grain& grain) noexcept
{
    if (grain_count >= max_grains)
        return;
    grains[(size_t) grain_count++] = grain;
}

void GrainFxImpl::remove_finished() noexcept
{
    // g is not advanced after a swap, so the grain moved into that place is checked too.
    for (int g = 0; g < grain_count;)
    {
        if (grains[(size_t) g].phase >= 1.0f)
            grains[(size_t) g] = grains[(size_t) --grain_count];
        else
            ++g;
    }
}

void GrainFxImpl::spawn_grain() noexcept
{
    // The countdown restarts even when the list is full, which keeps spawns periodic. The interval
    // is size × sample rate / density: size 1 and density 0.8 at 48000 Hz give 60000 samples.
    countdown = (std::int32_t) (sample_rate / rate);
    if (grain_count >= max_grains)
        return;

    // density / rate equals the clamped size, so a grain lasts size seconds.
    double duration = density / rate;
    float detuning = _draw() * detune;
    if (! (_draw() > 0.5f))
        detuning = -detuning;

    // Only every second grain may jump an octave.
    alternate = ! alternate;
    float semitones = pitch;
    if (octave_chance > 0.0f)
    {
        // Pitches above an octave are folded down an octave before the chance of jumping up.
        if (semitones > 12.0f)
            semitones -= 12.0f;
        if (alternate && octave_chance > _draw())
            semitones += 12.0f;
    }
    else if (octave_chance < 0.0f)
    {
        if (pitch < -12.0f)
            semitones += 12.0f;
        if (alternate && _draw() < -octave_chance)
            semitones -= 12.0f;
    }
    const double ratio = std::pow (2.0, (semitones + detuning) / 12.0);
    // The write index also moves 1 per sample, so growing the offset by 1 + ratio moves the read
    // position backwards at the ratio; pitch 0 gives step 2.
    const double step = 1.0 + ratio;

    // A grain must not read past the oldest recorded sample.
    const double length = (double) mask + 1.0;
    // The grain's reach, plus a 10-sample margin, is kept inside the ring by shortening the grain:
    // a 262144-sample ring with step 2 allows 131062 samples.
    if ((sample_rate * duration + 10.0) * step > length)
        duration = (length / step - 10.0) / sample_rate;
    if (duration > 20.0 / sample_rate)
        duration -= 10.0 / sample_rate;

    Grain grain;
    // Phase spans -1 to 1 over the duration: 0.5 s at 48000 Hz gives increment 1/12000 and frames
    // 24000.
    grain.increment = (float) (1.0 / (0.5 * duration * sample_rate + 0.000001));
    const double frames = 2.0 * std::ceil (1.0 / (double) grain.increment);

    // The start is the random spread plus the fixed offset, in whole samples, plus 10; if the
    // grain's last read would pass the ring, the start is pulled back by the excess.
    double start = (double) (std::int64_t) (((double) _draw() * spread + offset_seconds) * sample_rate) + 10.0;
    start = juce::jlimit (0.0, length, start);
    const double end = frames * step + start;
    if (end >= length)
        start -= end - length + 1.0;

    float position = _draw() * stereo;
    if (_draw() > 0.5f)
        position = -position;
    // position lies in -stereo .. stereo; 0.4 gives left gain 0.6 and right gain 1.
    grain.gain_left = std::min (1.0f - position, 1.0f);
    grain.gain_right = std::min (1.0f + position, 1.0f);
    grain.phase = -1.0f;
    grain.step = (float) step;
    grain.offset = (float) start;
    grains[(size_t) grain_count++] = grain;
}

void GrainFxImpl::process (const float* in_left, const float* in_right, float* out_left, float* out_right, int n) noexcept
{
    if (clear_requested.exchange (false))
        _clear_rings();
    if (mask < 0)
    {
        std::fill_n (out_left, n, 0.0f);
        std::fill_n (out_right, n, 0.0f);
        return;
    }

    const auto interval = (std::int32_t) (sample_rate / rate);
    // A shorter interval takes effect at once instead of after the longer countdown left from
    // before.
    if (countdown > interval)
        countdown = interval;
    // The gain target follows the grain count at the start of the sub-block.
    gain.setTargetValue (gain_for (grain_count));

    const auto length = (float) (mask + 1);
    float* left_ring = ring_left.data();
    float* right_ring = ring_right.data();
    bool any_finished = false;

    for (int i = 0; i < n; ++i)
    {
        // Input at index i is stored in the ring before output i is written, which lets in and out
        // be the same arrays.
        left_ring[write_index] = in_left[i];
        right_ring[write_index] = in_right[i];
        write_index = (write_index + 1) & mask;
        float left = 0.0f, right = 0.0f;

        if (--countdown <= 0)
            spawn_grain();

        for (int g = 0; g < grain_count; ++g)
        {
            auto& grain = grains[(size_t) g];
            if (grain.phase >= 1.0f)
            {
                any_finished = true;
                continue;
            }
            grain.phase += grain.increment;
            const float w = window (grain.phase);
            grain.offset += grain.step;
            float p = (float) write_index - grain.offset;
            // p is the distance behind the write index, wrapped into the ring; the masks wrap k +
            // 1 past the end.
            while (p < 0.0f)
                p += length;
            const auto k = (std::int32_t) p;
            const float f = p - (float) k;
            const float l0 = left_ring[k & mask], r0 = right_ring[k & mask];
            const float s_left = l0 + (left_ring[(k + 1) & mask] - l0) * f;
            const float s_right = r0 + (right_ring[(k + 1) & mask] - r0) * f;
            left += s_left * w * grain.gain_left;
            right += s_right * w * grain.gain_right;
        }

        const float g = gain.getNextValue();
        out_left[i] = left * g;
        out_right[i] = right * g;
    }

    if (any_finished)
        remove_finished();
}

void GrainFx::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    impl->process (in.left.data, in.right.data, out.left.data, out.right.data, n);
}

void GrainFx::prepare (double new_rate)
{
    if (new_rate > 0.0)
        impl->prepare (new_rate);
}

void GrainFx::reset() noexcept
{
    // The count and the gain drop at once; the recording is cleared only at the next process.
    impl->gain.setCurrentAndTargetValue (0.0f);
    impl->grain_count = 0;
    impl->reset();
}

void GrainFx::set_params (float density, float size, float spread, float pitch, float octave_chance, float detune,
                          float stereo, float offset_seconds) noexcept
{
    auto& g = *impl;
    g.density = juce::jlimit (0.001f, 20.0f, density);
    g.pitch = juce::jlimit (-24.0f, 24.0f, pitch);
    // rate is grains started per second: density 0.8 and size 1 give 0.8.
    g.rate = g.density / juce::jlimit (0.01f, 20.0f, size);
    g.spread = juce::jlimit (0.0f, 3.0f, spread);
    g.stereo = juce::jlimit (0.0f, 1.0f, stereo);
    g.detune = juce::jlimit (0.0f, 1.0f, detune);
    // offset_seconds and octave_chance are passed on without clamping.
    g.offset_seconds = offset_seconds;
    g.octave_chance = octave_chance;
}
}
