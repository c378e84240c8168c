#include "dsp/OversamplingSlot.h"

namespace vexa
{
void OversamplingSlot::set_factor (int f)
{
    f = juce::jlimit (0, max_factor, f);
    if (f == factor_)
        return;

    factor_ = f;
    rate_ = _oversampled_rate();

    if (f == 0)
    {
        oversampler_.reset();
        return;
    }

    auto os = std::make_shared<juce::dsp::Oversampling<float>> (
        1, static_cast<size_t> (f), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // Prepares every stage for 32 x the factors before it and sets up the fractional delay.
    os->initProcessing (static_cast<size_t> (max_block));
    os->reset();
    oversampler_ = std::move (os);
}

void OversamplingSlot::set_base_rate (double sr) noexcept
{
    base_rate_ = sr;
    rate_ = _oversampled_rate();
}

double OversamplingSlot::_oversampled_rate() const noexcept
{
    // An unset base rate stays unset rather than becoming a negative multiple of -1.
    return base_rate_ > 0.0 ? static_cast<double> (1 << factor_) * base_rate_ : -1.0;
}

OversampledBlock OversamplingSlot::process_up (float* in, int n) noexcept
{
    if (oversampler_ == nullptr)
        return { in, n };

    const float* channels[] = { in };
    const juce::dsp::AudioBlock<const float> block (channels, 1, static_cast<size_t> (n));
    auto up = oversampler_->processSamplesUp (block);
    return { up.getChannelPointer (0), static_cast<int> (up.getNumSamples()) };
}

void OversamplingSlot::process_down (float* out, int n) noexcept
{
    if (oversampler_ == nullptr)
        return;

    float* channels[] = { out };
    juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (n));
    oversampler_->processSamplesDown (block);
}

void OversamplingSlot::reset() noexcept
{
    if (oversampler_ != nullptr)
        oversampler_->reset();
}

OversamplerSet::OversamplerSet()
{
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
