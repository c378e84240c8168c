/*
 * Keeps the MODS branch of the state and a hash map of live Modulation records in step. Edits
 * append or remove MOD children under the state lock. The tree's child-added and child-removed
 * callbacks build or drop the map record and emit the registry's signals, so undo, redo and state
 * loads follow the same path as direct edits. Queries read only the map, and the hub supplies the
 * source provider and parameter registry that check sources and name destinations.
 */
#include "modulation/ModulationRegistry.h"

#include "core/PluginLog.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcProvider.h"
#include "params/FloatValue.h"
#include "params/ParamRegistry.h"

namespace vexa
{
namespace
{
const juce::String depth_type_id { "mod_depth" };
const juce::String depth_name { "mod_depth" };

// Returns the property's text, or INVALID's text when the node lacks the property, so a MOD node
// without ids still yields a key.
juce::String text_or_invalid (const juce::ValueTree& node, const juce::Identifier& property)
{
    return node.getProperty (property, INVALID.toString()).toString();
}

ModulationKey key_of (const juce::ValueTree& node)
{
    // Both halves of the key come from the node itself, so child_added and child_removed derive
    // the same key for the same node.
    return { text_or_invalid (node, StateIds::mod_src_uuid), text_or_invalid (node, StateIds::mod_dest_uuid) };
}
}

int ModulationKeyHash::generateHash (const ModulationKey& key, int upper_limit) const noexcept
{
    // Each uuid hash is reduced modulo n and offset by a constant, then mixed with shifted copies
    // of the first result, and the sum is reduced modulo n again, so the bucket lies in 0..n-1. An
    // upper limit of 0 or less is treated as 1, which sends every key to bucket 0.
    const auto n = (juce::uint32) juce::jmax (1, upper_limit);
    const juce::uint32 s = ((juce::uint32) key.src_uuid.hashCode() % n) + 0x9e3779b9u;
    return (int) ((s ^ (((juce::uint32) key.dest_id.hashCode() % n) + 0x9e3779b9u + (s << 6) + (s >> 2))) % n);
}

ModulationRegistry::ModulationRegistry (std::shared_ptr<LockWithCounter> lock, VexaUndoManager* undo, std::shared_ptr<IModSys> sys)
    : TheState::Part (juce::Identifier()),
      _tree (make_tree_with_object_id (StateIds::MODS)),
      _undo (undo),
      _mod_sys (std::move (sys)),
      _lock (std::move (lock))
{
    // Registers itself in the hub so hub users such as the updater can reach it. A null hub leaves
    // the registry with no provider and no parameter registry.
    if (_mod_sys != nullptr)
        _mod_sys->modulation_registry = this;
}

ModulationRegistry::~ModulationRegistry()
{
    // Clears the hub's pointer only while it still names this registry, so a registry created
    // later is not unhooked.
    if (_mod_sys != nullptr && _mod_sys->modulation_registry == this)
        _mod_sys->modulation_registry = nullptr;
    _map.clear();
}

void ModulationRegistry::child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != _tree)
        return;

    // HashMap::set replaces the record of an equal key, so the map holds at most one record per
    // (source, destination) pair, even when two nodes share that pair.
    const auto key = key_of (child);
    auto modulation = std::make_shared<Modulation>();
    modulation->mod_src_uuid = key.src_uuid;
    modulation->mod_dest_uuid = key.dest_id;
    // The depth parameter binds to this node's value property, so depth edits reach the tree
    // through the undo manager, and offset computers that share this pointer read the same value.
    modulation->depth = std::make_shared<ModulationDepthParam> (child, _undo, depth_name);
    _map.set (key, std::move (modulation));
    // Emitted after the record is in the map, so a slot that rebuilds the destination's computer
    // already sees the new modulation.
    _on_modulation_added.emit (key.src_uuid, key.dest_id);
}

void ModulationRegistry::child_removed (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != _tree)
        return;

    const auto key = key_of (child);
    // Removing by key drops the pair's only record, so a computer rebuilt by the signal's slots no
    // longer includes it.
    _map.remove (key);
    _on_modulation_removed.emit (key.src_uuid, key.dest_id);
}

bool ModulationRegistry::is_part_tree (juce::ValueTree tree)
{
    if (! tree.hasType (StateIds::MODS))
        return false;

    // Without the parameter registry nothing can be judged, and nothing is thrown away.
    const auto* params = _mod_sys != nullptr ? _mod_sys->param_registry : nullptr;
    if (params == nullptr)
        return true;

    // Children are collected first and removed afterwards, because removing them during the
    // range-for would shift the children it visits. The removal passes no undo manager, so this
    // trimming of an incoming state cannot be undone.
    juce::Array<juce::ValueTree> unknown;
    for (const auto& child : tree)
        if (! params->has_param (child.getProperty (StateIds::mod_dest_uuid).toString()))
            unknown.add (child);
    for (const auto& child : unknown)
        tree.removeChild (child, nullptr);
    return true;
}

void ModulationRegistry::add_modulation (const juce::String& src_uuid, const juce::String& dest_id, float depth, bool as_transaction)
{
    auto* provider = _mod_sys != nullptr ? _mod_sys->mod_src_provider : nullptr;
    // A null hub or a missing provider refuses every add, in the same way as an unknown source.
    if (provider == nullptr || ! provider->has_mod_src (src_uuid))
    {
        log_static_error ("ModulationRegistry wants to create modulation for non-existing ModSrc=" + src_uuid);
        return;
    }

    // Properties are set without undo while the node is still detached, so the append is the only
    // undoable action.
    auto node = make_tree_with_object_id (StateIds::MOD);
    node.setProperty (StateIds::mod_src_uuid, src_uuid, nullptr);
    node.setProperty (StateIds::mod_dest_uuid, dest_id, nullptr);
    node.setProperty (StateIds::type_id, depth_type_id, nullptr);
    node.setProperty (StateIds::value, (double) depth, nullptr);

    // A transaction is opened only when the caller asks for one and an undo manager exists.
    // Otherwise the append becomes part of whatever transaction is already open.
    const bool bracket = as_transaction && _undo != nullptr;
    if (bracket)
        _undo->begin_transaction ("Add modulation : " + src_uuid + " " + dest_id);

    // The lock is held until the function returns, so closing the transaction also happens under
    // it.
    const ScopedStateLock hold (*_lock);
    _tree.appendChild (node, _undo);
    if (bracket)
        _undo->end_transaction();
}

void ModulationRegistry::remove_modulation (const juce::String& src_uuid, const juce::String& dest_id)
{
    if (_undo != nullptr)
        _undo->begin_transaction ("Remove Modulation for " + dest_id);

    const ScopedStateLock hold (*_lock);
    // The search stops at the first match, so each call removes only one node of a pair that
    // appears twice.
    for (int i = 0; i < _tree.getNumChildren(); ++i)
    {
        const auto child = _tree.getChild (i);
        if (child.getProperty (StateIds::mod_src_uuid).toString() == src_uuid
            && child.getProperty (StateIds::mod_dest_uuid).toString() == dest_id)
        {
            _tree.removeChild (i, _undo);
            break;
        }
    }
    if (_undo != nullptr)
        _undo->end_transaction();
}

// Returns handles to the matching children, so callers can remove them after this walk has
// finished.
juce::Array<juce::ValueTree> ModulationRegistry::_children_of_dest (const juce::String& dest_id) const
{
    juce::Array<juce::ValueTree> found;
    for (const auto& child : _tree)
        if (child.getProperty (StateIds::mod_dest_uuid).toString() == dest_id)
            found.add (child);
    return found;
}

void ModulationRegistry::remove_modulations_of_dest (const juce::String& dest_id)
{
    // The children are collected before the lock is taken. The removals pass _undo without opening
    // a transaction of their own.
    const auto found = _children_of_dest (dest_id);
    const ScopedStateLock hold (*_lock);
    for (const auto& child : found)
        _tree.removeChild (child, _undo);
}

void ModulationRegistry::remove_all_modulations()
{
    juce::Array<juce::ValueTree> all;
    // Handles are copied first, since each removal changes the children the range-for would visit.
    for (const auto& child : _tree)
        all.add (child);
    const ScopedStateLock hold (*_lock);
    for (const auto& child : all)
        _tree.removeChild (child, nullptr);
}

bool ModulationRegistry::has_modulation (const juce::String& src_uuid, const juce::String& dest_id) const
{
    // Reads only the map, which mirrors the children that child_added and child_removed have seen.
    return _map.contains ({ src_uuid, dest_id });
}

std::shared_ptr<Modulation> ModulationRegistry::get_modulation (const juce::String& src_uuid, const juce::String& dest_id) const
{
    // HashMap's operator[] returns a default value for a missing key, so an unknown pair yields a
    // null pointer.
    return _map[{ src_uuid, dest_id }];
}

bool ModulationRegistry::is_src_used (const juce::String& src_uuid) const
{
    // Walks every record linearly, because the map is keyed by pair and not by source.
    for (ModulationMap::Iterator it (_map); it.next();)
        if (it.getKey().src_uuid == src_uuid)
            return true;
    return false;
}

ModulationInfo ModulationRegistry::get_modulation_info (const juce::String& src_uuid, const juce::String& dest_id) const
{
    auto* provider = _mod_sys != nullptr ? _mod_sys->mod_src_provider : nullptr;
    // An empty ModulationInfo, whose src_uuid is empty, is the marker that get_all_modulations
    // filters on.
    if (! has_modulation (src_uuid, dest_id) || provider == nullptr || ! provider->has_mod_src (src_uuid))
        return {};

    ModulationInfo info;
    info.src_uuid = src_uuid;
    info.dest_id = dest_id;
    if (auto src = provider->get_mod_src (src_uuid))
        info.src_name = src->get_display_name();
    // dest_param stays null when the hub has no parameter registry.
    if (_mod_sys->param_registry != nullptr)
        info.dest_param = _mod_sys->param_registry->get_param (dest_id);
    return info;
}

juce::Array<ModulationInfo> ModulationRegistry::get_all_modulations() const
{
    juce::Array<ModulationInfo> all;
    for (ModulationMap::Iterator it (_map); it.next();)
    {
        auto info = get_modulation_info (it.getKey().src_uuid, it.getKey().dest_id);
        if (info.src_uuid.isNotEmpty())
            all.add (std::move (info));
    }
    return all;
}

juce::Array<ModulationTarget> ModulationRegistry::get_modulations_of_src (const juce::String& src_uuid) const
{
    juce::Array<ModulationTarget> targets;
    auto* params = _mod_sys != nullptr ? _mod_sys->param_registry : nullptr;
    for (ModulationMap::Iterator it (_map); it.next();)
    {
        if (it.getKey().src_uuid != src_uuid)
            continue;
        // The names start empty and are filled only when a parameter registry exists and returns a
        // parameter for the id.
        ModulationTarget target { src_uuid, it.getKey().dest_id, {}, {} };
        if (auto param = params != nullptr ? params->get_param (target.dest_id) : nullptr)
        {
            target.dest_short_name = param->description.short_name;
            target.dest_name = param->description.name;
        }
        targets.add (target);
    }
    return targets;
}

std::shared_ptr<ModValueOffsetComputer> ModulationRegistry::create_mod_value_offset_computer (const juce::String& dest_id) const
{
    // sources and depths are parallel arrays: entry i of each belongs to the same modulation. A
    // skipped source also skips its depth, so the pairing holds.
    juce::Array<std::shared_ptr<IModSrc>> sources;
    juce::Array<std::shared_ptr<ModulationDepthParam>> depths;
    auto* provider = _mod_sys != nullptr ? _mod_sys->mod_src_provider : nullptr;

    for (ModulationMap::Iterator it (_map); it.next();)
    {
        if (it.getKey().dest_id != dest_id)
            continue;
        auto src = provider != nullptr ? provider->get_mod_src (it.getKey().src_uuid) : nullptr;
        if (src == nullptr)
        {
            log_static_error ("ModulationRegistry::create_mod_value_offset_computer - non existing src:" + it.getKey().src_uuid);
            continue;
        }
        sources.add (std::move (src));
        // The depth pointer is shared with the map's record, so later depth edits reach this
        // computer without a rebuild.
        depths.add (it.getValue()->depth);
    }
    // A destination with no usable modulation still gets a computer, built from two empty arrays.
    return std::make_shared<ModValueOffsetComputer> (sources, depths);
}
}
