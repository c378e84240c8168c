#pragma once

#include "core/Signal.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
// Re-emits the listener callbacks of one value-tree node as signals, so that followers of a
// branch connect like anywhere else. Runs on the thread that changes the tree, as a rule the
// message thread.
class ValueTreeSignals : public juce::ValueTree::Listener
{
public:
    // Keeps its own handle on the node, which keeps the node alive.
    explicit ValueTreeSignals (juce::ValueTree observed);
    ~ValueTreeSignals() override;

    ValueTreeSignals (const ValueTreeSignals&) = delete;
    ValueTreeSignals& operator= (const ValueTreeSignals&) = delete;

    const juce::ValueTree& get_tree() const noexcept { return tree; }

private:
    juce::ValueTree tree;

public:
    Signal<juce::ValueTree&, juce::Identifier const&> _on_property_changed;      // anywhere in the subtree
    Signal<juce::ValueTree&, juce::Identifier const&> _on_own_property_changed;  // on nodes of the observed type
    Signal<juce::ValueTree&, juce::ValueTree&> _on_child_added;                  // (parent, child)
    Signal<juce::ValueTree&, juce::ValueTree&, int> _on_child_removed;           // (parent, child, former index)
    Signal<juce::ValueTree&, int, int> _on_child_order_changed;                  // (parent, old index, new index)
    Signal<juce::ValueTree&> _on_parent_changed;
    Signal<juce::ValueTree&> _on_redirected;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index) override;
    void valueTreeParentChanged (juce::ValueTree& node) override;
    void valueTreeRedirected (juce::ValueTree& node) override;
};
}
