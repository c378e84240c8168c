/*
 * Works out an LFO's beat source, frequency, per-sample increment, period and label text.
 * get_tempo picks the beat source, get_hz scales the voice-modulated rate by it, and the
 * increment, period and text are all derived from get_hz.
 */
#include "modulation/LfoFreq.h"

#include "core/Playhead.h"
#include "params/PluginParam.h"

#include <cmath>

namespace vexa
{
double LfoFreq::get_tempo() const noexcept
{
    if (sync_param != nullptr && sync_param->get_value01() > 0.5f)
        return playhead != nullptr ? playhead->bpm.load() : 120.0;
    return tempo_param != nullptr ? (double) tempo_param->get_value() : 0.0;
}

double LfoFreq::get_hz (const Voice* voice) const noexcept
{
    if (rate_param == nullptr)
        return 0.0;
    // A bar of 4/4 holds four beats, so 240 = 4 x 60 turns beats per minute into bars per second.
    // For example, rate 1 at 120 bpm gives 120 / 240 = 0.5 Hz, which is a 2000 ms period.
    return (double) rate_param->get_voice_modulated_value (voice) * get_tempo() / 240.0;
}

double LfoFreq::get_increment (const Voice* voice) const noexcept
{
    return sample_rate > 0.0 ? get_hz (voice) / sample_rate : 0.0;
}

double LfoFreq::get_period_ms (const Voice* voice) const noexcept
{
    const double hz = get_hz (voice);
    return hz > 0.0 ? 1000.0 / hz : period_ms_without_rate;
}

juce::String LfoFreq::get_period_text() const
{
    const double hz = get_hz (nullptr);
    const double period = hz > 0.0 ? 1000.0 / hz : period_ms_without_rate;
    // std::round takes halves away from zero.
    return juce::String ((juce::int64) std::round (period)) + " ms = " + juce::String (hz, 1) + " hz";
}
}
