#pragma once

#include "dsp/HalfBandOversampler.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{
// A mono block as the oversampler hands it back: valid until the next process_down.
struct OversampledBlock
{
    float* samples = nullptr;
    int size = 0;
};

// One oversampling ratio 2^factor (factor 0..4) around a cascade of half-band IIR stages for mono
// blocks of at most 32 input samples. Threads: set_factor and set_base_rate at construction or
// prepare (set_factor allocates); process_up, process_down and reset on the audio thread.
class OversamplingSlot
{
public:
    static constexpr int max_factor = 4;
    static constexpr int max_block = 32;

    void set_factor (int f);
    void set_base_rate (double sr) noexcept;

    // The upsampled block of n x 2^factor samples, or the input itself at factor 0 (the owner then
    // processes in place). n must not exceed max_block.
    OversampledBlock process_up (float* in, int n) noexcept;
    // Downsamples the processed block into out; at factor 0 the processing already happened there.
    void process_down (float* out, int n) noexcept;
    // Both channels of a stereo pair, each exactly as its own process_down would leave it.
    static void process_down_pair (OversamplingSlot& a, OversamplingSlot& b, float* out_a, float* out_b, int n) noexcept;
    void reset() noexcept;

    double get_rate() const noexcept { return rate_; }
    int get_factor() const noexcept { return factor_; }
    const HalfBandOversampler* get_oversampler() const noexcept { return oversampler_.get(); }
    HalfBandOversampler* get_oversampler() noexcept { return oversampler_.get(); }

private:
    double _oversampled_rate() const noexcept;

    int factor_ = 0;
    double base_rate_ = -1.0;
    double rate_ = -1.0;
    std::shared_ptr<HalfBandOversampler> oversampler_;
};

// The five ratios 1, 2, 4, 8, 16 made up front; the oscillator module picks one at preparation.
// Threads: as OversamplingSlot.
class OversamplerSet
{
public:
    OversamplerSet();

    void prepare (double sr) noexcept;
    void set_active (int k) noexcept;   // clamped to 0..4

    OversampledBlock process_up (float* in, int n) noexcept { return _active().process_up (in, n); }
    void process_down (float* out, int n) noexcept { _active().process_down (out, n); }
    static void process_down_pair (OversamplerSet& a, OversamplerSet& b, float* out_a, float* out_b, int n) noexcept
    {
        OversamplingSlot::process_down_pair (a._active(), b._active(), out_a, out_b, n);
    }
    double get_rate() const noexcept { return slots_.getReference (active_).get_rate(); }
    void reset() noexcept { _active().reset(); }
    int get_active() const noexcept { return active_; }

private:
    OversamplingSlot& _active() noexcept { return slots_.getReference (active_); }

    juce::Array<OversamplingSlot> slots_;
    int active_ = 0;
};
}
