#pragma once

#include <memory>
#include <utility>

namespace vexa
{
class PluginParam;
struct Playhead;

// Turns a rate in cycles per four beats, a tempo parameter, a sync switch and the host's play head
// into a frequency. The LFO sources and the tempo-synced blocks share this one shape.
// Threads: made on the message thread; the sample rate is set when the owner is prepared.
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

    // Used while sync is off.
    std::shared_ptr<PluginParam> tempo_param;
    std::shared_ptr<PluginParam> rate_param;
    // On above 0.5.
    std::shared_ptr<PluginParam> sync_param;
    std::shared_ptr<Playhead> playhead;
    double sample_rate = -1.0;
};
}
