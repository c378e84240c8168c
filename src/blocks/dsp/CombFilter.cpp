#include "blocks/dsp/CombFilter.h"

#include <algorithm>

namespace vexa
{
namespace
{
    // The phase rotator's own delay in samples, taken off the loop in PHYSIS.
    constexpr float physis_delay = 9.99988f;
}

CombFilter::CombFilter()
{
    ring.set_size ((int) (construction_rate / min_freq));
    prepare (construction_rate);
    set_frequency (construction_frequency);
}

void CombFilter::prepare (double fs)
{
    if (fs == sample_rate)
        return;

    sample_rate = fs;
    ring.set_size ((int) (fs / min_freq));
    const float frequency = last_freq;
    last_freq = -1.0f;
    if (frequency > 0.0f)
        set_frequency (frequency);
    fb_smooth.set_sample_rate (fs);
    comp_smooth.set_sample_rate (fs);
    hilbert.reset();
}

void CombFilter::set_frequency (float f) noexcept
{
    if (sample_rate <= 0.0 || f <= 0.0f || f == last_freq)
        return;

    const float samples = (float) sample_rate / f - (physis ? physis_delay : 0.0f);
    delay.set_target (std::max (samples, 0.0f));
    last_freq = f;
}
}
