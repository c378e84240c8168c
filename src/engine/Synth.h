#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vexa
{
class ModSrcProvider;
class Voice;

// What the modulation sources read of the synthesiser: its voices in index order, how many of
// them are active, its sample rate and its mod-source provider. The engine's synthesiser grows
// from this. Fields are set while the model is built; active_voices is the audio thread's.
class Synth
{
public:
    virtual ~Synth() = default;

    // Message thread: the smallest number no live source of the type has.
    int get_mod_src_index (const juce::String& type_name) const;

    juce::Array<Voice*> voices;
    std::atomic<int> active_voices { 0 };
    double sample_rate = -1.0;
    ModSrcProvider* mod_src_provider = nullptr;
};
}
