/*
 * Runs one side of the clouds reverb. Each block passes through the multitap early taps and the
 * allpass diffuser. The result feeds line_count DelayLines in parallel, whose taps are summed and
 * scaled by 1 / sqrt(line_count). set_parameter stores each scaled value in scaled_parameters and
 * pushes it into the parts it drives. update_lines and update_late_seeds derive per-line settings
 * from those stored values and the seeded line_random. set_sample_rate replays the rate-dependent
 * values from the same store.
 */
#include "fx/clouds/ReverbChannel.h"

#include "fx/clouds/AudioLib/ShaRandom.h"

#include <algorithm>
#include <cmath>

namespace vexa::CloudsFX
{
ReverbChannel::ReverbChannel (int rate, int index)
    : sample_rate (rate), multitap (rate), diffuser (rate), channel_index (index)
{
    for (int k = 0; k < num_lines; ++k)
        lines.push_back (std::make_unique<DelayLine> (rate));
    // line_random holds three values per line, laid out as num_lines delay factors, then depth
    // factors, then rate factors. update_lines reads them in that order. At construction the cross
    // amount is 0.
    line_random = ShaRandom::generate_crossed ((std::uint64_t) (std::int64_t) line_seed, 3 * num_lines, 0.0);
    // process writes n entries into temp, out and each part's output buffer. n must therefore stay
    // within block_size and within the smallest of those buffers.
    temp.assign ((size_t) block_size, 0.0);
    out.assign ((size_t) block_size, 0.0);
}

void ReverbChannel::set_sample_rate (int rate)
{
    sample_rate = rate;
    // Built at 44100 Hz: at higher rates the early taps (up to half a second) and the lines (up to
    // 1.5 s with their sweep) would wrap round their rings and repeat too soon.
    multitap.hold_one_second_at (rate);
    for (auto& line : lines)
    {
        line->delay.hold_two_seconds_at (rate);
        line->sample_rate = rate;
        line->diffuser.sample_rate = rate;
        line->diffuser.set_mod_rate (line->diffuser.mod_rate);
    }
    diffuser.sample_rate = rate;
    // The stored values are in ms or Hz. Replaying them recomputes sample counts and per-sample
    // rates at the new rate. The line parameters among them also rerun update_lines.
    for (const int index : { Parameter::tap_length, Parameter::diffusion_delay, Parameter::line_delay, Parameter::late_diffusion_delay,
                             Parameter::diffusion_mod_rate, Parameter::line_mod_rate, Parameter::late_diffusion_mod_rate,
                             Parameter::line_mod_amount })
        set_parameter (index, scaled_parameters[(size_t) index]);
    update_lines();
}

void ReverbChannel::set_parameter (int index, double value)
{
    _set_parameter (index, value, true);
}

void ReverbChannel::set_parameter_no_update (int index, double value)
{
    _set_parameter (index, value, false);
}

void ReverbChannel::_set_parameter (int index, double value, bool with_line_updates)
{
    // An index outside 0..count - 1 is dropped before anything is stored.
    if (index < 0 || index >= Parameter::count)
        return;
    scaled_parameters[(size_t) index] = value;
    // Converts a value in ms at the current rate. For example, 25 ms at 48000 Hz gives 1200
    // samples.
    const auto samples = [this, value] { return (std::int32_t) (sample_rate * (value / 1000.0)); };
    switch (index)
    {
        case Parameter::tap_count:
            // multitap.update clamps the count to 1..50 and rebuilds the tap pattern.
            multitap.count = (std::int32_t) value;
            multitap.update();
            break;
        case Parameter::tap_length:
            multitap.length = samples();
            multitap.update();
            break;
        case Parameter::tap_gain:
            multitap.gain = value;
            multitap.update();
            break;
        case Parameter::tap_decay:
            multitap.decay = value;
            multitap.update();
            break;
        case Parameter::diffusion_stages:
            // All eight stages already have lengths, so a new stage count takes effect at the next
            // process without an update.
            diffuser.stage_count = std::clamp ((std::int32_t) value, 1, AllpassDiffuser::max_stages);
            break;
        case Parameter::diffusion_delay:
            diffuser.delay = samples();
            diffuser.update();
            break;
        case Parameter::diffusion_feedback:
            // Feedback goes to all eight stages, including unused ones. Raising stage_count later
            // therefore needs no resend.
            for (auto& stage : diffuser.stages)
                stage->feedback = value;
            break;
        case Parameter::line_count:
            // Only the first line_count lines are processed and summed. The rest keep their state
            // until they are used again.
            line_count = std::clamp ((std::int32_t) value, 1, num_lines);
            break;
        case Parameter::line_delay:
        case Parameter::line_decay:
        case Parameter::line_mod_amount:
        case Parameter::line_mod_rate:
        case Parameter::late_diffusion_mod_amount:
        case Parameter::late_diffusion_mod_rate:
            // These values reach the lines only through update_lines, which reads them back from
            // scaled_parameters. With with_line_updates false, the lines keep their old settings
            // until update_lines is next called.
            if (with_line_updates)
                update_lines();
            break;
        case Parameter::late_diffusion_stages:
            for (auto& line : lines)
                line->diffuser.stage_count = std::clamp ((std::int32_t) value, 1, AllpassDiffuser::max_stages);
            break;
        case Parameter::late_diffusion_delay:
            for (auto& line : lines)
            {
                line->diffuser.delay = samples();
                line->diffuser.update();
            }
            break;
        case Parameter::late_diffusion_feedback:
            for (auto& line : lines)
                for (auto& stage : line->diffuser.stages)
                    stage->feedback = value;
            break;
        case Parameter::diffusion_mod_amount:
            for (auto& stage : diffuser.stages)
                stage->modulated = value > 0.0;
            diffuser.set_mod_amount (sample_rate * (value / 1000.0));
            break;
        case Parameter::diffusion_mod_rate:
            diffuser.set_mod_rate (value);
            break;
        case Parameter::tap_seed:
            multitap.seed = (std::int32_t) value;
            multitap.update_seeds();
            break;
        case Parameter::diffusion_seed:
            diffuser.seed = (std::int32_t) value;
            diffuser.update_seeds();
            break;
        case Parameter::line_seed:
            line_seed = (std::int32_t) value;
            // The line factors use channel_cross_seed, which is non-zero only on channel 1.
            line_random = ShaRandom::generate_crossed ((std::uint64_t) (std::int64_t) line_seed, 3 * num_lines, channel_cross_seed);
            if (with_line_updates)
                update_lines();
            break;
        case Parameter::late_diffusion_seed:
            late_seed = (std::int32_t) value;
            // late_seed is applied only by update_late_seeds. With with_line_updates false, the
            // line diffusers keep their old seeds.
            if (with_line_updates)
                update_late_seeds();
            break;
        case Parameter::cross_seed:
            // The early parts of both sides take the raw value; only the right side's lines do.
            channel_cross_seed = channel_index == 1 ? value : 0.0;
            multitap.cross_seed = value;
            // Reseeding the multitap and the diffuser redraws their tap pattern and stage lengths
            // at once.
            multitap.update_seeds();
            diffuser.cross_seed = value;
            diffuser.update_seeds();
            line_random = ShaRandom::generate_crossed ((std::uint64_t) (std::int64_t) line_seed, 3 * num_lines, channel_cross_seed);
            if (with_line_updates)
            {
                update_lines();
                // update_late_seeds reseeds each line's diffuser with the new channel_cross_seed.
                update_late_seeds();
            }
            break;
        case Parameter::early_level:
            early_level = value;
            break;
        case Parameter::late_level:
            late_level = value;
            break;
        case Parameter::late_diffusion_first:
            for (auto& line : lines)
                line->late_first = value >= 0.5;
            break;
        default:
            break;
    }
}

void ReverbChannel::update_lines() noexcept
{
    // The stored values are in ms, seconds and Hz, as set_parameter received them.
    const double delay_ms = scaled_parameters[Parameter::line_delay];
    const double decay_s = scaled_parameters[Parameter::line_decay];
    const double mod_ms = scaled_parameters[Parameter::line_mod_amount];
    const double mod_hz = scaled_parameters[Parameter::line_mod_rate];
    const double late_mod_ms = scaled_parameters[Parameter::late_diffusion_mod_amount];
    const double late_mod_hz = scaled_parameters[Parameter::late_diffusion_mod_rate];
    const double sr = sample_rate;
    const auto base = (std::int32_t) ((delay_ms / 1000.0) * sr);
    // decay_s x 1000 / 1000 leaves seconds, so decay_samples is seconds x rate.
    const double decay_samples = (decay_s * 1000.0 / 1000.0) * sr;
    const double amount = (mod_ms / 1000.0) * sr;
    const double late_amount = (late_mod_ms / 1000.0) * sr;
    for (int k = 0; k < num_lines; ++k)
    {
        const double r0 = line_random[(size_t) k];
        const double r1 = line_random[(size_t) (num_lines + k)];
        const double r2 = line_random[(size_t) (2 * num_lines + k)];
        auto& line = *lines[(size_t) k];
        // The depth and rate factors lie between 0.7 and 1.0 per line, so the lines sweep at
        // different depths and speeds.
        const double depth = (0.3 * r1 + 0.7) * amount;
        const double rate = (0.3 * r2 + 0.7) * mod_hz / sr;
        // (r0 + 0.5) x base spreads the line lengths over 0.5..1.5 times base. The floor of depth
        // + 2 keeps the shortest swept delay, d - depth, at 2 samples or more.
        const double d = std::max (depth + 2.0, (r0 + 0.5) * base);
        line.delay.sample_delay = (std::int32_t) d;
        line.delay.mod_amount = depth;
        line.delay.mod_rate = rate;
        // A signal circulating through d samples falls by 60 dB over the decay time.
        line.feedback = std::pow (10.0, (d / decay_samples) * -60.0 / 20.0);
        for (auto& stage : line.diffuser.stages)
            stage->modulated = late_amount > 0.0;
        line.diffuser.set_mod_amount (late_amount);
        line.diffuser.set_mod_rate (late_mod_hz);
    }
}

void ReverbChannel::update_late_seeds()
{
    for (int k = 0; k < num_lines; ++k)
    {
        auto& diffuser_k = lines[(size_t) k]->diffuser;
        // Wraps around in 32 bits on purpose: the seeds of the later lines leave the int32 range.
        diffuser_k.seed = (std::int32_t) ((std::uint32_t) (k + 1) * (std::uint32_t) late_seed);
        // The first update_seeds uses the diffuser's previous cross_seed, and the second uses
        // channel_cross_seed. Only the second one's values remain. For example, late_seed 1000
        // gives the line at k = 2 seed 3000.
        diffuser_k.update_seeds();
        diffuser_k.cross_seed = channel_cross_seed;
        diffuser_k.update_seeds();
    }
}

void ReverbChannel::process (const double* input, int n) noexcept
{
    // The gate keeps tiny values, denormals among them, out of the network.
    for (int i = 0; i < n; ++i)
        temp[(size_t) i] = input[i] * input[i] < 1e-9 ? 0.0 : input[i];
    multitap.process (temp.data(), n);
    diffuser.process (multitap.output.data(), n);
    const double* early = diffuser.get_output();
    // early points into the diffuser's last stage, which stays unchanged until the next
    // diffuser.process. The copy lets temp be cleared and reused as the line sum below.
    std::copy (early, early + n, temp.begin());
    for (int k = 0; k < line_count; ++k)
        lines[(size_t) k]->process (temp.data(), n);
    // temp is cleared only over the block length, which is all the sum reads.
    std::fill (temp.begin(), temp.begin() + n, 0.0);
    for (int k = 0; k < line_count; ++k)
    {
        const double* tap = lines[(size_t) k]->get_tap();
        for (int i = 0; i < n; ++i)
            temp[(size_t) i] += tap[i];
    }
    // Four lines are scaled by 0.5, and one line is left unscaled.
    const double scale = 1.0 / std::sqrt ((double) line_count);
    for (int i = 0; i < n; ++i)
    {
        temp[(size_t) i] = temp[(size_t) i] * scale;
        // The scaled late sum and the early signal mix by late_level and early_level into out.
        out[(size_t) i] = temp[(size_t) i] * late_level + early[i] * early_level;
    }
}

void ReverbChannel::clear() noexcept
{
    std::fill (temp.begin(), temp.end(), 0.0);
    std::fill (out.begin(), out.end(), 0.0);
    // Each part zeroes its buffers. Positions, phases and seeded settings are kept, so playback
    // resumes with the same structure.
    multitap.clear();
    diffuser.clear();
    for (auto& line : lines)
        line->clear();
}
}
