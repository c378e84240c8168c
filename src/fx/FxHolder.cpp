/*
 * Wraps an effect engine for one sub-block at a time. A requested reset is served first and the
 * bound parameters are copied in. The engine then runs unless the block is fully faded out or both
 * input and wet output have been silent for the tail. The wet result may be flushed of tiny
 * values, and the engine is reset once when it stops running. The output is the dry/wet blend
 * under the on fade, the mix ramp and the gain ramp.
 */
#include "fx/FxHolder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa
{
namespace
{
    // -0.0 is silent; NaN is not.
    bool _has_signal (const StereoBuffer& buffer, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (buffer.left.data[i] != 0.0f || buffer.right.data[i] != 0.0f)
                return true;
        return false;
    }

    // Counts up without wrapping into negative numbers after hours of silence.
    void _count_silence (std::int32_t& counter, int n) noexcept
    {
        counter = counter > std::numeric_limits<std::int32_t>::max() - n ? std::numeric_limits<std::int32_t>::max()
                                                                          : counter + n;
    }
}

FxHolder::FxHolder (std::shared_ptr<IFx> engine)
    : engine_ (std::move (engine)),
      connections_ (std::make_shared<ConnectionGroup>()),
      wet_ (std::make_shared<StereoBuffer> (max_block)),
      params_ (std::make_shared<HolderParams>())
{
}

void FxHolder::process (const StereoBuffer& in, StereoBuffer& wet, StereoBuffer& out, int n) noexcept
{
    auto& p = *params_;

    if (reset_requested_.exchange (false))
    {
        // Resetting also snaps the fade to its target and zeroes the input silence count, so the
        // engine cannot go idle again until the input has been silent for a whole tail.
        engine_->reset();
        engine_idle_ = true;
        p.on_ramp.setCurrentAndTargetValue (p.on >= 0.5f ? 1.0f : 0.0f);
        p.input_silent_samples = 0;
    }

    // Parameters are copied even for an empty sub-block.
    connections_->update_all();
    if (n <= 0)
        return;

    const float on_target = p.on >= 0.5f ? 1.0f : 0.0f;
    p.on_ramp.setTargetValue (on_target);

    bool ran = false;
    // Fully off only once the fade has reached 0; while it is still fading out, the engine keeps
    // running.
    const bool fully_off = on_target == 0.0f && ! p.on_ramp.isSmoothing();
    if (! fully_off)
    {
        if (p.skip_silence)
        {
            if (_has_signal (in, n))
                p.input_silent_samples = 0;
            else
                _count_silence (p.input_silent_samples, n);
        }

        // With skipping on, both counters start at 100000, above a 2-second tail at 48000 Hz
        // (96000), so the engine stays idle until input arrives.
        const bool idle = p.skip_silence && p.input_silent_samples >= p.tail_samples
                          && p.output_silent_samples >= p.tail_samples;
        if (! idle)
        {
            engine_->process (in, wet, n);
            ran = true;
            engine_idle_ = false;
        }

        if (p.flush_small)
            _flush (wet, n);

        if (p.skip_silence)
        {
            if (_has_signal (wet, n))
                p.output_silent_samples = 0;
            else
                _count_silence (p.output_silent_samples, n);
        }
    }

    // An engine that stopped running is reset once, so it starts from silence when it runs again;
    // engine_idle_ keeps this from repeating every sub-block.
    if (! ran && ! engine_idle_)
    {
        engine_->reset();
        engine_idle_ = true;
    }

    p.mix_ramp.setTargetValue (p.mix);

    // The fade is constant over the sub-block and moves n + 1 steps per sub-block.
    const float e = p.on_ramp.getNextValue();
    // With the one-second fade at 48000 Hz (48000 steps) and 33 steps per 32-sample sub-block, a
    // fade takes about 1455 sub-blocks, about 0.97 s.
    p.on_ramp.skip (n);

    // -6 dB gives 10^-0.3, about 0.501.
    p.gain_ramp.setTargetValue (p.gain_db > -100.0f ? std::pow (10.0f, p.gain_db * 0.05f) : 0.0f);

    const float* in_left = in.left.data;
    const float* in_right = in.right.data;
    const float* wet_left = wet.left.data;
    const float* wet_right = wet.right.data;
    float* out_left = out.left.data;
    float* out_right = out.right.data;
    for (int i = 0; i < n; ++i)
    {
        const float u = p.mix_ramp.getNextValue();
        const float g = p.gain_ramp.getNextValue();
        // When fully off, e is 0, so the output is the gained dry signal and the unwritten wet
        // buffer is not heard.
        const float w = e * u;
        const float l = in_left[i], r = in_right[i];
        out_left[i] = g * ((1.0f - w) * l + w * wet_left[i]);
        out_right[i] = g * ((1.0f - w) * r + w * wet_right[i]);
    }
}

void FxHolder::process_in_place (StereoBuffer& buffer, int n) noexcept
{
    if (n <= max_block)
    {
        process (buffer, *wet_, buffer, n);
        return;
    }
    // n = 70 runs as pieces of 32, 32 and 6, all sharing the one wet scratch.
    for (int start = 0; start < n; start += max_block)
    {
        auto piece = StereoBuffer::view (buffer.left.data + start, buffer.right.data + start, std::min (max_block, n - start));
        process (piece, *wet_, piece, piece.left.size);
    }
}

void FxHolder::prepare (double sample_rate)
{
    if (sample_rate == sample_rate_)
        return;

    sample_rate_ = sample_rate;
    engine_->prepare (sample_rate);

    auto& p = *params_;
    // The fade has one step per sample of a second and starts at the current on value without
    // fading.
    p.on_ramp.reset (static_cast<int> (std::floor (1.0 * sample_rate)));
    p.on_ramp.setCurrentAndTargetValue (p.on);
    // 10 ms: 480 steps at 48000 Hz.
    const int short_ramp = static_cast<int> (std::floor (static_cast<double> (0.01f) * sample_rate));
    p.gain_ramp.reset (short_ramp);
    p.mix_ramp.reset (short_ramp);
    update_tail_samples();
}

void FxHolder::set_tail (double seconds) noexcept
{
    params_->tail_seconds = seconds;
    params_->skip_silence = true;
    update_tail_samples();
}

void FxHolder::set_flush_threshold (float threshold) noexcept
{
    params_->flush_small = true;
    params_->flush_threshold = threshold;
}

void FxHolder::update_tail_samples() noexcept
{
    // Before prepare the rate is -1, so prepare recomputes this once the rate is known.
    params_->tail_samples = static_cast<std::int32_t> (params_->tail_seconds * sample_rate_);
}

void FxHolder::_flush (StereoBuffer& wet, int n) const noexcept
{
    const float threshold = params_->flush_threshold;
    for (float* channel : { wet.left.data, wet.right.data })
        for (int i = 0; i < n; ++i)
            if (std::abs (channel[i]) < threshold)
                channel[i] = 0.0f;
}
}
