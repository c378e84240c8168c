#pragma once

#include "core/Logging.h"
#include "core/Signal.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vexa
{
// The one undo manager of a plug-in instance: JUCE's manager with named transactions that are
// logged and announced. Message thread only; it takes no lock (the state tree's writers hold
// the state lock around structural edits).
class VexaUndoManager : public juce::UndoManager, public juce::ChangeListener, public Logging
{
public:
    // Keeps the oldest steps until the history holds more than max_units units and more than
    // min_transactions transactions together (JUCE's meaning of both limits).
    VexaUndoManager (int log_instance_id, int max_units, int min_transactions);
    ~VexaUndoManager() override;

    // The next undoable write opens a step with this name. Ends are not matched against begins.
    void begin_transaction (const juce::String& name);
    // Bookkeeping only: writes after it join the transaction begun last.
    void end_transaction();

    // The history may have changed: after writes, undo, redo or clearing, possibly several at once.
    Signal<> _on_action { "VexaUndoManager::_on_action" };
    Signal<juce::String> _on_new_transaction { "VexaUndoManager::_on_new_transaction" };

    bool _log_new_transactions = true;
    bool _log_actions = false;
    bool _track_transactions = true;
    int _transaction_depth = 0;
    juce::String _current_transaction_name;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
};
}
