/*
 * Re-synthesizes an audio file on a worker thread behind a modal progress dialog with a cancel
 * button. run_modal checks the path, builds the dialog on the stack and blocks in runThread. run
 * performs the Decomposer analysis and posts a valid result to the message thread, where the
 * callback runs only if the dialog still exists. Afterwards run_modal logs the outcome and shows
 * an error when the loop ended without a cancel but the analysis failed.
 */
#include "ui/widgets/DecomposerWidget.h"

#include "core/PluginLog.h"
#include "sources/Decomposer.h"
#include "ui/framework/NamedColour.h"
#include "ui/framework/PluginUi.h"

namespace vexa
{
void DecomposerWidget::run_modal (const juce::String& path, PluginUi& editor, ResultCallback on_result, int osc, bool use_v2,
                                  const juce::String& colour_name)
{
    // A missing, relative or non-file path returns with no dialog, log entry or callback.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    const int log_id = editor.get_instance_id();
    juce::Component::SafePointer<PluginUi> editor_alive (&editor);
    bool finished = false, ended_normally = false;
    {
        DecomposerWidget dialog (path, editor, std::move (on_result), osc, use_v2, colour_name);
#if JUCE_MODAL_LOOPS_PERMITTED
        // Without modal loops, finished stays false and no error is ever shown.
        finished = dialog.runThread();
#endif
        ended_normally = finished && dialog.succeeded.load();
    }
    // The host may have closed the editor while the loop ran: from here on only its log id is used.
    plugin_log().log (ended_normally ? "Re-synthesize thread ended normally." : "Re-synthesize thread was aborted.", log_id);
    // runThread returns false on cancel, so a cancelled run is logged as aborted but shows no
    // error.
    if (finished && ! ended_normally && editor_alive != nullptr)
        editor_alive->show_error_message ("The file could not be re-synthesized.");
}

DecomposerWidget::DecomposerWidget (const juce::String& path, PluginUi& editor_, ResultCallback callback, int osc_, bool use_v2_,
                                    const juce::String& colour_name)
    : juce::ThreadWithProgressWindow ("RE-SYNTHESIZE ... ", true, true, 10000, "CANCEL", &editor_),
      file (path),
      editor (editor_),
      on_result (std::move (callback)),
      use_v2 (use_v2_),
      osc (osc_),
      log_id (editor_.get_instance_id())
{
    self = this;
    auto* window = getAlertWindow();
    window->setColour (juce::AlertWindow::backgroundColourId, NamedColour ("panel_back_clr").get());
    window->setColour (juce::AlertWindow::textColourId, NamedColour ("red").get());
    window->setColour (juce::AlertWindow::outlineColourId, NamedColour ("shade3").get());

    // On the default look-and-feel on purpose: the dialog's parts are made from it.
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::Colour given = NamedColour (colour_name).get();
    lf.setColour (juce::TextButton::buttonColourId, NamedColour ("panel_back_clr").get());
    lf.setColour (juce::ComboBox::outlineColourId, given);
    lf.setColour (juce::TextButton::textColourOnId, given);
    lf.setColour (juce::TextButton::textColourOffId, given);
    lf.setColour (juce::ProgressBar::backgroundColourId, NamedColour ("panel_back_clr").get());
    lf.setColour (juce::ProgressBar::foregroundColourId, NamedColour (use_v2 ? "pos_bar_v2" : "decomp_progress").get());

    // The title's text was laid out with the colours at construction.
    window->sendLookAndFeelChange();

    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            // Each button in the alert window gets this listener, so any press asks the worker to
            // stop.
            button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
            button->addListener (this);
        }

    const auto editor_bounds = editor.getScreenBounds();
    // With a 1000 pixel wide editor, the dialog shifts 110 pixels left for osc 1 and 300 right
    // otherwise. Its top lands 15% of the editor height below the editor's top: 290 for an editor
    // at y = 200 that is 600 tall.
    const int step = (int) (0.1 * editor_bounds.getWidth());
    const int dx = osc == 1 ? (int) (step * -1.1) : 3 * step;
    const int y = editor_bounds.getY() - (int) (editor_bounds.getHeight() * -0.15);
    window->setBounds (window->getScreenX() + dx, y, window->getWidth(), window->getHeight());
}

DecomposerWidget::~DecomposerWidget()
{
    // A result still on its way to the message thread finds no dialog and is dropped.
    masterReference.clear();
    for (auto* child : getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->removeListener (this);
    // Waits up to 10 seconds for the worker before the members it reads go away.
    stopThread (10000);
    on_result = nullptr;
}

void DecomposerWidget::buttonClicked (juce::Button*)
{
    signalThreadShouldExit();
}

void DecomposerWidget::run()
{
    // The engine keeps a pointer to this local, which stays valid because the engine is released
    // before run returns.
    int engine_log_id = log_id;
    auto engine = std::make_shared<Decomposer> (&engine_log_id);
    engine->attach_to_progress_window (this);

    auto result = engine->decompose (file, use_v2 ? 2 : 1, osc);
    engine.reset();

    // A cancelled or failed analysis may still return a partial set: it must never reach the sound.
    if (result == nullptr || ! result->is_valid() || threadShouldExit())
        return;

    // succeeded is set before posting, so run_modal sees success even if the callback is later
    // dropped.
    succeeded = true;
    // The lambda copies the weak self and the callback and never reads the dialog's members.
    juce::MessageManager::callAsync ([self = self, callback = on_result, result] {
        if (self.get() != nullptr && callback)
            callback (result);
    });
}
}
