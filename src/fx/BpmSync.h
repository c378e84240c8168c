#pragma once

#include <memory>

namespace vexa
{
class PluginParam;
struct Playhead;

// Turns a rate in repeats per whole note into a frequency from the tempo parameter, or from the
// host's tempo while the sync switch is on. The handles are shared with the owning block.
// Threads: made on the message thread by the owning block's initialisation.
class BpmSync
{
public:
    BpmSync (std::shared_ptr<PluginParam> tempo_param, std::shared_ptr<PluginParam> rate_param,
             std::shared_ptr<PluginParam> sync_switch, std::shared_ptr<Playhead> play_head) noexcept
        : tempo (std::move (tempo_param)), rate (std::move (rate_param)), sync (std::move (sync_switch)),
          playhead (std::move (play_head))
    {
    }

    std::shared_ptr<PluginParam> tempo;
    std::shared_ptr<PluginParam> rate;
    std::shared_ptr<PluginParam> sync;
    std::shared_ptr<Playhead> playhead;
    double sample_rate = -1.0;
};
}
