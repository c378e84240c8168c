/*
 * Renders a unison stack. WaveGenerator sets each voice's frequency and gain before every render,
 * and each WaveVoice adds one waveform into its side's buffer from shared band-limited tables.
 * Each voice advances a phase that is kept within 0..1. prepare fetches the tables for the rate
 * and must come first, since render adds nothing until tables and a positive rate exist.
 * reset_phases gives both voices of a pair one start phase, which also seeds their noise.
 */
#include "blocks/dsp/WaveGenerator.h"

#include <cmath>

namespace vexa
{
void WaveVoice::prepare (double rate)
{
    sample_rate = rate;
    if (tables == nullptr || tables->sample_rate != rate)
    {
        auto fresh = BandlimitedWaveLookupTables::get_for_rate (rate);
        // The new tables are held before the old ones are released, so tables points at the old
        // set until the new one replaces it.
        std::swap (tables, fresh);
        BandlimitedWaveLookupTables::release (fresh);
    }
    for (auto* s : { &warp, &width })
    {
        s->set_sample_rate (rate);
        // After a rate change the smoothers restart at their targets, with no glide.
        s->jump_to (s->get_target());
    }
}

void WaveVoice::reset (float start_phase) noexcept
{
    phase = start_phase;
    warp.snap_next = true;
    width.snap_next = true;
    // Both voices of a pair get the same phase from reset_phases, so their noise sequences match.
    twister.seed ((std::uint32_t) (std::int64_t) (start_phase * 3.7248238e9f));
    gauss.reset();
}

void WaveVoice::_advance (float increment) noexcept
{
    phase += increment;
    // A frequency of 0 or below (a large detune at a very low pitch) runs the phase backwards.
    if (phase >= 1.0f || phase < 0.0f)
        phase -= std::floor (phase);
    // A tiny negative phase such as -1e-9 rounds to 1.0 in float after the subtraction, so it is
    // pulled back to 0.
    if (phase >= 1.0f)
        phase = 0.0f;
}

void WaveVoice::render (float* out, int n) noexcept
{
    if (tables == nullptr || ! (sample_rate > 0.0))
        return;

    const auto rate = (float) sample_rate;
    if (mode == square && ! (frequency > 0.0f))
        frequency = 1.0e-6f;
    const float f = frequency;
    const float inc = f / rate;
    const int index = tables->table_index (f);

    switch (mode)
    {
        case saw:
        {
            // A frequency whose index lies beyond the tables adds nothing for this block.
            if (index >= tables->saw_up_tables.size())
                return;
            const auto& up = *tables->saw_up_tables.getUnchecked (index);
            const float g = gain * 0.5f;
            for (int i = 0; i < n; ++i)
            {
                out[i] += up.processSampleUnchecked (phase) * g;
                _advance (inc);
            }
            break;
        }
        case square:
        {
            if (index >= tables->saw_up_tables.size() || index >= tables->saw_down_tables.size())
                return;
            const auto& up = *tables->saw_up_tables.getUnchecked (index);
            const auto& down = *tables->saw_down_tables.getUnchecked (index);
            // Shape 0 sets the width to 0.5 and shape 1 to about 0.00001.
            width.set_target (0.5f - shape * 0.49999f);
            const float g = gain * 0.5f;
            for (int i = 0; i < n; ++i)
            {
                const float w = width.next();
                // The square is an up saw read at phase + w/2 plus a down saw read at phase - w/2,
                // each wrapped into 0..1.
                float a = phase + w * 0.5f;
                if (a > 1.0f)
                    a -= 1.0f;
                float b = phase - w * 0.5f;
                if (b < 0.0f)
                    b += 1.0f;
                out[i] += (up.processSampleUnchecked (a) + down.processSampleUnchecked (b)) * g;
                _advance (inc);
            }
            break;
        }
        case sine:
        {
            // Above 0.49 of the rate the sine adds nothing.
            if (f > 0.49f * rate)
                return;
            float c = shape;
            if (f > 2000.0f)
            {
                // The warp fades between 2000 and 10000 Hz. At 6000 Hz, t = 0.5 and c is scaled by
                // 0.25; at 10000 Hz and above, c becomes 0.
                const float t = juce::jlimit (0.0f, 1.0f, (f - 10000.0f) / -8000.0f);
                c *= t * t;
            }
            // The exponent 2^(2.5c) is 1 (a plain sine) at c = 0 and about 5.66 at c = 1. pow
            // keeps phase 0 and 1 fixed, so only the inside of the cycle bends.
            warp.set_target (std::pow (2.0f, 2.5f * c));
            for (int i = 0; i < n; ++i)
            {
                const float g = warp.next();
                out[i] += tables->sine_table.processSampleUnchecked (std::pow (phase, g)) * gain;
                _advance (inc);
            }
            break;
        }
        case triangle:
        {
            if (index >= tables->tri_tables.size())
                return;
            const auto& tri = *tables->tri_tables.getUnchecked (index);
            // The negative exponent bends the triangle the other way: shape 1 gives about 0.18.
            warp.set_target (std::pow (2.0f, -2.5f * shape));
            for (int i = 0; i < n; ++i)
            {
                const float g = warp.next();
                out[i] += tri.processSampleUnchecked (std::pow (phase, g)) * gain;
                _advance (inc);
            }
            break;
        }
        case noise:
        {
            // The hold is in samples. With shape 1, rate 48000 and f 480 it is 50 samples, half a
            // cycle; with shape 0 a new value is taken every sample.
            const float hold = f > 0.0f ? shape * shape * rate / f * 0.5f : 0.0f;
            for (int i = 0; i < n; ++i)
            {
                // A value is drawn every sample, but it is used only when the counter runs out.
                const float d = gauss (twister);
                hold_counter -= 1.0f;
                if (hold_counter <= 0.0f)
                {
                    hold_counter += hold;
                    // A long stop (tiny hold) would otherwise leave the counter far below 0.
                    if (hold_counter < 0.0f)
                        hold_counter = 0.0f;
                    held_value = d * gain;
                }
                out[i] += held_value;
            }
            break;
        }
        default:
            break;
    }
}

WaveGenerator::WaveGenerator()
{
    voices.ensureStorageAllocated (voice_count);
    for (int i = 0; i < voice_count; ++i)
        voices.add (std::make_unique<WaveVoice>());
}

void WaveGenerator::set_waveform (int mode, bool force) noexcept
{
    // The same mode is skipped unless force is set; current_mode starting at -1 lets the first
    // call through.
    if (mode == current_mode && ! force)
        return;
    for (auto* v : voices)
        v->mode = mode;
    current_mode = mode;
}

void WaveGenerator::set_params (float base_hz, float shape, float detune_amount, float spread_amount, int unison_pairs,
                                bool octaves) noexcept
{
    base_frequency = base_hz;
    detune = detune_amount;
    for (auto* v : voices)
        v->shape = shape;
    spread = juce::jlimit (0.0f, 1.0f, spread_amount);
    // A negative count becomes 0 and a count above max_unison becomes max_unison.
    unison = unison_pairs < 0 ? 0 : juce::jmin (unison_pairs, max_unison);
    octave_spread = octaves;
}

void WaveGenerator::prepare (double rate)
{
    for (auto* v : voices)
        v->prepare (rate);
}

void WaveGenerator::reset_phases (bool randomize) noexcept
{
    for (int k = 0; k < voice_count / 2; ++k)
    {
        // With ten voices this gives five pairs, each with one start value.
        const float c = randomize ? random.nextFloat() : 0.0f;
        voices.getUnchecked (2 * k)->reset (c);
        voices.getUnchecked (2 * k + 1)->reset (c);
    }
}

void WaveGenerator::process (float* left, float* right, int n) noexcept
{
    // Unison 0 adds nothing. Unison 1 plays voices 0 and 1 at the base frequency with gain 0.25,
    // ignoring detune and spread.
    if (unison <= 1)
    {
        if (unison < 1)
            return;
        for (int i = 0; i < 2; ++i)
        {
            auto* v = voices.getUnchecked (i);
            v->frequency = base_frequency;
            v->gain = 0.25f;
            v->render (i == 0 ? left : right, n);
        }
        return;
    }

    const int pairs = unison;
    // With 5 pairs and detune 2, spacing is 5 and lowest is base - 10, giving base -10, -5, 0, +5
    // and +10 Hz.
    const float spacing = 10.0f * detune / (float) (pairs - 1);
    const float lowest = base_frequency - 5.0f * detune;
    for (int i = 0; i < 2 * pairs; ++i)
    {
        const int k = i / 2;
        // Even pairs weight left by 1 + spread and odd pairs weight right. With spread 0.5, pair 0
        // is 1.5 left and 0.5 right, and pair 1 is the reverse.
        float side = ((i % 2 == 0) == (k % 2 == 0)) ? 1.0f + spread : 1.0f - spread;
        float ratio = octave_ratios[k];
        // With an odd pair count the last pair is balanced and unscaled: with 3 pairs, pair 2 gets
        // side 1 and ratio 1.
        if (pairs % 2 == 1 && k == pairs - 1)
        {
            side = 1.0f;
            ratio = 1.0f;
        }
        auto* v = voices.getUnchecked (i);
        v->frequency = (lowest + (float) k * spacing) * (octave_spread ? ratio : 1.0f);
        // Gain is divided by the pair count: with 5 pairs and spread 0, each voice gets 0.1.
        v->gain = side / (float) pairs * 0.5f;
        v->render (i % 2 == 0 ? left : right, n);
    }
}
}
