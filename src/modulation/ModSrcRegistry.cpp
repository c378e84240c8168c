/*
 * Maps each type key to an entry holding a template tree, display name, creator and strip flag,
 * and keeps the keys in registration order. Each of the five register_ methods builds a template
 * and a creator lambda that constructs the concrete source from a tree, its uuid and the synth,
 * then hands both to register_type under the template's tree type. create_mod_src_tree turns a
 * template into a new source state, and sanitize_tree brings a stored tree's parameters in line
 * with its template. create_mod_src turns a state tree into a live source through the creator and
 * then calls on_created. The registry links itself into the shared modulation system on
 * construction and unlinks only while still linked.
 */
#include "modulation/ModSrcRegistry.h"

#include "modulation/ModSrcADSR.h"
#include "modulation/ModSrcCFO.h"
#include "modulation/ModSrcExp.h"
#include "modulation/ModSrcKeytrack.h"

#include "core/LinearCurve.h"
#include "core/TheState.h"
#include "ids/LinearCurveId.h"
#include "ids/StateIds.h"
#include "modulation/ModStripState.h"
#include "params/PluginParam.h"

namespace vexa
{
namespace
{
// The envelopes' parameters, in the order their editors and host ids expect.
juce::ValueTree make_envelope_template (const juce::Identifier& type)
{
    auto tree = make_tree_with_object_id (type);
    // Both envelope types get these same seven ids. Later, sync_dyn_params_with_template compares
    // stored envelopes against exactly this set.
    for (const char* id : { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" })
        add_dyn_param (tree, id);
    return tree;
}

// A new LFO plays a sine.
juce::ValueTree make_cfo_template()
{
    auto tree = make_tree_with_object_id (StateIds::CFO);
    tree.setProperty (StateIds::MSEG, MSEGData::create_sine_shape().to_var(), nullptr);
    tree.setProperty (StateIds::SNAP, 8, nullptr);
    return tree;
}

juce::ValueTree make_keytrack_template()
{
    auto tree = make_tree_with_object_id (StateIds::KEYTRACK);
    tree.setProperty (LINEAR_CURVE, LinearCurveData().to_value_tree(), nullptr);
    return tree;
}

// Every node, parameters included, gets a new uuid, so a copy shares no object id with its
// template or with other sources. ValueTree is a shared handle, so the caller's tree is changed
// even though it is passed by value.
void give_fresh_object_ids (juce::ValueTree tree)
{
    tree.setProperty (StateIds::object_id, juce::Uuid().toString(), nullptr);
    for (auto child : tree)
        give_fresh_object_ids (child);
}
}

ModSrcRegistry::ModSrcRegistry (std::shared_ptr<IModSys> sys) : mod_sys (std::move (sys))
{
    if (mod_sys != nullptr)
        mod_sys->mod_src_registry = this;
}

ModSrcRegistry::~ModSrcRegistry()
{
    if (mod_sys != nullptr && mod_sys->mod_src_registry == this)
        mod_sys->mod_src_registry = nullptr;
    types.clear();
    type_keys.clear();
}

void ModSrcRegistry::register_type (juce::ValueTree template_tree, const juce::String& name, ModSrcType::Creator creator, bool in_strip)
{
    // The key is the template's tree type. Registering the same key again replaces the map entry
    // but appends the key to type_keys a second time.
    const auto key = template_tree.getType().toString();
    types.set (key, ModSrcType { std::move (template_tree), name, std::move (creator), in_strip });
    type_keys.add (key);
}

void ModSrcRegistry::register_main_adsr_type()
{
    register_type (make_envelope_template (StateIds::MAIN_ADSR), "MAIN_ADSR",
                   [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
                   { return new ModSrcMainADSR (std::move (tree), std::move (uuid), &synth); },
                   true);
}

void ModSrcRegistry::register_expression_type()
{
    // This template is a bare tree with no object_id or parameters. It gets its object_id only
    // when create_mod_src_tree copies it, and because it is not in the strip, ModStripState
    // appends it at the end.
    register_type (juce::ValueTree (StateIds::EXP), "EXPRESSION",
                   [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
                   { return new ModSrcExp (std::move (tree), std::move (uuid), &synth); },
                   false);
}

void ModSrcRegistry::register_cfo_type()
{
    register_type (make_cfo_template(), "CFO",
                   [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
                   { return new ModSrcCFO (std::move (tree), std::move (uuid), &synth); },
                   true);
}

void ModSrcRegistry::register_keytrack_type()
{
    register_type (make_keytrack_template(), "KEYTRACK",
                   [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
                   { return new ModSrcKeytrack (std::move (tree), std::move (uuid), &synth); },
                   true);
}

void ModSrcRegistry::register_adsr_type()
{
    register_type (make_envelope_template (StateIds::ADSR), "ADSR",
                   [] (juce::ValueTree tree, juce::String uuid, const Synth& synth) -> IModSrc*
                   { return new ModSrcADSR (std::move (tree), std::move (uuid), &synth); },
                   true);
}

bool ModSrcRegistry::has_type (const juce::String& key) const
{
    return types.contains (key);
}

ModSrcType ModSrcRegistry::get_type (const juce::String& key) const
{
    // contains is tested first, so an unknown key yields a default-constructed entry.
    return types.contains (key) ? types[key] : ModSrcType {};
}

juce::String ModSrcRegistry::get_name (const juce::String& key) const
{
    return get_type (key).name;
}

juce::ValueTree ModSrcRegistry::create_mod_src_tree (const juce::String& key) const
{
    const auto entry = get_type (key);
    // An invalid template tree marks an unknown key.
    if (! entry.tree.isValid())
        return {};
    // The copy is deep, so edits of the new source never reach the stored template.
    auto copy = entry.tree.createCopy();
    give_fresh_object_ids (copy);
    return copy;
}

bool ModSrcRegistry::sanitize_tree (juce::ValueTree tree) const
{
    const auto key = tree.getType().toString();
    if (! has_type (key))
        return false;
    sync_dyn_params_with_template (tree, get_type (key).tree);
    return true;
}

std::shared_ptr<IModSrc> ModSrcRegistry::create_mod_src (juce::ValueTree tree, const Synth& synth) const
{
    const auto entry = get_type (tree.getType().toString());
    // An unknown type yields an entry with an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (! entry.creator)
        return {};
    // The shared pointer owns the raw result at once. on_created runs only for a non-null source
    // that is already owned.
    std::shared_ptr<IModSrc> src (entry.creator (tree, get_object_id (tree), synth));
    if (src != nullptr)
        src->on_created();
    return src;
}
}
