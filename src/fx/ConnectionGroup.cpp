#include "fx/ConnectionGroup.h"

#include "params/PluginParam.h"

namespace vexa
{
void ConnectionGroup::Connection::operator()() const noexcept
{
    *target = param->get_modulated_value();
}

void ConnectionGroup::add_connection (float* target, std::shared_ptr<PluginParam> param)
{
    // A connection without parameter would dereference null on the audio thread.
    if (target == nullptr || param == nullptr)
        return;
    connections_.push_back ({ target, std::move (param) });
}

void ConnectionGroup::update_all() noexcept
{
    for (const auto& connection : connections_)
        connection();
}
}
