#pragma once

#include "engine/BlockRegistry.h"
#include "processor/Model.h"

#include <atomic>

namespace vexa
{
class PluginProcessor;

// The audio model as far as it exists: the model base plus the registry of live blocks, made
// before any chain. It renders silence; the engine grows from this. Message thread, except
// set_request_flag (any thread).
class TheModel : public Model
{
public:
    explicit TheModel (PluginProcessor& processor);

    void prepare (double) override {}
    void reset() override {}
    void set_request_flag() override { closing.store (true); }
    bool use_xml_state() const override { return false; }

    std::shared_ptr<BlockRegistry> block_registry = std::make_shared<BlockRegistry>();
    std::atomic<bool> closing { false };
};
}
