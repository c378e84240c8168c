/*
 * Keeps one strip's branch of the state tree and turns changes to it into the strip's signals. The
 * edits below take the state lock, change strip_tree through the undo manager, and leave it to the
 * change callbacks to emit signals, which they do only for strip_tree's own children and
 * properties. The reference chain, set once, answers every lookup: whether an entry's block
 * exists, its sort order, its parameters, and where a new entry goes. sanitize cleans a branch
 * before it is accepted, without undo.
 */
#include "engine/BlockStripState.h"

#include "core/PluginLog.h"
#include "engine/BlockChain.h"
#include "engine/Model.h"
#include "engine/VoiceBlock.h"
#include "ids/BlockEntryIds.h"
#include "modulation/ModulationRegistry.h"
#include "params/PluginParam.h"

namespace vexa
{
namespace
{
    // The entry's instance id, used in log lines and to spot repeated entries in sanitize.
    juce::String iid_of (const juce::ValueTree& entry)
    {
        return read_block_strip_entry (entry).instance_id;
    }
}

// A null lock is replaced by a private one, so state_lock is never null and every edit can lock
// it. A null model leaves modulation_registry empty, which makes remove_block_modulations do
// nothing.
BlockStripState::BlockStripState (const juce::Identifier& name, std::shared_ptr<LockWithCounter> lock,
                                  VexaUndoManager* undo, Model* model)
    : TheState::Part (name),
      strip_name (name),
      strip_tree (make_tree_with_object_id (name)),
      undo_manager (undo),
      state_lock (lock != nullptr ? std::move (lock) : std::make_shared<LockWithCounter>()),
      _model (model)
{
    if (_model != nullptr)
    {
        modulation_registry = _model->modulation_registry;
        _model->block_strips.add (this);
    }
}

BlockStripState::~BlockStripState()
{
    unlink_all();
    if (_model != nullptr)
        _model->block_strips.removeAllInstancesOf (this);
}

void BlockStripState::set_reference_chain (std::shared_ptr<BlockChain> chain)
{
    // The first chain wins; later calls keep the one already held, so every lookup uses the same
    // chain.
    if (reference_chain == nullptr)
        reference_chain = std::move (chain);
}

int BlockStripState::_order_of (const juce::ValueTree& entry, int fallback) const
{
    if (reference_chain == nullptr)
        return fallback;
    const auto block = reference_chain->find_block_for_entry (entry);
    return block != nullptr ? block->sort_order : fallback;
}

void BlockStripState::child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != strip_tree)
        return;
    const int position = strip_tree.indexOf (child);
    if (position >= 0)
        _on_fx_inserted.emit (child, position);
}

void BlockStripState::child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent == strip_tree)
        _on_fx_removed.emit (child, index);
}

void BlockStripState::child_order_changed (juce::ValueTree& parent, int old_index, int new_index)
{
    if (parent == strip_tree)
        _on_order_changed.emit (old_index, new_index);
}

void BlockStripState::property_changed (juce::ValueTree& tree, juce::Identifier const& property)
{
    if (tree == strip_tree)
        _on_property_changed.emit (property.toString());
}

juce::ValueTree BlockStripState::add_block (const BlockBase& entry)
{
    auto node = entry.to_entry_tree();

    // An entry whose block the chain lacks is refused before the tree changes. The block's
    // parameters are reset outside the lock, before the entry appears.
    if (reference_chain != nullptr)
    {
        const auto block = reference_chain->find_block_for_entry (node);
        if (block == nullptr)
        {
            log_static_error ("Can't add pedal " + entry.instance_id);
            return {};
        }
        block->reset_to_defaults();
    }

    log_static ("Add Module " + entry.instance_id + " to " + strip_name.toString());

    const ScopedStateLock hold (*state_lock);
    // The chain picks the position that keeps sort order; without a chain, -1 makes addChild
    // append.
    const int index = reference_chain != nullptr ? reference_chain->insertion_index (node) : -1;
    strip_tree.addChild (node, index, undo_manager);
    return node;
}

void BlockStripState::remove_block (juce::ValueTree entry, bool own_transaction)
{
    const int index = strip_tree.indexOf (entry);
    if (index < 0)
        return;

    const auto message = "Remove Module " + iid_of (entry) + " from " + strip_name.toString();
    const bool transaction = own_transaction && undo_manager != nullptr;
    if (transaction)
        undo_manager->begin_transaction (message);
    else
        log_static (message);

    const ScopedStateLock hold (*state_lock);
    // The block's modulations are dropped before the entry, inside the same lock and, when one is
    // opened, the same transaction.
    remove_block_modulations (entry);
    strip_tree.removeChild (index, undo_manager);
    if (transaction)
        undo_manager->end_transaction();
}

void BlockStripState::swap_blocks (int from, int to, bool own_transaction)
{
    const int count = strip_tree.getNumChildren();
    if (from == to || ! juce::isPositiveAndBelow (from, count) || ! juce::isPositiveAndBelow (to, count))
        return;

    // The chain's latest sequence decides whether the move keeps the order rule; a refused swap
    // changes nothing and logs nothing.
    if (reference_chain != nullptr && ! reference_chain->get_latest_sequence()->can_swap (from, to))
        return;

    const auto message = "Swap Modules " + juce::String (from) + " and " + juce::String (to) + " in " + strip_name.toString();
    const bool transaction = own_transaction && undo_manager != nullptr;
    if (transaction)
        undo_manager->begin_transaction (message);
    else
        log_static (message);

    const ScopedStateLock hold (*state_lock);
    strip_tree.moveChild (from, to, undo_manager);
    if (transaction)
        undo_manager->end_transaction();
}

void BlockStripState::remove_all_blocks()
{
    const ScopedStateLock hold (*state_lock);

    // Children are copied first, because removing them while iterating strip_tree would shift
    // indexes and skip entries. All modulations go before any entry is removed.
    juce::Array<juce::ValueTree> children;
    for (const auto& child : strip_tree)
        children.add (child);

    for (const auto& child : children)
        remove_block_modulations (child);
    for (const auto& child : children)
        strip_tree.removeChild (child, undo_manager);
}

void BlockStripState::remove_block_modulations (const juce::ValueTree& entry)
{
    // Needs both the chain, to find the block, and a registry; without either, nothing is removed.
    if (reference_chain == nullptr || modulation_registry == nullptr)
        return;

    const auto block = reference_chain->find_block_for_entry (entry);
    if (block == nullptr)
        return;

    // Removes every modulation whose destination is one of the block's parameter ids; null
    // parameter slots are skipped.
    for (const auto& p : block->params)
        if (p != nullptr)
            modulation_registry->remove_modulations_of_dest (p->description.id);
}

bool BlockStripState::sanitize (juce::ValueTree branch)
{
    if (! branch.hasType (strip_name))
        return false;
    // Without a reference chain nothing can be checked, so the branch is accepted unchanged.
    if (reference_chain == nullptr)
        return true;

    // Logs each entry with the message and removes it from the branch without undo. Each pass
    // gathers its entries first, so no pass edits the branch it is iterating.
    auto remove_all = [&branch] (const juce::Array<juce::ValueTree>& entries, const juce::String& message)
    {
        for (const auto& e : entries)
        {
            log_static_error (message + iid_of (e));
            branch.removeChild (e, nullptr);
        }
    };

    juce::Array<juce::ValueTree> unavailable;
    for (const auto& child : branch)
        if (reference_chain->find_block_for_entry (child) == nullptr)
            unavailable.add (child);
    remove_all (unavailable, "Removed unavailable pedal: ");

    // A second entry of one block would run the block twice in the strip and once in the chain.
    juce::Array<juce::ValueTree> repeated;
    juce::StringArray seen;
    for (const auto& child : branch)
    {
        const auto iid = iid_of (child);
        if (seen.contains (iid))
            repeated.add (child);
        else
            seen.add (iid);
    }
    remove_all (repeated, "Removed repeated pedal: ");

    juce::Array<juce::ValueTree> misplaced;
    // The running maximum of sort orders. An entry below it is misplaced and does not raise it:
    // orders 1, 5, 3, 6 mark only the 3.
    int previous = FxSequence::order_before_first;
    for (const auto& child : branch)
    {
        const int order = _order_of (child, previous);
        if (order < previous)
            misplaced.add (child);
        else
            previous = order;
    }
    remove_all (misplaced, "Removed pedal with wrong sorting order: ");

    // Each misplaced entry goes before the first remaining child whose order is at least its own,
    // or at the end when there is none. For 1, 5, 6 and a misplaced 3, that child is the 5 at
    // index 1, which gives 1, 3, 5, 6.
    for (const auto& entry : misplaced)
    {
        const int order = _order_of (entry, 0);
        int index = -1;
        for (int i = 0; i < branch.getNumChildren(); ++i)
        {
            if (_order_of (branch.getChild (i), order) >= order)
            {
                index = i;
                break;
            }
        }

        if (index >= 0)
        {
            log_static_error ("Inserted pedal with wrong sorting order: " + iid_of (entry));
            branch.addChild (entry, index, nullptr);
        }
        else
        {
            branch.appendChild (entry, nullptr);
            log_static_error ("Appended pedal with wrong sorting order: " + iid_of (entry));
        }
    }
    return true;
}
}
