#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// Every state set into the plug-in (preset files, host chunks, section and start-up presets)
// passes through here: a tree written with a richer layout (more parts, more blocks per strip,
// other modulation sources, modulations of parameters this product lacks) becomes a tree of
// this product's layout. What changed is logged as short notes. The input is never changed.
// Message thread (inside the state switch); no lock of its own.
namespace vexa
{
class BlockRegistry;
class ModSrcRegistry;
class ParamRegistry;

// A block entry is kept when a live block of the registry has its "BLOCK_IID"; modulations
// only when their destination is a registered parameter; missing sources come from the
// source types' templates.
juce::ValueTree reduce_imported_state (juce::ValueTree state, const BlockRegistry& blocks, ParamRegistry& params,
                                       ModSrcRegistry& source_types);

// The same with the available block instance ids given directly.
juce::ValueTree reduce_imported_state (juce::ValueTree state, const juce::StringArray& available_block_ids,
                                       ParamRegistry& params, ModSrcRegistry& source_types);

// The callable the model installs as its state's converter. It holds the registries weakly and
// passes a tree on unchanged once one of them is gone.
std::function<juce::ValueTree (juce::ValueTree)> make_state_converter (std::weak_ptr<const BlockRegistry> blocks,
                                                                      std::weak_ptr<ParamRegistry> params,
                                                                      std::weak_ptr<ModSrcRegistry> source_types);

// The steps, open for their tests. Notes marked "once" in the source are added only when the
// same text is not yet listed.
juce::StringArray kept_mod_source_ids (const juce::ValueTree& state);
bool is_kept_part (const juce::Identifier& type, juce::StringArray& notes);
// 4 for "midi…"; 3 for "osc…", "fil…", "fx1…", "exp…", "cfo…"; 0 for every other strip.
int max_blocks_of_strip (const juce::String& type);
juce::ValueTree reduce_block_strip (const juce::ValueTree& part, const juce::StringArray& available_block_ids,
                                    juce::StringArray& notes);
juce::ValueTree make_midi_block_entry (const juce::String& instance_id);
juce::ValueTree reduce_mod_strip (const juce::ValueTree& strip, const ModSrcRegistry& source_types,
                                  juce::StringArray& notes);
juce::ValueTree pick_mod_source (const juce::String& name, const juce::ValueTree& strip,
                                 const ModSrcRegistry& source_types, juce::StringArray& notes);
bool is_kept_mod_source (const juce::String& id, const juce::StringArray& kept_ids);
juce::ValueTree reduce_modulations (const juce::ValueTree& mods, const ParamRegistry& params,
                                    const juce::StringArray& kept_ids, juce::StringArray& notes);
}
