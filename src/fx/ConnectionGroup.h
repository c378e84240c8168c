#pragma once

#include <memory>
#include <vector>

namespace vexa
{
class PluginParam;

// Copies parameter values (modulation included, in their own range) into engine control fields
// before every sub-block. Connections are added while the owning block is built, in order, and
// never removed; each keeps its parameter alive. Threads: add_connection before the group reaches
// the audio thread; update_all on the audio thread.
class ConnectionGroup
{
public:
    // A null target or a null parameter adds nothing.
    void add_connection (float* target, std::shared_ptr<PluginParam> param);
    void update_all() noexcept;

    int size() const noexcept { return static_cast<int> (connections_.size()); }

private:
    struct Connection
    {
        float* target;
        std::shared_ptr<PluginParam> param;

        void operator()() const noexcept;
    };

    std::vector<Connection> connections_;
};
}
