#pragma once

#include "core/LockWithCounter.h"
#include "core/Signal.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "params/IModSys.h"
#include "params/ModValueOffsetComputer.h"

#include <memory>

namespace vexa
{
class ModulationDepthParam;
class PluginParam;

// One routing of a source to a destination parameter; the depth (-1..1) is bound to the
// "value" of its MOD node, and offset computers share it.
struct Modulation
{
    juce::String mod_src_uuid;
    juce::String mod_dest_uuid;
    std::shared_ptr<ModulationDepthParam> depth;
};

// {source uuid, destination id}.
struct ModulationKey
{
    juce::String src_uuid;
    juce::String dest_id;

    bool operator== (const ModulationKey& other) const noexcept { return src_uuid == other.src_uuid && dest_id == other.dest_id; }
    bool operator!= (const ModulationKey& other) const noexcept { return ! operator== (other); }
};

struct ModulationKeyHash
{
    int generateHash (const ModulationKey& key, int upper_limit) const noexcept;
};

// What the editor's modulation list shows of one modulation. Empty when the modulation or its
// source is gone.
struct ModulationInfo
{
    juce::String src_uuid;
    juce::String dest_id;
    juce::String src_name;
    std::shared_ptr<PluginParam> dest_param;
};

// One destination of a source, as the editor's target menu lists it; the names are empty for
// an id that is not a registered parameter.
struct ModulationTarget
{
    juce::String src_uuid;
    juce::String dest_id;
    juce::String dest_short_name;
    juce::String dest_name;
};

// All modulations of the sound: the state branch "MODS", one "MOD" child per modulation, and a
// map from (source, destination) to the live record. Announces every modulation that enters or
// leaves the live tree (edits, undo, redo, state loads) through its two signals.
// Message thread only; the edits take the state lock, the queries take none. The audio thread
// only ever sees what the modulation updater publishes.
class ModulationRegistry : public TheState::Part
{
public:
    using ModulationMap = juce::HashMap<ModulationKey, std::shared_ptr<Modulation>, ModulationKeyHash>;

    ModulationRegistry (std::shared_ptr<LockWithCounter> lock, VexaUndoManager* undo, std::shared_ptr<IModSys> sys);
    ~ModulationRegistry() override;

    void child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    juce::ValueTree get_tree() override { return _tree; }
    // Takes the incoming MODS tree after dropping the modulations of unregistered parameters.
    bool is_part_tree (juce::ValueTree tree) override;

    // Refused, with a log line, when the provider has no such source. Does not test whether the
    // pair is modulated already.
    void add_modulation (const juce::String& src_uuid, const juce::String& dest_id, float depth, bool as_transaction);
    // The first modulation of the pair, in its own transaction (an empty one when none matches).
    void remove_modulation (const juce::String& src_uuid, const juce::String& dest_id);
    // Every modulation of the destination, inside the caller's transaction.
    void remove_modulations_of_dest (const juce::String& dest_id);
    // Without undo, when the model goes.
    void remove_all_modulations();

    bool has_modulation (const juce::String& src_uuid, const juce::String& dest_id) const;
    std::shared_ptr<Modulation> get_modulation (const juce::String& src_uuid, const juce::String& dest_id) const;
    bool is_src_used (const juce::String& src_uuid) const;
    ModulationInfo get_modulation_info (const juce::String& src_uuid, const juce::String& dest_id) const;
    // In map order, without the modulations whose source the provider no longer has.
    juce::Array<ModulationInfo> get_all_modulations() const;
    juce::Array<ModulationTarget> get_modulations_of_src (const juce::String& src_uuid) const;
    // The (source, depth) pairs of the destination whose sources the provider has.
    std::shared_ptr<ModValueOffsetComputer> create_mod_value_offset_computer (const juce::String& dest_id) const;

    // The hub through which the editor asks whether a source exists.
    std::shared_ptr<IModSys> get_mod_sys() const { return _mod_sys; }

    Signal<juce::String, juce::String> _on_modulation_added { "ModulationRegistry::_on_modulation_added" };
    Signal<juce::String, juce::String> _on_modulation_removed { "ModulationRegistry::_on_modulation_removed" };

private:
    juce::Array<juce::ValueTree> _children_of_dest (const juce::String& dest_id) const;

    juce::ValueTree _tree;
    ModulationMap _map;
    VexaUndoManager* _undo;
    std::shared_ptr<IModSys> _mod_sys;
    std::shared_ptr<LockWithCounter> _lock;
};
}
