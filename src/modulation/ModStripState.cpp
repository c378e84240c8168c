/*
 * Wraps the "mod_strip" state tree and turns its listener callbacks into signals and selection
 * changes. The edits open an undo transaction, hold the state lock and change the tree, whose
 * listener callbacks then emit the insertion, removal and order signals. is_part_tree prepares a
 * stored strip in three steps: sanitizers run, children of unregistered types are removed, and
 * each remaining child is synced with its template. Listed positions count only children whose
 * registered type is flagged in_strip, so they differ from child indices whenever other sources
 * sit in the tree.
 */
#include "modulation/ModStripState.h"

#include "core/PluginLog.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcRegistry.h"
#include "params/PluginParam.h"

namespace vexa
{
namespace
{
// The selection value for "nothing selected", the same text as the property's default.
const juce::String no_source { "NOSRC" };
}

ModStripState::ModStripState (std::shared_ptr<LockWithCounter> lock, VexaUndoManager* undo, std::shared_ptr<IModSys> sys)
    : TheState::Part (StateIds::mod_strip),
      _tree (make_tree_with_object_id (StateIds::mod_strip)),
      _undo (undo),
      _lock (std::move (lock)),
      _mod_sys (std::move (sys))
{
    if (_mod_sys != nullptr)
        _mod_sys->mod_strip_state = this;
}

ModStripState::~ModStripState()
{
    unlink_all();
    if (_mod_sys != nullptr && _mod_sys->mod_strip_state == this)
        _mod_sys->mod_strip_state = nullptr;
}

void ModStripState::child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != _tree)
        return;
    // When a receiver of the insertion signal bails out, the new source is not selected. Otherwise
    // it becomes the selection.
    if (_on_fx_inserted.emit (child, _tree.indexOf (child)) == BailoutState::bailed_out)
        return;
    _selected_mod_src_uuid->set (get_object_id (child));
}

void ModStripState::child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != _tree)
        return;
    // If the removed child was selected, the selection moves to the last remaining child, listed
    // or not, or to "NOSRC" when none is left. Example: removing the selected middle one of three
    // children selects child 1.
    if (_selected_mod_src_uuid->value == get_object_id (child))
    {
        const int remaining = _tree.getNumChildren();
        _selected_mod_src_uuid->set (remaining > 0 ? get_object_id (_tree.getChild (remaining - 1)) : no_source);
    }
    _on_fx_removed.emit (child, index);
}

void ModStripState::child_order_changed (juce::ValueTree& parent, int old_index, int new_index)
{
    if (parent == _tree)
        _on_order_changed.emit (old_index, new_index);
}

bool ModStripState::is_part_tree (juce::ValueTree tree)
{
    if (! tree.hasType (StateIds::mod_strip))
        return false;

    // Sanitizers run before unknown types are dropped, so anything a sanitizer adds must be of a
    // registered type or it is removed again.
    for (const auto& sanitizer : sanitizers)
        sanitizer->sanitize_tree (*this, tree);

    const auto* types = _mod_sys != nullptr ? _mod_sys->mod_src_registry : nullptr;
    // Without a registry, the tree is accepted as the sanitizers left it.
    if (types == nullptr)
        return true;

    // Unknown children are collected first and removed afterwards, so the walk over the tree is
    // not disturbed by removals.
    juce::Array<juce::ValueTree> unknown;
    for (const auto& child : tree)
        if (! types->has_type (child.getType().toString()))
            unknown.add (child);
    for (const auto& child : unknown)
    {
        log_static_error ("Removed unknown mod source: " + child.getType().toString());
        // The removal bypasses undo.
        tree.removeChild (child, nullptr);
    }

    for (auto child : tree)
        types->sanitize_tree (child);
    return true;
}

juce::ValueTree ModStripState::add_mod_src (const juce::String& type)
{
    const auto* types = _mod_sys != nullptr ? _mod_sys->mod_src_registry : nullptr;
    if (types == nullptr || ! types->has_type (type))
        return {};

    auto tree = types->create_mod_src_tree (type);
    if (_undo != nullptr)
        _undo->begin_transaction ("Add ModSrc " + types->get_name (type));

    const ScopedStateLock hold (*_lock);
    if (types->get_type (type).in_strip)
    {
        // The new listed source goes after the leading run of listed children. Example: for
        // [MAIN_ADSR, ADSR, EXP], the loop stops at 2, so a new CFO lands before EXP.
        int index = 0;
        while (index < _tree.getNumChildren() && is_mod_src_at (index))
            ++index;
        _tree.addChild (tree, index, _undo);
    }
    else
    {
        _tree.appendChild (tree, _undo);
    }
    if (_undo != nullptr)
        _undo->end_transaction();
    return tree;
}

void ModStripState::move_mod_src (int from, int to)
{
    const int size = _tree.getNumChildren();
    if (! juce::isPositiveAndBelow (from, size) || ! juce::isPositiveAndBelow (to, size))
        return;
    if (_undo != nullptr)
        _undo->begin_transaction ("Reorder ModSrcs");
    const ScopedStateLock hold (*_lock);
    // from and to are child indices, not listed-source positions.
    _tree.moveChild (from, to, _undo);
    if (_undo != nullptr)
        _undo->end_transaction();
}

bool ModStripState::is_mod_src_tree (const juce::ValueTree& tree) const
{
    const auto* types = _mod_sys != nullptr ? _mod_sys->mod_src_registry : nullptr;
    return types != nullptr && types->get_type (tree.getType().toString()).in_strip;
}

bool ModStripState::is_mod_src_at (int child_index) const
{
    return juce::isPositiveAndBelow (child_index, _tree.getNumChildren()) && is_mod_src_tree (_tree.getChild (child_index));
}

int ModStripState::mod_src_index_of_child (int child_index) const
{
    if (! is_mod_src_at (child_index))
        return -1;
    int listed = 0;
    // Counts listed children up to and including this one. Example: for [MAIN_ADSR, EXP, ADSR],
    // child 2 counts 2 and returns 1.
    for (int i = 0; i <= child_index; ++i)
        listed += is_mod_src_at (i) ? 1 : 0;
    return listed - 1;
}

int ModStripState::child_index_of_mod_src (int n) const
{
    int listed = 0;
    for (int i = 0; i < _tree.getNumChildren(); ++i)
        if (is_mod_src_at (i) && listed++ == n)
            return i;
    return -1;
}

juce::Array<juce::ValueTree> ModStripState::get_mod_srcs_of_type (const juce::String& type) const
{
    juce::Array<juce::ValueTree> found;
    for (const auto& child : _tree)
        if (child.getType().toString() == type)
            found.add (child);
    return found;
}

void ModStripState::add_sanitizer (ISanitizer* sanitizer)
{
    // The shared pointer deletes the sanitizer, so the pointer passed in must not be owned
    // anywhere else.
    sanitizers.add (std::shared_ptr<ISanitizer> (sanitizer));
}

void ModStripState::apply_sanitizers()
{
    const ScopedStateLock hold (*_lock);
    // A copy: a sanitizer may register another.
    const auto current = sanitizers;
    for (const auto& sanitizer : current)
        sanitizer->sanitize (*this);
}

void MainAdsrSanitizer::sanitize (ModStripState& strip)
{
    sanitize_tree (strip, strip.get_tree());
}

void MainAdsrSanitizer::sanitize_tree (ModStripState& strip, juce::ValueTree strip_tree)
{
    // A strip that already has a main envelope anywhere is left unchanged.
    if (strip_tree.getChildWithName (StateIds::MAIN_ADSR).isValid())
        return;
    const auto& sys = strip.get_mod_sys();
    if (sys == nullptr || sys->mod_src_registry == nullptr)
        return;
    // The new envelope goes in at index 0 without undo.
    strip_tree.addChild (sys->mod_src_registry->create_mod_src_tree (StateIds::MAIN_ADSR.toString()), 0, nullptr);
}

void sync_dyn_params_with_template (juce::ValueTree tree, const juce::ValueTree& template_tree)
{
    // Each stored parameter whose id is still expected consumes one occurrence of that id. A
    // second child with the same id therefore counts as extra.
    auto expected = collect_dyn_param_type_ids (template_tree);

    juce::StringArray extra;
    for (const auto& child : tree)
    {
        if (! child.hasType (StateIds::DYN_PARAM))
            continue;
        const auto id = get_type_id (child);
        if (expected.contains (id))
            expected.removeString (id);
        else
            extra.add (id);
    }

    for (const auto& id : extra)
    {
        // For each extra id, the first matching child is removed. Example: template {A, D} against
        // stored {A, A, X} gives extras [A, X], so the first A and X go, the second A stays, and D
        // is appended.
        for (int i = 0; i < tree.getNumChildren(); ++i)
        {
            const auto child = tree.getChild (i);
            if (child.hasType (StateIds::DYN_PARAM) && get_type_id (child) == id)
            {
                tree.removeChild (i, nullptr);
                break;
            }
        }
    }

    // Missing ids are appended at the end, without a stored value.
    for (const auto& id : expected)
        add_dyn_param (tree, id);
}
}
