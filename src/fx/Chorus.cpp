/*
 * Builds a chorus of twenty modulated delay lines whose centre delays and LFO rates are drawn once
 * from a fixed seed. Each line reads its ring buffer with linear interpolation at a delay swung by
 * its own sine LFO. Chorus::process pushes the current controls into the lines every sub-block and
 * mixes them through per-line gain ramps, so lines fade in and out as `thick` changes. prepare
 * must run first; until then process writes silence.
 */
#include "fx/Chorus.h"

namespace vexa
{
namespace
{
    // Every chorus gets the same lines.
    constexpr juce::int64 line_seed = 271828165756LL;
}

// The ring holds only 4 samples until prepare sizes it for the rate.
ChorusDelayLine::ChorusDelayLine (std::shared_ptr<SineTable> sine_table, float centre_ms) : base_ms (centre_ms)
{
    ring.set_size (4);
    lfo.table = std::move (sine_table);
}

Chorus::Chorus()
    : sine_table (std::make_shared<SineTable> ([] (float x) { return std::sin (juce::MathConstants<float>::twoPi * x); },
                                               0.0f, 1.0f, 100))
{
    // Delay and rate draws alternate line by line.
    juce::Random random (line_seed);
    // Each line draws its delay and then its rate, giving centre delays of 0.2 to 5.2 ms and base
    // rates of 0.02 to 10.02 Hz; even lines pan fully left, odd lines fully right.
    for (int j = 0; j < num_lines; ++j)
    {
        const float base_ms = random.nextFloat() * 5.0f + 0.2f;
        lines[(size_t) j] = std::make_shared<ChorusDelayLine> (sine_table, base_ms);
        line_pans[(size_t) j] = j % 2 == 0 ? 1.0f : 0.0f;
        line_rates[(size_t) j] = random.nextFloat() * 10.0f + 0.02f;
        line_gains[(size_t) j].setCurrentAndTargetValue (0.0f);
    }
}

float ChorusLfo::next() noexcept
{
    phase += increment;
    if (phase > 1.0f)
        phase -= 1.0f;
    return table->processSampleUnchecked (phase);
}

// Before prepare only the frequency is kept; prepare derives the increment from it.
void ChorusLfo::set_frequency (float hz) noexcept
{
    frequency_hz = hz;
    if (sample_rate > 0.0)
        increment = (float) (hz * inverse_sample_rate);
}

void ChorusLfo::prepare (double rate) noexcept
{
    sample_rate = rate;
    inverse_sample_rate = 1.0 / rate;
    increment = (float) (frequency_hz * inverse_sample_rate);
}

void ChorusDelayLine::prepare (double rate)
{
    lfo.prepare (rate);
    // For example, a 5 ms centre at 48000 Hz asks for 2·5·48 + 32 = 512 samples.
    ring.set_size ((int) (2.0 * base_ms * rate * 0.001 + 32.0));
    samples_per_ms = (float) (rate / 1000.0);
}

float ChorusDelayLine::process_sample (float x) noexcept
{
    const float s = lfo.next();
    // With a sine in -1..1, a 2 ms centre, depth 0.5 and 48 kHz, the delay swings from 48 to 144
    // samples.
    const float d = std::abs ((s * depth * base_ms + base_ms) * samples_per_ms);
    if (d != delay_samples)
    {
        delay_samples = d;
        delay_int = (std::int32_t) d;
        delay_frac = d - (float) delay_int;
    }
    float* data = ring.data.getRawDataPointer();
    // The two samples just behind the delay are blended by the fractional part; the mask wraps the
    // indices into the ring.
    const float a = data[(ring.write - delay_int - 1) & ring.mask];
    const float b = data[(ring.write - delay_int - 2) & ring.mask];
    const float y = a + (b - a) * delay_frac;
    data[ring.write] = x - y * feedback;
    ring.write = (ring.write + 1) & ring.mask;
    return y;
}

void ChorusDelayLine::clear() noexcept
{
    ring.clear();
}

int Chorus::active_line_count() const noexcept
{
    // Clearing the low bit keeps the count even: thick 0.33 gives 6.6, then 6; thick 0.5 gives 10.
    const int a = ((int) (num_lines * thick)) & ~1;
    return a < 2 ? 2 : std::min (a, num_lines);
}

void Chorus::prepare (double new_rate)
{
    sample_rate = new_rate;
    // Ramps last about 10 ms; at 48000 Hz that is 479 steps, because 0.01f lies just below 0.01.
    const auto ramp_steps = (int) std::floor (new_rate * (double) 0.01f);
    for (size_t j = 0; j < (size_t) num_lines; ++j)
    {
        lines[j]->prepare (new_rate);
        line_gains[j].reset (ramp_steps);
    }
    depth_ramp.reset (ramp_steps);
}

void Chorus::reset() noexcept
{
    // Ramps jump to their targets, so no fade follows a reset.
    depth_ramp.setCurrentAndTargetValue (depth_ramp.getTargetValue());
    for (size_t j = 0; j < (size_t) num_lines; ++j)
    {
        lines[j]->clear();
        line_gains[j].setCurrentAndTargetValue (line_gains[j].getTargetValue());
    }
}

void Chorus::process (const StereoBuffer& in, StereoBuffer& out, int n) noexcept
{
    if (sample_rate <= 0.0)
    {
        write_silence (out, n);
        return;
    }
    if (n <= 0)
        return;
    const int m = active_line_count();
    depth_ramp.setTargetValue (depth);
    for (int j = 0; j < m; ++j)
    {
        auto& line = *lines[(size_t) j];
        // Scaling by 0.999 keeps the loop gain under one even at full feedback.
        line.feedback = feedback * 0.999f;
        line.lfo.set_frequency (line_rates[(size_t) j] * rate);
        // One smoother step per active line: the lines of a sub-block get successive depths.
        line.depth = depth_ramp.getNextValue();
        line_gains[(size_t) j].setTargetValue (1.0f);
    }
    // Lines beyond the active count fade to zero gain rather than stopping at once.
    for (int j = m; j < num_lines; ++j)
        line_gains[(size_t) j].setTargetValue (0.0f);

    // Keeps the loudness about even as lines are added.
    const float g = 1.0f / (1.0f + 2.0f * std::pow ((float) (m - 2) / 20.0f, 0.7f));

    // The mix gain g is 1 for two lines and about 0.35 for all twenty.
    for (int i = 0; i < n; ++i)
    {
        float left = 0.0f, right = 0.0f;
        for (size_t k = 0; k < (size_t) num_lines; ++k)
        {
            const float a = line_gains[k].getNextValue();
            // A line at zero gain is skipped entirely, so its LFO and ring stand still while
            // silent.
            if (a == 0.0f)
                continue;
            const float x = k % 2 == 0 ? in.right.data[i] : in.left.data[i];
            const float y = lines[k]->process_sample (x) * a;
            left += y * line_pans[k];
            right += y * (1.0f - line_pans[k]);
        }
        out.left.data[i] = g * left;
        out.right.data[i] = g * right;
    }
}
}
