/*
 * Wraps one power-of-two oversampling ratio. set_factor clamps the factor to 0..4, recomputes the
 * oversampled rate and builds a new HalfBandOversampler, or drops it at factor 0 so that
 * process_up hands back the input and process_down does nothing. OversamplerSet builds one slot
 * per factor up front and routes every call to the active slot, so switching ratio only clamps an
 * index.
 */
#include "dsp/OversamplingSlot.h"

namespace vexa
{
void OversamplingSlot::set_factor (int f)
{
    f = juce::jlimit (0, max_factor, f);
    // An unchanged factor keeps the existing oversampler and its filter state.
    if (f == factor_)
        return;

    factor_ = f;
    rate_ = _oversampled_rate();

    if (f == 0)
    {
        oversampler_.reset();
        return;
    }

    oversampler_ = std::make_shared<HalfBandOversampler> (f);
}

void OversamplingSlot::set_base_rate (double sr) noexcept
{
    base_rate_ = sr;
    rate_ = _oversampled_rate();
}

// Factor 3 at 48000 Hz gives 1 << 3 = 8, so 384000 Hz.
double OversamplingSlot::_oversampled_rate() const noexcept
{
    // An unset base rate stays unset rather than becoming a negative multiple of -1.
    return base_rate_ > 0.0 ? static_cast<double> (1 << factor_) * base_rate_ : -1.0;
}

OversampledBlock OversamplingSlot::process_up (float* in, int n) noexcept
{
    if (oversampler_ == nullptr)
        return { in, n };

    // Factor 2 turns a 32-sample block into 32 << 2 = 128 samples.
    return { oversampler_->process_up (in, n), n << factor_ };
}

void OversamplingSlot::process_down (float* out, int n) noexcept
{
    if (oversampler_ == nullptr)
        return;

    oversampler_->process_down (out, n);
}

void OversamplingSlot::process_down_pair (OversamplingSlot& a, OversamplingSlot& b, float* out_a, float* out_b, int n) noexcept
{
    // The paired path needs two cascades of the same length; otherwise each channel is downsampled
    // on its own.
    if (a.oversampler_ != nullptr && b.oversampler_ != nullptr && a.factor_ == b.factor_)
    {
        HalfBandOversampler::process_down_pair (*a.oversampler_, *b.oversampler_, out_a, out_b, n);
        return;
    }
    a.process_down (out_a, n);
    b.process_down (out_b, n);
}

void OversamplingSlot::reset() noexcept
{
    if (oversampler_ != nullptr)
        oversampler_->reset();
}

OversamplerSet::OversamplerSet()
{
    // Slot k holds factor k, so the index given to set_active is also the factor.
    for (int k = 0; k <= OversamplingSlot::max_factor; ++k)
    {
        OversamplingSlot slot;
        slot.set_factor (k);
        slots_.add (std::move (slot));
    }
}

void OversamplerSet::prepare (double sr) noexcept
{
    for (auto& slot : slots_)
        slot.set_base_rate (sr);
}

void OversamplerSet::set_active (int k) noexcept
{
    active_ = juce::jlimit (0, OversamplingSlot::max_factor, k);
}
}
