#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

// The modal progress window of a re-synthesis: a worker thread analyses an audio file into a set
// of spectral layers while the window shows its progress and offers "CANCEL". The result reaches
// the caller on the message thread, and only when the analysis ran to its end with a usable set.
// Message thread: run_modal, construction, destruction, the result call. Worker thread: run.
namespace vexa
{
class NMFSet;
class PluginUi;

class DecomposerWidget : public juce::ThreadWithProgressWindow, private juce::Button::Listener
{
public:
    using ResultCallback = std::function<void (std::shared_ptr<NMFSet>)>;

    // Blocks until the analysis ended or was cancelled, keeping the editor live meanwhile. A path
    // that does not name an existing file does nothing at all.
    static void run_modal (const juce::String& path, PluginUi& editor, ResultCallback on_result, int osc, bool use_v2,
                           const juce::String& colour_name);

    DecomposerWidget (const juce::String& path, PluginUi& editor, ResultCallback on_result, int osc, bool use_v2,
                      const juce::String& colour_name);
    ~DecomposerWidget() override;

    void run() override;

    juce::String file;
    PluginUi& editor;
    ResultCallback on_result;
    // Written by the worker before it ends, read after runThread returned.
    std::atomic<bool> succeeded { false };
    bool use_v2 = false;
    int osc = 1;

private:
    // The cancel button stops the analysis at once rather than at the window's next tick.
    void buttonClicked (juce::Button*) override;

    int log_id = -1;
    // Made on the message thread, copied by the worker: the worker never touches the master.
    juce::WeakReference<DecomposerWidget> self;
    JUCE_DECLARE_WEAK_REFERENCEABLE (DecomposerWidget)
};
}
