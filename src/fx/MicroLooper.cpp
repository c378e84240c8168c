/*
 * Runs a bank of gated loop slots per channel. Each slot writes its input plus its own delayed
 * feedback into a ring and replays a second tap through an envelope that cycles through fade-in,
 * play, fade-out and silence. The constructor draws each slot's length, gap and tail shares from
 * fixed seeds. set_params turns these into milliseconds and a level. process feeds the same dry
 * block to every slot, sums the slots, high-passes the sum and blends it with the dry signal.
 */
#include "fx/MicroLooper.h"

#include <cmath>

namespace vexa
{
namespace
{
    // Every looper gets the same slot timings.
    constexpr juce::int64 length_seed = 4831294;
    constexpr juce::int64 gap_seed = 437467289;

    // A negative count gives an empty vector.
    std::vector<float> _draws (juce::int64 seed, int count)
    {
        juce::Random random (seed);
        std::vector<float> values ((size_t) juce::jmax (0, count));
        for (auto& v : values)
            v = random.nextFloat();
        return values;
    }

    std::int32_t _samples (float ms, double rate) noexcept
    {
        // Truncates toward zero: 120 ms at 48 kHz gives 5760 samples.
        return (std::int32_t) (ms * rate * 0.001);
    }

    constexpr auto relaxed = std::memory_order_relaxed;
}

// ---- envelope ----

float LoopEnvelope::next() noexcept
{
    // A fresh envelope has countdown -1 in state 0, so it opens its first window on its very first
    // sample.
    --countdown;
    started = false;
    if (countdown <= 0)
    {
        switch (state)
        {
            case 0:
            {
                // The fade-in and the later fade-out both use the fade_ms ramp set here. reset
                // snaps the value, so it is then put at 0 before aiming at 1.
                ramp_seconds = fade_ms / 1000.0f;
                gain.reset ((int) std::floor (ramp_seconds * sample_rate));
                gain.setCurrentAndTargetValue (0.0f);
                gain.setTargetValue (1.0f);
                window_count.store (0, relaxed);
                started = true;
                state = 1;
                countdown = _samples (length_ms, sample_rate);
                // The window spans the play time plus one fade: 120 ms and 50 ms at 48 kHz give
                // 5760 + 2400 = 8160 samples.
                window_samples.store (countdown + _samples (fade_ms, sample_rate), relaxed);
                break;
            }
            // When play time ends the gain ramps down and the tail runs; the next expiry starts
            // the gap.
            case 1:
                gain.setTargetValue (0.0f);
                state = 2;
                countdown = _samples (tail_ms, sample_rate);
                break;
            default:
                state = 0;
                countdown = _samples (gap_ms, sample_rate);
                break;
        }
    }

    const auto window = window_samples.load (relaxed);
    if (window > 0)
    {
        // Counts the samples played in the window. At the end the size drops to 0, the "over" mark
        // that get_play_positions reads.
        const auto count = window_count.load (relaxed) + 1;
        window_count.store (count, relaxed);
        if (count == window)
            window_samples.store (0, relaxed);
    }
    return gain.getNextValue();
}

void LoopEnvelope::prepare (double rate) noexcept
{
    sample_rate = rate;
    gain_sample_rate = rate;
    gain.reset ((int) std::floor (ramp_seconds * rate));
}

void LoopEnvelope::reset() noexcept
{
    state = 0;
    countdown = _samples (gap_ms, sample_rate);
    // A window cut short by the reset closes at once: the slot is silent while it waits.
    gain.setCurrentAndTargetValue (0.0f);
    // Only an open window is closed, so -1 still marks a slot that never started.
    if (window_samples.load (relaxed) > 0)
        window_samples.store (0, relaxed);
}

// ---- slot ----

void LoopTap::set_samples (float delay) noexcept
{
    samples = std::abs (delay);
    whole = (std::int32_t) samples;
    frac = samples - (float) whole;
}

void LoopSlot::prepare (double rate)
{
    sample_rate = rate;
    envelope.prepare (rate);
    // The longest loop plus 10 ms and 32 samples: 1000 ms at 48 kHz gives 48480 + 32 = 48512.
    ring.set_size ((int) ((max_length_ms + 10.0f) * rate * 0.001 + 32.0));
    ring.clear();
    update_taps();
}

void LoopSlot::reset() noexcept
{
    envelope.reset();
    ring.clear();
}

void LoopSlot::update_taps() noexcept
{
    // Skipped while the rate is unknown; prepare calls it again.
    if (sample_rate <= 0.0)
        return;
    play_tap.set_samples ((float) (play_tap_ms * sample_rate * 0.001));
    loop_tap.set_samples ((float) (loop_tap_ms * sample_rate * 0.001));
}

void LoopSlot::process (float* samples, int n) noexcept
{
    float* data = ring.data.getRawDataPointer();
    const int mask = ring.mask;
    // The newest sample is at write - 1. A tap of whole + frac blends that position minus whole
    // with the next older sample.
    const auto read = [&] (const LoopTap& tap) noexcept
    {
        const float a = data[(ring.write - tap.whole - 1) & mask];
        const float b = data[(ring.write - tap.whole - 2) & mask];
        return a + (b - a) * tap.frac;
    };

    // The direction is latched per window, so changing reverse takes effect only when the next
    // window starts.
    bool backwards = reversed_now.load (relaxed);
    for (int i = 0; i < n; ++i)
    {
        const float g = envelope.next();
        if (envelope.started)
        {
            // A reversed window starts just behind the recording point.
            if (reverse)
                play_tap.set_samples (play_tap_ms);
            backwards = reverse;
            reversed_now.store (backwards, relaxed);
        }
        const float p = read (play_tap);
        const float q = read (loop_tap);
        // Feedback: content comes round every loop_tap_ms, scaled by decay on each pass.
        data[ring.write] = q * decay + samples[i];
        ring.write = (ring.write + 1) & mask;
        samples[i] = p * g;
        // Two more samples of delay per sample: the read point walks backwards.
        if (backwards && g > 0.0f)
            play_tap.set_samples (play_tap.samples + 2.0f);
    }
}

// ---- looper ----

std::vector<float> MicroLooper::length_draws (int count)
{
    return _draws (length_seed, count);
}

MicroLooper::MicroLooper (int slots, float spread_ms, float base_ms)
    : slot_count (juce::jmax (0, slots)), length_share_ (length_draws (slot_count))
{
    // Two draws per slot, interleaved: even entries become gap shares and odd ones tail shares.
    const auto gap_draws = _draws (gap_seed, 2 * slot_count);
    // Twice the larger of base_ms × 1.95 and 500 ms: base 400 gives 1560 ms, which is added to the
    // slot's share of spread_ms to size its ring.
    const float headroom_ms = 2.0f * juce::jmax (base_ms * 1.5f * 1.3f, 500.0f);
    for (int j = 0; j < slot_count; ++j)
    {
        gap_share_.push_back (gap_draws[(size_t) (2 * j)]);
        tail_share_.push_back (gap_draws[(size_t) (2 * j + 1)]);
        const float longest_ms = length_share_[(size_t) j] * spread_ms + headroom_ms;
        slots_left.emplace_back (longest_ms);
        slots_right.emplace_back (longest_ms);
    }
}

void MicroLooper::set_params (float decay, float length, float gap, float wet_amount, bool reverse) noexcept
{
    for (auto* slots : { &slots_left, &slots_right })
        for (auto& slot : *slots)
        {
            slot.set_decay (decay);
            slot.reverse = reverse;
        }

    if (length != last_length_ms)
        for (auto* slots : { &slots_left, &slots_right })
            for (size_t j = 0; j < slots->size(); ++j)
            {
                auto& envelope = (*slots)[j].envelope;
                // Length scales from 0.5 to 1.5 times by share. The fade is 30% of it, kept within
                // 50..500 ms: length 1000 with share 0.2 gives 700 ms and a 210 ms fade.
                envelope.length_ms = (length_share_[j] + 0.5f) * length;
                envelope.fade_ms = juce::jlimit (50.0f, 500.0f, 0.3f * envelope.length_ms);
            }
    if (gap != last_gap_ms)
        for (auto* slots : { &slots_left, &slots_right })
            for (size_t j = 0; j < slots->size(); ++j)
            {
                auto& envelope = (*slots)[j].envelope;
                // Gaps span 0.14..0.84 of gap and tails 0.15..0.45 of it, depending on the slot's
                // shares.
                envelope.gap_ms = (gap_share_[j] + 0.2f) * gap * 0.7f;
                envelope.tail_ms = (tail_share_[j] + 0.5f) * gap * 0.3f;
            }
    last_length_ms = length;
    last_gap_ms = gap;

    // The more slots sound at once, the lower the sum.
    float target = 1.0f / ((length / (gap * 1.3f + length)) * (float) slot_count);
    // Zero length or zero slots makes the quotient infinite or NaN, which falls back to 1.
    target = std::isfinite (target) ? juce::jlimit (0.25f, 1.0f, target) : 1.0f;
    const auto set = [] (Ramp& ramp, bool& first, float value) noexcept
    {
        if (first)
            ramp.setCurrentAndTargetValue (value);
        else
            ramp.setTargetValue (value);
        first = false;
    };
    set (wet, wet_first, wet_amount);
    set (level, level_first, target);
}

void MicroLooper::process (StereoBuffer& buffer, int n) noexcept
{
    // The buffer serves as scratch for every slot, so the dry input is kept aside.
    dry_left.copy_from_raw (buffer.left.data, n);
    dry_right.copy_from_raw (buffer.right.data, n);
    if (slot_count == 0)
    {
        std::fill_n (sum_left.data, n, 0.0f);
        std::fill_n (sum_right.data, n, 0.0f);
    }
    // Every slot starts from the same dry block; the first result sets the sum and later ones add
    // to it.
    for (size_t j = 0; j < (size_t) slot_count; ++j)
    {
        buffer.left.copy_from (dry_left, n);
        buffer.right.copy_from (dry_right, n);
        slots_left[j].process (buffer.left.data, n);
        slots_right[j].process (buffer.right.data, n);
        if (j == 0)
        {
            sum_left.copy_from (buffer.left, n);
            sum_right.copy_from (buffer.right, n);
        }
        else
        {
            add_buffer (sum_left, buffer.left, n);
            add_buffer (sum_right, buffer.right, n);
        }
    }
    hp_left.process (sum_left.data, n);
    hp_right.process (sum_right.data, n);

    for (int i = 0; i < n; ++i)
    {
        const float b = wet.getNextValue();
        const float d = level.getNextValue();
        // Dry fades as wet rises; only the wet sum is scaled by the level.
        buffer.left.data[i] = (1.0f - b) * dry_left.data[i] + d * b * sum_left.data[i];
        buffer.right.data[i] = (1.0f - b) * dry_right.data[i] + d * b * sum_right.data[i];
    }
}

void MicroLooper::prepare (double new_rate)
{
    sample_rate = new_rate;
    for (auto* slots : { &slots_left, &slots_right })
        for (auto& slot : *slots)
            slot.prepare (new_rate);
    wet.reset ((int) std::floor (wet_ramp_seconds * new_rate));
    level.reset ((int) std::floor (level_ramp_seconds * new_rate));
    hp_left.prepare (new_rate);
    hp_right.prepare (new_rate);
}

void MicroLooper::reset() noexcept
{
    for (auto* slots : { &slots_left, &slots_right })
        for (auto& slot : *slots)
            slot.reset();
    hp_left.reset();
    hp_right.reset();
    // The next set_params snaps both ramps instead of gliding.
    wet_first = true;
    level_first = true;
}

std::vector<std::int32_t> MicroLooper::get_play_positions (int width) const
{
    std::vector<std::int32_t> positions;
    positions.reserve (slots_left.size());
    for (const auto& slot : slots_left)
    {
        const auto window = slot.envelope.window_samples.load (relaxed);
        if (window == -1 || window == 0)
        {
            positions.push_back (-1);
            continue;
        }
        // The fraction of the window played: count 2040 of 8160 at width 200 gives 50, or 150 when
        // reversed.
        float x = (float) slot.envelope.window_count.load (relaxed) / (float) window;
        if (slot.reversed_now.load (relaxed))
            x = 1.0f - x;
        positions.push_back ((std::int32_t) ((float) width * x));
    }
    return positions;
}
}
