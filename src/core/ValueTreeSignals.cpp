/*
 * Forwards a value-tree node's listener callbacks to signals. It listens on its own handle of the
 * node from construction to destruction, and passes each callback's arguments unchanged to the
 * matching signal. A property change also goes to _on_own_property_changed when the changed node
 * has the observed node's type.
 */
#include "core/ValueTreeSignals.h"

namespace vexa
{
ValueTreeSignals::ValueTreeSignals (juce::ValueTree observed) : tree (std::move (observed))
{
    tree.addListener (this);
}

ValueTreeSignals::~ValueTreeSignals()
{
    // Unregistering here stops callbacks from reaching a destroyed object.
    tree.removeListener (this);
}

void ValueTreeSignals::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A slot may have destroyed this object with the signal; then its tree is gone too.
    if (_on_property_changed.emit (node, property) == BailoutState::bailed_out)
        return;

    // This compares types, not identity: a node deeper in the subtree with the same type also
    // reaches the second signal.
    if (node.getType() == tree.getType())
        _on_own_property_changed.emit (node, property);
}

void ValueTreeSignals::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    _on_child_added.emit (parent, child);
}

void ValueTreeSignals::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    _on_child_removed.emit (parent, child, index);
}

void ValueTreeSignals::valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index)
{
    _on_child_order_changed.emit (parent, old_index, new_index);
}

void ValueTreeSignals::valueTreeParentChanged (juce::ValueTree& node)
{
    _on_parent_changed.emit (node);
}

void ValueTreeSignals::valueTreeRedirected (juce::ValueTree& node)
{
    _on_redirected.emit (node);
}
}
