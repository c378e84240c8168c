/*
 * Feed-forward look-ahead compressor and limiter. Each piece of audio feeds a linked peak detector
 * into GainComputer, which turns it into a smoothed gain reduction in dB. Delay holds the audio
 * back while LookAhead delays the reduction by the same time and ramps into each dip. The
 * reduction plus makeup then becomes a linear gain on every channel. Work is split into pieces no
 * longer than the side-chain buffer that prepare sizes; until then process does nothing.
 */
#include "fx/SimpleCompressor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vexa
{
namespace
{
    // One-pole smoothing coefficient for a time constant of `seconds`; 0 means immediate.
    float _coefficient (float seconds, double sample_rate) noexcept
    {
        const float x = seconds * static_cast<float> (sample_rate);
        // Example: 10 ms at 48 kHz gives x = 480 and a coefficient of about 0.00208 per sample.
        return x == 0.0f ? 1.0f : 1.0f - std::exp (-1.0f / x);
    }

    // A ring position that has moved less than one ring length past either end.
    int _wrap (int position, int size) noexcept
    {
        if (position < 0)
            return position + size;
        return position >= size ? position - size : position;
    }
}

//==================================================================================================
void SimpleCompressor::GainComputer::prepare (double rate) noexcept
{
    sample_rate = rate;
    attack_coeff = _coefficient (attack_seconds, sample_rate);
    release_coeff = _coefficient (release_seconds, sample_rate);
}

void SimpleCompressor::GainComputer::set_attack (float seconds) noexcept
{
    attack_seconds = seconds;
    attack_coeff = _coefficient (seconds, sample_rate);
}

void SimpleCompressor::GainComputer::set_release (float seconds) noexcept
{
    release_seconds = seconds;
    release_coeff = _coefficient (seconds, sample_rate);
}

float SimpleCompressor::GainComputer::_static_reduction (float level_db) const noexcept
{
    // Soft knee: no reduction below the knee, a quadratic inside it, slope times overshoot above
    // it; the pieces meet when knee_db is twice half_knee_db. With threshold 0, half-knee 6, knee
    // 12 and slope -0.999, a 3 dB level gives -3.37 dB.
    const float overshoot = level_db - threshold_db;
    if (overshoot <= -half_knee_db)
        return 0.0f;
    if (overshoot <= half_knee_db)
    {
        const float into_knee = overshoot + half_knee_db;
        return slope * 0.5f * into_knee * into_knee / knee_db;
    }
    return slope * overshoot;
}

void SimpleCompressor::GainComputer::process (const float* detector, float* reduction_db, int n) noexcept
{
    float state = state_db.load (std::memory_order_relaxed);
    float deepest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // A NaN detector sample reads as silence and an infinite one as the largest float, so the
        // smoothing state stays finite and the limiter recovers once the input is usable again.
        float d = detector[i];
        if (! (d <= FLT_MAX))
            d = d > FLT_MAX ? FLT_MAX : 0.0f;

        // A zero detector gives log10 (0) = -inf, which falls below the knee and asks for no
        // reduction.
        const float diff = _static_reduction (20.0f * std::log10 (d)) - state;
        // diff < 0 means the reduction is deepening, so the attack coefficient applies; recovery
        // toward 0 uses release.
        state += diff * (diff < 0.0f ? attack_coeff : release_coeff);
        reduction_db[i] = state;
        deepest = std::min (deepest, state);
    }
    state_db.store (state, std::memory_order_relaxed);
    // The piece's deepest reduction is stored atomically, so another thread can read it.
    max_gain_reduction_db.store (deepest, std::memory_order_relaxed);
}

//==================================================================================================
void SimpleCompressor::LookAhead::prepare (double rate, int size)
{
    sample_rate = rate;
    block_size = size;
    delay_samples = static_cast<int> (static_cast<double> (delay_seconds) * sample_rate);
    // The ring holds one block plus the delay, so pushing n values never overwrites one still to
    // be read; 5 ms at 48 kHz with 32-sample blocks gives 240 + 32 = 272.
    buffer.assign (static_cast<std::size_t> (std::max (0, block_size + delay_samples)), 0.0f);
    write_position = 0;
    last_pushed = 0;
}

void SimpleCompressor::LookAhead::set_delay (float seconds)
{
    delay_seconds = std::max (0.0f, seconds);
    if (sample_rate > 0.0)
        prepare (sample_rate, block_size);
}

void SimpleCompressor::LookAhead::_push (const float* src, int n) noexcept
{
    const int size = static_cast<int> (buffer.size());
    for (int i = 0; i < n; ++i)
    {
        buffer[static_cast<std::size_t> (write_position)] = src[i];
        write_position = _wrap (write_position + 1, size);
    }
    last_pushed = n;
}

void SimpleCompressor::LookAhead::_fade() noexcept
{
    // Without look-ahead there is no time to ramp into a reduction.
    if (delay_samples <= 0)
        return;

    const int size = static_cast<int> (buffer.size());
    // Walks backward from the newest reduction. Each dip deeper than the running ramp starts a new
    // linear ramp that reaches 0 after delay_samples; shallower samples are pulled down onto it.
    // With delay_samples 4, a -8 dB sample after zeros gives step 2 and turns the three samples
    // before it into -6, -4 and -2.
    int index = _wrap (write_position - 1, size);
    float value = 0.0f;
    float step = 0.0f;

    for (int i = 0; i < last_pushed; ++i)
    {
        float& stored = buffer[static_cast<std::size_t> (index)];
        if (stored > value)
        {
            stored = value;
            value += step;
        }
        else
        {
            step = -stored / static_cast<float> (delay_samples);
            value = stored + step;
        }
        index = _wrap (index - 1, size);
    }

    // Carries the ramp into the older, still unread samples of earlier blocks, stopping at the
    // first one already as deep as the ramp.
    for (int i = 0; i < delay_samples; ++i)
    {
        float& stored = buffer[static_cast<std::size_t> (index)];
        if (! (stored > value))
            break;
        stored = value;
        value += step;
        index = _wrap (index - 1, size);
    }
}

void SimpleCompressor::LookAhead::_read (float* dst, int n) noexcept
{
    const int size = static_cast<int> (buffer.size());
    // Starts delay_samples before this block's first push, so the reduction lags by exactly the
    // delay.
    int index = _wrap (_wrap (write_position - last_pushed, size) - delay_samples, size);
    for (int i = 0; i < n; ++i)
    {
        dst[i] = buffer[static_cast<std::size_t> (index)];
        index = _wrap (index + 1, size);
    }
}

void SimpleCompressor::LookAhead::process (float* reduction_db, int n) noexcept
{
    _push (reduction_db, n);
    _fade();
    _read (reduction_db, n);
}

//==================================================================================================
void SimpleCompressor::Delay::prepare (const juce::dsp::ProcessSpec& new_spec)
{
    spec = new_spec;
    delay_samples = std::max (0, static_cast<int> (static_cast<double> (delay_seconds) * spec.sampleRate));
    const int channels = static_cast<int> (spec.numChannels);
    const int samples = delay_samples + static_cast<int> (spec.maximumBlockSize);
    // Reallocates only when the channel count or length changes; the contents are cleared either
    // way.
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
    buffer.clear();
    write_position = 0;
}

void SimpleCompressor::Delay::set_delay (float seconds)
{
    if (seconds <= 0.0f)
    {
        delay_seconds = 0.0f;
        bypassed = true;
    }
    else
    {
        delay_seconds = seconds;
        bypassed = false;
    }
    prepare (spec);
}

void SimpleCompressor::Delay::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const int size = buffer.getNumSamples();
    const auto& block = context.getOutputBlock();
    const int n = static_cast<int> (block.getNumSamples());
    // A block longer than the ring passes through undelayed.
    if (bypassed || size == 0 || n > size)
        return;

    const auto channels = std::min (static_cast<std::size_t> (buffer.getNumChannels()), block.getNumChannels());
    for (std::size_t c = 0; c < channels; ++c)
    {
        float* ring = buffer.getWritePointer (static_cast<int> (c));
        float* io = block.getChannelPointer (c);

        int w = write_position;
        for (int i = 0; i < n; ++i)
        {
            ring[w] = io[i];
            w = _wrap (w + 1, size);
        }
        // All n inputs are written before the reads, which begin delay_samples back. With a delay
        // shorter than the block, the later reads take this block's own inputs, still exactly
        // delay_samples late.
        int r = _wrap (write_position - delay_samples, size);
        for (int i = 0; i < n; ++i)
        {
            io[i] = ring[r];
            r = _wrap (r + 1, size);
        }
    }
    write_position = _wrap (write_position + n, size);
}

void SimpleCompressor::Delay::reset() noexcept
{
    buffer.clear();
}

//==================================================================================================
SimpleCompressor::SimpleCompressor()
{
    delay.prepare (delay.spec);
}

void SimpleCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int block = static_cast<int> (spec.maximumBlockSize);
    gain_computer.prepare (spec.sampleRate);
    look_ahead.prepare (spec.sampleRate, block);
    delay.prepare ({ spec.sampleRate, spec.maximumBlockSize, 2 });
    // Row 0 holds the detector level and row 1 the gain, each one piece long.
    if (side_chain.getNumChannels() != 2 || side_chain.getNumSamples() != block)
        side_chain.setSize (2, block);
}

void SimpleCompressor::prepare_for_rate (double rate)
{
    sample_rate = rate;
    prepare ({ rate, 32, 2 });
}

void SimpleCompressor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const int piece = side_chain.getNumSamples();
    if (piece <= 0 || look_ahead.buffer.empty() || block.getNumChannels() == 0)
        return;

    // Flushes the denormals of the decaying delay line and release state; restored on return.
    juce::ScopedNoDenormals no_denormals;

    const auto n = block.getNumSamples();
    // E.g. 70 samples with 32-sample pieces run as 32, 32 and 6.
    for (std::size_t start = 0; start < n; start += static_cast<std::size_t> (piece))
        _process_piece (block.getSubBlock (start, std::min (n - start, static_cast<std::size_t> (piece))));
}

void SimpleCompressor::_process_piece (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = static_cast<int> (block.getNumSamples());
    float* level = side_chain.getWritePointer (0);
    float* gain = side_chain.getWritePointer (1);

    // Linked detection: the level is the largest absolute sample over all channels, with the gain
    // row borrowed as scratch.
    juce::FloatVectorOperations::abs (level, block.getChannelPointer (0), n);
    for (std::size_t c = 1; c < block.getNumChannels(); ++c)
    {
        juce::FloatVectorOperations::abs (gain, block.getChannelPointer (c), n);
        juce::FloatVectorOperations::max (level, level, gain, n);
    }

    gain_computer.process (level, gain, n);

    juce::dsp::AudioBlock<float> audio (block);
    // The audio is delayed before the gain is applied, so the look-ahead ramp reaches the audio
    // ahead of each peak.
    delay.process (juce::dsp::ProcessContextReplacing<float> (audio));

    look_ahead.process (gain, n);

    // 10^(g / 20) as one exponential: ln (10) / 20 = 0.115129255.
    const float makeup = gain_computer.makeup_db;
    for (int i = 0; i < n; ++i)
    {
        const float g = makeup + gain[i];
        // Example: -6 dB gives exp (-0.691) = 0.501; anything at or below -100 dB is muted.
        gain[i] = g > -100.0f ? std::exp (g * 0.115129255f) : 0.0f;
    }

    for (std::size_t c = 0; c < block.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (block.getChannelPointer (c), gain, n);
}

void SimpleCompressor::process_stereo (float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    float* channels[] = { left, right };
    juce::dsp::AudioBlock<float> block (channels, 2, static_cast<std::size_t> (n));
    process (juce::dsp::ProcessContextReplacing<float> (block));
}

void SimpleCompressor::reset() noexcept
{
    gain_computer.state_db.store (0.0f);
    delay.reset();
}

//==================================================================================================
SimpleLimiter::SimpleLimiter()
{
    set_threshold (0.0f);
    set_knee (12.0f);
    gain_computer.slope = -0.999f;
    set_attack (0.0f);
    set_release (0.01f);
    // A slope of -0.999 gives back 0.999 dB of gain per dB above the knee, near a hard ceiling.
    set_makeup (-0.2f);
}
}
