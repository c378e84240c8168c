#pragma once

#include "params/PluginParam.h"

#include <memory>

// What a control bound to a parameter by its "sync_to" key shows of that binding: the sliders,
// buttons and choice widgets implement it, so panel-level helpers (the sub-presets) reach the
// parameter of a control found by id without knowing its kind. Message thread only.
namespace vexa
{
class ParamBinding
{
public:
    virtual ~ParamBinding() = default;
    // Null while the control is bound to nothing.
    virtual std::shared_ptr<PluginParam> get_bound_param() const = 0;
};
}
