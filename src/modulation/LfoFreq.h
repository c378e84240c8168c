#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>

namespace vexa
{
class PluginParam;
class Voice;
struct Playhead;

// Turns a rate in cycles per four beats, a tempo parameter, a sync switch and the host's play head
// into a frequency: rate 1 is one cycle per bar of 4/4. The LFO sources and the tempo-synced blocks
// share this one shape.
// Threads: made on the message thread; the sample rate is set when the owner is prepared;
// get_hz, get_increment and get_period_ms on the audio thread (they only read parameters and the
// play head's atomic tempo); get_period_text on the message thread.
class LfoFreq
{
public:
    LfoFreq (std::shared_ptr<PluginParam> tempo, std::shared_ptr<PluginParam> rate,
             std::shared_ptr<PluginParam> sync, std::shared_ptr<Playhead> host_playhead) noexcept
        : tempo_param (std::move (tempo)),
          rate_param (std::move (rate)),
          sync_param (std::move (sync)),
          playhead (std::move (host_playhead))
    {
    }

    void set_sample_rate (double rate) noexcept { sample_rate = rate; }

    // Beats per minute: the host's when synced (120 until it reports one), else the tempo
    // parameter's own value, unmodulated. 0 when the one to read is missing.
    double get_tempo() const noexcept;
    // Rate x tempo / 240, the rate modulated for the voice (globally for a null voice).
    double get_hz (const Voice* voice) const noexcept;
    // Cycles per sample at the prepared rate; 0 before it is known.
    double get_increment (const Voice* voice) const noexcept;
    // 1000 / Hz, or an hour when the frequency is 0 or less.
    double get_period_ms (const Voice* voice) const noexcept;
    // "<period in whole ms> ms = <Hz with one decimal> hz", for labels and tooltips.
    juce::String get_period_text() const;

    static constexpr double period_ms_without_rate = 3600000.0;

    // Used while sync is off.
    std::shared_ptr<PluginParam> tempo_param;
    std::shared_ptr<PluginParam> rate_param;
    // On above 0.5.
    std::shared_ptr<PluginParam> sync_param;
    std::shared_ptr<Playhead> playhead;
    double sample_rate = -1.0;
};
}
