/*
 * Builds the model's shared core in dependency order and passes host queries on to the host and
 * the state. The constructor points the two channels at the sub-block buffers. It then creates the
 * parameter tree state, the modulation hub and the objects that take it, the lock, the parameter
 * registry and the state, each after whatever it is given. Value texts come from a map of
 * formatter functions filled per id. init_the_mod_sys connects the mod-source strip to the
 * provider.
 */
#include "engine/Model.h"

#include "core/Playhead.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModSrcRegistry.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "modulation/ModulationUpdater.h"
#include "params/IModSys.h"
#include "params/ParamRegistry.h"

namespace vexa
{
Model::Model (ModelHost& owner)
    : Logging (static_cast<const Logging&> (owner)),
      undo_manager (owner.get_undo_manager()),
      host (owner),
      output_left (owner.get_block_size()),
      output_right (owner.get_block_size()),
      block_size (owner.get_block_size()),
      num_voices (owner.get_num_voices())
{
    // channels[0] and channels[1] share storage with the two output buffers, so writing through
    // either one writes the other.
    channels[0] = output_left.data;
    channels[1] = output_right.data;

    // Every description must be registered by now: the layout is the registry's snapshot.
    value_tree_state = std::make_shared<juce::AudioProcessorValueTreeState> (
        host.get_audio_processor(), undo_manager, "Korv_Plugin", create_host_parameters (this));

    // The registry gets the hub, and the hub gets a plain pointer back to the registry, which
    // mod_src_registry keeps alive.
    mod_sys = std::make_shared<IModSys>();
    mod_src_registry = std::make_shared<ModSrcRegistry> (mod_sys);
    mod_sys->mod_src_registry = mod_src_registry.get();
    mod_src_provider = std::make_shared<ModSrcProvider> (mod_sys);
    state_lock = std::make_shared<LockWithCounter>();
    // Needs value_tree_state, so it is created after it; the state and the registries then share
    // one lock and one undo manager.
    param_registry = std::make_shared<ParamRegistry> (*value_tree_state, undo_manager, num_voices, mod_sys);
    state = std::make_shared<TheState> (host, state_lock, value_tree_state.get(), undo_manager, param_registry,
                                        host.get_user_message());
    modulation_registry = std::make_shared<ModulationRegistry> (state_lock, undo_manager, mod_sys);
    modulation_updater = std::make_shared<ModulationUpdater> (mod_sys);
    mod_strip_state = std::make_shared<ModStripState> (state_lock, undo_manager, mod_sys);
}

Model::~Model() = default;

juce::String Model::value_to_string (const juce::String& id, float value)
{
    auto it = value_formatters.find (id);
    if (it == value_formatters.end())
        return {};
    return it->second (value);
}

void Model::make_percentage_param (const juce::String& id)
{
    // For example, 0.5 gives "50 %" and -0.125 gives "-12 %", because the cast truncates toward
    // zero.
    value_formatters[id] = [] (float value)
    {
        // Truncated, not rounded: 0.29f lies just below 0.29 and gives 28.
        return juce::String ((juce::int64) ((double) value * 100.0)) + " %";
    };
}

void Model::set_state_information (const void* data, int size)
{
    // The outcome is the state's to log and show.
    state->read_state_chunk (data, size, use_xml_state(), juce::StringArray());
    state->current_preset_file = juce::File();
}

void Model::get_state_information (juce::MemoryBlock& destination)
{
    state->write_state_chunk (destination, use_xml_state());
}

std::shared_ptr<PluginParam> Model::get_param (const juce::String& id) const
{
    if (param_registry == nullptr)
        return {};
    return param_registry->get_param (id);
}

bool Model::get_bool_setting (const juce::String& key) const
{
    return get_settings().getBoolValue (key, false);
}

juce::PropertiesFile& Model::get_settings() const
{
    return host.get_settings();
}

std::shared_ptr<Playhead> Model::get_playhead() const
{
    return host.get_playhead();
}

double Model::get_bpm() const
{
    // A relaxed load is enough because only the tempo value itself is read, and no other data is
    // ordered against it.
    return host.get_playhead()->bpm.load (std::memory_order_relaxed);
}

void Model::init_the_mod_sys (Synth* synth, ModSrcProvider* provider, ModSrcRegistry* registry, ModStripState* strip)
{
    // Sources the registry cannot create are skipped; each source that is created passes to the
    // provider.
    auto add_source = [synth, provider, registry] (const juce::ValueTree& tree)
    {
        if (auto source = registry->create_mod_src (tree, *synth))
            provider->add_mod_src (std::move (source));
    };

    strip->_on_fx_inserted.add_connection (provider, [add_source] (juce::ValueTree& tree, int) { add_source (tree); });
    // A source is removed by the entry's object id property, read as text.
    strip->_on_fx_removed.add_connection (provider, [provider] (juce::ValueTree& tree, int)
                                          { provider->remove_mod_src (tree.getProperty (StateIds::object_id).toString()); });

    // The signals are connected before this loop, so they cover entries added later while the loop
    // covers those already in the strip.
    for (const auto& child : strip->get_tree())
        add_source (child);
}
}
