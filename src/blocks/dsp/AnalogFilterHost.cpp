#include "blocks/dsp/AnalogFilterHost.h"

namespace vexa
{
void AnalogFilterHost::set_fade_time (float seconds) noexcept
{
    fade.ramp_seconds = seconds;
    if (fade.sample_rate > 0.0)
        fade.set_sample_rate (fade.sample_rate);
    fade.snap_next = true;
}
}
