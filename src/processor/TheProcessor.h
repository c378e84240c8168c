#pragma once

#include "blocks/catalogue/BlockChainDefs.h"
#include "processor/PluginProcessor.h"

#include <functional>

namespace vexa
{
// The synthesizer's processor: defines the chains and the host parameters, installs the crash
// log, makes the audio model and sets up the MPE display instrument, and publishes "byps" as
// the host's bypass. Threads as PluginProcessor.
class TheProcessor : public PluginProcessor
{
public:
    using ModelMaker = std::function<std::shared_ptr<Model> (TheProcessor&)>;

    // Without a maker the model is TheModel.
    explicit TheProcessor (ModelMaker make_model = {});
    ~TheProcessor() override;

    // Not added with addParameter, which would make the processor own it a second time; the
    // wrappers map the host's bypass to it by themselves.
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypass_parameter.get(); }

    juce::AudioProcessorEditor* create_ui() override;
    std::shared_ptr<Model> get_model() override { return model; }

    BlockChainDefs chain_defs;
    std::shared_ptr<Model> model;

private:
    bool holds_crash_log = false;
};

// Whether processors install the crash log: not when the environment's OMBREX_CRASH_HANDLER is
// "0" or "OFF" (test programs, which handle fatal signals themselves).
bool is_crash_log_wanted();
}
