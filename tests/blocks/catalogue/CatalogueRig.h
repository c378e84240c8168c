#pragma once

#include "blocks/catalogue/BlockChainDefs.h"
#include "core/ReleasePool.h"
#include "model/TheModel.h"
#include "params/ParamRegistry.h"
#include "processor/BareProcessor.h"
#include "processor/ModulationTestKit.h"
#include "processor/TestProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vexa::test
{
// Every chain's host parameters in a registry of 24 voices, and a model that finds them, so that
// the chains' creators build fully bound blocks.
class CatalogueRig : public ::testing::Test
{
protected:
    static constexpr int voices = 24;

    CatalogueRig()
    {
        defs.add_blocks();
        hosted = std::make_unique<HostedParameters> (&undo, create_host_parameters (nullptr));
        for (int i = 0; i < voices; ++i)
        {
            fake_voices.push_back (std::make_unique<FakeVoice> (i));
            voice_list.add (fake_voices.back().get());
        }
        hub->voices = &voice_list;
        model.param_registry = std::make_shared<ParamRegistry> (hosted->state, &undo, voices, hub);
    }

    std::vector<std::shared_ptr<VoiceBlock>> build (const BlockChainDef& def, Voice* voice)
    {
        std::vector<std::shared_ptr<VoiceBlock>> blocks;
        for (auto& creator : def.creators)
            blocks.push_back (creator (voice, &model));
        return blocks;
    }

    juce::SharedResourcePointer<ReleasePool> pool;
    juce::UndoManager undo;
    BlockChainDefs defs;
    std::unique_ptr<HostedParameters> hosted;
    std::vector<std::unique_ptr<FakeVoice>> fake_voices;
    juce::Array<Voice*> voice_list;
    std::shared_ptr<IModSys> hub = std::make_shared<IModSys>();
    BareProcessor processor;
    TheModel model { processor };
};

// The first block of type B in a built chain, or null.
template <typename B>
B* first_of (const std::vector<std::shared_ptr<VoiceBlock>>& blocks)
{
    for (auto& b : blocks)
        if (auto* typed = dynamic_cast<B*> (b.get()))
            return typed;
    return nullptr;
}
}
