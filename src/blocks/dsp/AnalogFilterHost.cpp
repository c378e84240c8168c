/*
 * Runs the selected filter model in place. During a switch it runs the outgoing and incoming
 * models side by side, the incoming one on a copy of the input. For warmup_length samples only the
 * outgoing model is heard; then the fade moves the output across, and the incoming model becomes
 * current.
 */
#include "blocks/dsp/AnalogFilterHost.h"

namespace vexa
{
void AnalogFilterHost::set_fade_time (float seconds) noexcept
{
    fade.ramp_seconds = seconds;
    // Before prepare the rate is not known, so prepare re-times the fade then.
    if (fade.sample_rate > 0.0)
        fade.set_sample_rate (fade.sample_rate);
    fade.snap_next = true;
}

void AnalogFilterHost::prepare (double rate) noexcept
{
    fade.set_sample_rate (rate);
}

void AnalogFilterHost::select_now (int i) noexcept
{
    if (! juce::isPositiveAndBelow (i, models.size()))
        return;
    current = i;
    target = i;
    warmup_left = -1;
}

void AnalogFilterHost::switch_to (int i) noexcept
{
    if (i == current || ! juce::isPositiveAndBelow (i, models.size()) || is_switching())
        return;
    fade.jump_to (0.0f);
    // Cleared so that the fade glides from 0 to 1 instead of snapping there.
    fade.snap_next = false;
    fade.set_target (1.0f);
    target = i;
    warmup_left = warmup_length;
}

void AnalogFilterHost::process (float* x, int n) noexcept
{
    if (! juce::isPositiveAndBelow (current, models.size()))
        return;
    if (! is_switching())
    {
        models.getReference (current) (x, n);
        return;
    }

    // The input is copied before the outgoing model overwrites it, so both models see the same
    // samples; scratch holds 32 samples.
    scratch.copy_from_raw (x, n);
    models.getReference (current) (x, n);
    models.getReference (target) (scratch.data, n);

    // The incoming model settles its states unheard first.
    if (warmup_left >= 1)
    {
        // Counted down by whole blocks: with a warm-up of 64 and n = 32, two blocks stay unheard
        // and the fade starts in the third.
        warmup_left -= n;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = fade.next();
        x[i] = (1.0f - g) * x[i] + g * scratch.data[i];
    }
    if (! fade.is_moving())
    {
        current = target;
        warmup_left = -1;
    }
}
}
