#pragma once

#include "processor/PluginProcessor.h"

namespace vexa::test
{
// The processor base with no model and no editor: the owner that engine and catalogue tests
// give a model whose registries they fill themselves.
struct BareProcessor : PluginProcessor
{
    juce::AudioProcessorEditor* create_ui() override { return nullptr; }
    std::shared_ptr<Model> get_model() override { return {}; }
};
}
