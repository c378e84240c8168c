/*
 * Drives the undo and redo buttons. The plugin-state step makes every undo-manager action refresh
 * the buttons' enabled state and tooltips. The user-action step connects mouse down on "undo" and
 * "redo". init_the_ui emits the action signal once so the buttons start out correct. _perform runs
 * one step under the state lock, between the model's switch signals and inside the state's
 * undo/redo transaction.
 */
#include "ui/pages/UndoUix.h"

#include "core/LockWithCounter.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "model/TheModel.h"

namespace vexa
{
void UndoUix::init_respond_to_pluginstate()
{
    if (editor != nullptr && editor->undo_manager != nullptr)
        editor->undo_manager->_on_action.add_connection (this, [this] { refresh_buttons(); });
}

void UndoUix::init_respond_to_useractions()
{
    if (auto* l = get<Layoutable> ("undo"))
        l->observer._on_mouse_down.add_connection (this, [this] { perform_undo(); });
    if (auto* l = get<Layoutable> ("redo"))
        l->observer._on_mouse_down.add_connection (this, [this] { perform_redo(); });
}

void UndoUix::init_the_ui()
{
    // Emits to every listener of the signal, not just this page.
    if (editor != nullptr && editor->undo_manager != nullptr)
        editor->undo_manager->_on_action.emit();
}

void UndoUix::refresh_buttons()
{
    auto* um = editor != nullptr ? editor->undo_manager : nullptr;
    if (um == nullptr)
        return;
    if (auto* b = get<juce::Button> ("undo"))
        b->setEnabled (um->canUndo());
    if (auto* b = get<juce::Button> ("redo"))
        b->setEnabled (um->canRedo());
    update_undo_tooltips();
}

void UndoUix::update_undo_tooltips()
{
    auto* um = editor != nullptr ? editor->undo_manager : nullptr;
    if (um == nullptr)
        return;
    if (auto* l = get<Layoutable> ("undo"))
        l->set_tooltip (um->canUndo() ? "Click to UNDO the last action: " + um->getUndoDescription() : juce::String ("There is no UNDO possible."));
    if (auto* l = get<Layoutable> ("redo"))
        l->set_tooltip (um->canRedo() ? "Click to REDO the last undone action: " + um->getRedoDescription()
                                      : juce::String ("There is no REDO possible."));
}

void UndoUix::_perform (bool undo)
{
    auto* um = editor != nullptr ? editor->undo_manager : nullptr;
    if (um == nullptr || model == nullptr)
        return;
    const juce::String word = undo ? "undo" : "redo";

    // The lock is optional. When taken, it is held until return and covers the check, the step,
    // the signals and the message.
    std::unique_ptr<ScopedStateLock> lock;
    if (model->state_lock != nullptr)
        lock = std::make_unique<ScopedStateLock> (*model->state_lock);

    // Checked only after the lock is taken.
    if (undo ? ! um->canUndo() : ! um->canRedo())
        return;
    const auto name = undo ? um->getUndoDescription() : um->getRedoDescription();
    log (word + ": " + name);

    model->_on_state_switch_begin.emit();
    if (model->state != nullptr)
        model->state->begin_undo_redo_transaction();
    // Notes of the previous sound must not hang over into the one that returns.
    const bool sound_switch = name == "switch sound";
    // panic runs both before and after the step, so no note survives either side of a "switch
    // sound".
    if (sound_switch)
        model->panic();
    if (undo)
        um->undo();
    else
        um->redo();
    if (sound_switch)
        model->panic();
    if (model->state != nullptr)
        model->state->end_undo_redo_transaction();
    model->_on_state_switch_end.emit();

    // Tells the user which step ran, by its description.
    editor->show_message ((undo ? "Performed UNDO: " : "Performed REDO: ") + name);
    log (word + ": " + name + " DONE ==============");
}
}
