#pragma once

#include "core/LockWithCounter.h"
#include "core/Signal.h"
#include "core/TheState.h"
#include "engine/BlockBase.h"

#include <memory>

namespace vexa
{
class BlockChain;
class Model;
class ModulationRegistry;
class VexaUndoManager;

// The blocks a user placed in one strip ("midi", "osc1", "fil", "fx1", "exp1".."exp3",
// "cfo1".."cfo3"): the strip's branch of the state tree, one "BLOCK_VT" entry per block in
// processing order, plus the blocks' stored properties on the strip node itself. The only place
// where blocks are added, removed or moved. Every running chain of the strip follows the branch
// through the signals, whoever changes it (these edits, a state switch, undo, redo).
// Message thread only; structural edits hold the state lock around the tree edit, and the
// signals and their slots run synchronously inside it.
class BlockStripState : public TheState::Part, public Receiver
{
public:
    // Appends itself to the model's list of strips and takes its modulation registry.
    BlockStripState (const juce::Identifier& strip_name, std::shared_ptr<LockWithCounter> state_lock,
                     VexaUndoManager* undo_manager, Model* model);
    ~BlockStripState() override;

    juce::ValueTree get_tree() override { return strip_tree; }
    // Whether the tree is this strip's, after cleaning it (sanitize).
    bool is_part_tree (juce::ValueTree tree) override { return sanitize (tree); }

    // False for another node type. Otherwise drops entries whose block the chain lacks (and
    // repeated ones) and moves entries that break the order rule to where they keep it; edits
    // only the given branch, without undo; true.
    bool sanitize (juce::ValueTree branch);

    // The new entry node at the chain's insertion index (appended without a reference chain);
    // an invalid tree, with an error line, when the reference chain has no such block. The
    // block's parameters go back to their defaults. No transaction of its own.
    juce::ValueTree add_block (const BlockBase& entry);
    // Also removes every modulation of the block's parameters. Nothing for a foreign node.
    void remove_block (juce::ValueTree entry, bool own_transaction);
    // Moves the entry at from to index to, when both exist and the order rule allows it.
    void swap_blocks (int from, int to, bool own_transaction);
    // Every entry and its modulations; no transaction of its own, no log line.
    void remove_all_blocks();
    void remove_block_modulations (const juce::ValueTree& entry);

    // The first chain built for the strip; later calls change nothing.
    void set_reference_chain (std::shared_ptr<BlockChain> chain);

    void child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void child_order_changed (juce::ValueTree& parent, int old_index, int new_index) override;
    void property_changed (juce::ValueTree& tree, juce::Identifier const& property) override;

    const juce::Identifier strip_name;
    juce::ValueTree strip_tree;
    VexaUndoManager* undo_manager = nullptr;
    Signal<juce::ValueTree&, int> _on_fx_removed;
    Signal<juce::ValueTree&, int> _on_fx_inserted;
    Signal<int, int> _on_order_changed;
    Signal<juce::String> _on_property_changed;
    std::shared_ptr<LockWithCounter> state_lock;
    std::shared_ptr<ModulationRegistry> modulation_registry;
    // Used only to look up blocks, their sort orders and their parameters.
    std::shared_ptr<BlockChain> reference_chain;

private:
    Model* _model = nullptr;

    // Sort order of the entry's block in the reference chain; fallback when there is none.
    int _order_of (const juce::ValueTree& entry, int fallback) const;
};
}
