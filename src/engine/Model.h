#pragma once

#include "core/LockWithCounter.h"
#include "core/Logging.h"
#include "dsp/FloatBuffer.h"
#include "engine/BlockRegistry.h"
#include "engine/ModelHost.h"
#include "params/ParamDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>

namespace vexa
{
class BlockStripState;
class ModSrcProvider;
class ModSrcRegistry;
class ModStripState;
class ModulationRegistry;
class ModulationUpdater;
class ParamRegistry;
class PluginParam;
class Synth;
class TheState;
class VexaUndoManager;
struct IModSys;
struct Playhead;

// The base of the audio model: the objects every other part of the model needs first (host
// parameters, modulation hub and registries, state lock, parameter registry, state tree), the
// output buffers of one sub-block, and the interface the processor drives. Built and destroyed
// on the message thread inside the processor's construction; render runs on the audio thread and
// touches only `output` and what a subclass hands to the engine.
class Model : public Value2StringAccessor, public Logging
{
public:
    explicit Model (ModelHost& host);
    ~Model() override;

    Model (const Model&) = delete;
    Model& operator= (const Model&) = delete;

    // The registered formatter's text for the id, or the empty text when it has none. Any thread:
    // the formatters are filled before the host or the editor ask.
    juce::String value_to_string (const juce::String& id, float value) override;

    virtual void prepare (double sample_rate) = 0;
    virtual void reset() = 0;
    // Render without MIDI; the processor never uses it.
    virtual void render_audio (float* /*left*/, float* /*right*/, int /*n*/) noexcept {}
    // One sub-block of at most block_size samples into `output`, from index 0.
    virtual void render (juce::MidiBuffer& /*midi*/, int /*n*/) noexcept {}
    // Raises the closing flag; any thread. The processor calls it once, before it lets go.
    virtual void set_request_flag() = 0;
    // Whether host chunks are XML rather than binary value-tree streams.
    virtual bool use_xml_state() const { return true; }
    // Loads a host chunk through the state; afterwards the state refers to no preset file,
    // whatever the outcome. Host thread.
    virtual void set_state_information (const void* data, int size);
    // The host chunk of the current state. Host thread.
    void get_state_information (juce::MemoryBlock& destination);

    // Custom text for the id: value × 100 truncated toward zero, then " %". Replaces an earlier one.
    void make_percentage_param (const juce::String& id);

    // Empty for an unknown id or without a registry.
    std::shared_ptr<PluginParam> get_param (const juce::String& id) const;
    // False for a missing key.
    bool get_bool_setting (const juce::String& key) const;
    juce::PropertiesFile& get_settings() const;
    std::shared_ptr<Playhead> get_playhead() const;
    double get_bpm() const;

    // Connects the mod-source strip to the provider (inserted and removed sources follow) and
    // creates the sources of the current strip. Once, after the synthesiser exists.
    static void init_the_mod_sys (Synth* synth, ModSrcProvider* provider, ModSrcRegistry* registry,
                                  ModStripState* strip);

    VexaUndoManager* undo_manager = nullptr;
    ModelHost& host;
    FloatBuffer output_left;
    FloatBuffer output_right;
    float* channels[2] {};
    int block_size = 0;
    int num_voices = 0;
    std::shared_ptr<juce::AudioProcessorValueTreeState> value_tree_state;
    std::shared_ptr<IModSys> mod_sys;
    std::shared_ptr<ModSrcRegistry> mod_src_registry;
    std::shared_ptr<ModSrcProvider> mod_src_provider;
    std::shared_ptr<LockWithCounter> state_lock;
    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<TheState> state;
    std::shared_ptr<ModulationRegistry> modulation_registry;
    std::shared_ptr<ModulationUpdater> modulation_updater;
    std::shared_ptr<ModStripState> mod_strip_state;
    std::map<juce::String, std::function<juce::String (float)>> value_formatters;
    // The block types of the instance's chains, for the blocks and the state's converter.
    std::shared_ptr<BlockRegistry> block_registry = std::make_shared<BlockRegistry>();
    // Not owning: each strip appends itself and lives as long as the model.
    juce::Array<BlockStripState*> block_strips;
};
}
