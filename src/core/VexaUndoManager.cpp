/*
 * Wraps JUCE's undo manager. It listens to its own change broadcasts and re-emits them as
 * _on_action. begin_transaction opens a JUCE transaction and emits _on_new_transaction, with
 * optional depth and name tracking and logging around it.
 */
#include "core/VexaUndoManager.h"

namespace vexa
{
VexaUndoManager::VexaUndoManager (int log_instance_id, int max_units, int min_transactions)
    : juce::UndoManager (max_units, min_transactions), Logging (log_instance_id, false)
{
    addChangeListener (this);
}

VexaUndoManager::~VexaUndoManager()
{
    removeChangeListener (this);
}

void VexaUndoManager::begin_transaction (const juce::String& name)
{
    if (_track_transactions)
    {
        // The depth counts begins minus ends while tracking is on, without any check, so it can
        // grow or go negative.
        ++_transaction_depth;
        _current_transaction_name = name;
        log ("VexaUndoManager: transaction started: " + name);
    }

    // The transaction is opened before the signal, so slots already see it.
    beginNewTransaction (name);
    _on_new_transaction.emit (name);

    if (_log_new_transactions)
        log ("New UNDO transaction: " + name);
}

void VexaUndoManager::end_transaction()
{
    if (! _track_transactions)
        return;

    --_transaction_depth;
    log ("VexaUndoManager: transaction ended: " + _current_transaction_name);
    _current_transaction_name = {};
}

void VexaUndoManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A bail-out means a slot destroyed this object, so nothing more is touched.
    if (_on_action.emit() == BailoutState::bailed_out)
        return;

    if (_log_actions)
        log ("New UNDO action");
}
}
