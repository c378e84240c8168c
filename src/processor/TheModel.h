#pragma once

#include "engine/BlockRegistry.h"
#include "processor/Model.h"

namespace vexa
{
// The audio model as the blocks see it: the model plus the registry of live blocks, made before
// any chain. The full model grows from this. Message thread only.
class TheModel : public Model
{
public:
    std::shared_ptr<BlockRegistry> block_registry = std::make_shared<BlockRegistry>();
};
}
