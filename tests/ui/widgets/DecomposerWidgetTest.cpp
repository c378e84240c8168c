#include "ui/widgets/DecomposerWidget.h"

#include "core/VexaUndoManager.h"
#include "sources/NMFSet.h"
#include "support/AnalysisTestSounds.h"
#include "ui/framework/LookAndFeel.h"
#include "ui/pages/PageTestKit.h"

#include <cmath>

namespace vexa
{
namespace
{
// JUCE looks the window-manager atoms up once, when its X connection opens in the test main.
const bool atoms_at_start = test::make_window_manager_atoms();

juce::AlertWindow* open_dialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// What the dialog's bar shows, as a screen reader reads it.
double shown_progress (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
            if (auto* handler = bar->getAccessibilityHandler(); handler != nullptr && handler->getValueInterface() != nullptr)
                return handler->getValueInterface()->getCurrentValue();
    return -1.0;
}

juce::Button* cancel_button (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "CANCEL")
            return button;
    return nullptr;
}

// Looks at the open dialog every 10 ms while the modal loop runs.
struct DialogWatcher : juce::Timer
{
    explicit DialogWatcher (std::function<void (juce::AlertWindow&)> look_) : look (std::move (look_)) { startTimer (10); }
    ~DialogWatcher() override { stopTimer(); }
    void timerCallback() override
    {
        if (auto* window = open_dialog())
            look (*window);
    }
    std::function<void (juce::AlertWindow&)> look;
};
}

class DecomposerWidgetTest : public test::PageTest
{
protected:
    void SetUp() override
    {
        test::PageTest::SetUp();
        // The dialog leaves its colours on the default look-and-feel: one of this test's own.
        juce::LookAndFeel::setDefaultLookAndFeel (&default_look);
        editor->setSize (800, 800);
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        test::PageTest::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::File write_sound (const juce::String& name, const std::vector<float>& sound)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (test::write_wav (file, { sound }, 44100.0));
        return file;
    }

    // A sound four components do not settle on quickly, so the analysis runs for seconds.
    std::vector<float> long_sound()
    {
        auto sound = test::bell_sound (311.0, 44100.0, 4.0);
        const auto vowel = test::vowel_tone (147.0, 44100.0, 4.0);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] += vowel[i] * (float) i / (float) sound.size();
        return sound;
    }

    int lines_with (const juce::String& text) const
    {
        int n = 0;
        for (const auto& line : log_texts (editor->get_instance_id()))
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    // Steady noise under a tone: the factorisation settles within a few hundred steps.
    static std::vector<float> quick_sound()
    {
        auto sound = test::saw_wave (220.0, 44100.0, 0.5);
        juce::Random random (7);
        for (auto& x : sound)
            x = 0.5f * x + 0.3f * (random.nextFloat() - 0.5f);
        return sound;
    }

    juce::String stored_set() { return juce::JSON::toString (model().get_nmf_set()->to_var(), true); }

    LookAndFeel default_look;
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("resynthesis", "");
};

TEST_F (DecomposerWidgetTest, PathsThatAreNoFileOpenNothingCallNothingAndLogNothing)
{
    const juce::String cases[] = { "", folder.getFullPathName(), folder.getChildFile ("missing.wav").getFullPathName(), "relative.wav" };
    for (const auto& path : cases)
    {
        int calls = 0, dialogs = 0;
        DialogWatcher watcher ([&] (juce::AlertWindow&) { ++dialogs; });
        DecomposerWidget::run_modal (path, *editor, [&] (std::shared_ptr<NMFSet>) { ++calls; }, 1, false, "decomp_cancel");
        test::pump_message_loop (50);
        EXPECT_EQ (calls, 0) << path;
        EXPECT_EQ (dialogs, 0) << path;
        EXPECT_EQ (lines_with ("Re-synthesize thread"), 0) << path;
    }
}

// The bar advances while the analysis runs; the result reaches the caller once, on the message
// thread, and applied to the model it plays.
TEST_F (DecomposerWidgetTest, AFullRunShowsProgressAndHandsOverAPlayableSet)
{
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";
    const auto file = write_sound ("short.wav", quick_sound());

    std::vector<double> progress;
    juce::Image shot;
    DialogWatcher watcher ([&] (juce::AlertWindow& window) {
        progress.push_back (shown_progress (window));
        if (shot.isNull() && progress.back() > 0.1)
            shot = window.createComponentSnapshot (window.getLocalBounds());
    });
    std::vector<std::shared_ptr<NMFSet>> results;
    bool on_message_thread = true;
    DecomposerWidget::run_modal (file.getFullPathName(), *editor, [&] (std::shared_ptr<NMFSet> set) {
        on_message_thread = on_message_thread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        results.push_back (set);
        model().undo_manager->begin_transaction ("re-synthesis");
        model().store_nmf_set (set->to_var(), 1);
        model().undo_manager->end_transaction();
    }, 1, false, "decomp_cancel");
    test::pump_message_loop (100);
    if (shot.isValid())
        test::save_screenshot (shot, "decomposer_dialog");

    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (on_message_thread);
    EXPECT_TRUE (results[0]->is_valid());
    ASSERT_GE (progress.size(), 2u);
    EXPECT_GT (*std::max_element (progress.begin(), progress.end()), progress.front());
    EXPECT_EQ (lines_with ("Re-synthesize thread ended normally."), 1);
    EXPECT_EQ (lines_with ("Re-synthesize thread was aborted."), 0);
    EXPECT_EQ (model().get_nmf_set()->name, results[0]->name);
    ASSERT_TRUE (model().get_nmf_set()->is_valid());

    processor->prepareToPlay (48000.0, 512);
    float peak = 0.0f;
    bool finite = true;
    for (int b = 0; b < 40; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 57, 0.9f), 0);
        processor->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && std::isfinite (buffer.getSample (c, i));
                peak = std::max (peak, std::abs (buffer.getSample (c, i)));
            }
    }
    EXPECT_TRUE (finite);
    EXPECT_GT (peak, 0.001f);
}

// The user's cancel ends the analysis at once, and nothing of it reaches the sound or the history.
TEST_F (DecomposerWidgetTest, CancelStopsTheAnalysisWithin100MsAndAppliesNothing)
{
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";
    const auto file = write_sound ("long.wav", long_sound());
    const auto before = stored_set();
    const bool could_undo = model().undo_manager->canUndo();

    bool clicked = false;
    double stop_ms = -1.0;
    DialogWatcher watcher ([&] (juce::AlertWindow& window) {
        if (clicked || shown_progress (window) < 0.01)
            return;
        clicked = true;
        auto* button = cancel_button (window);
        ASSERT_NE (button, nullptr);
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        button->triggerClick();
        // Runs after the click was delivered; the worker needs no message loop to stop.
        juce::MessageManager::callAsync ([&, t0] {
            while (juce::Time::getMillisecondCounterHiRes() - t0 < 2000.0)
            {
                if (lines_with ("Re-synthesizer has been aborted.") > 0)
                {
                    stop_ms = juce::Time::getMillisecondCounterHiRes() - t0;
                    return;
                }
                juce::Thread::sleep (2);
            }
        });
    });
    int calls = 0;
    DecomposerWidget::run_modal (file.getFullPathName(), *editor, [&] (std::shared_ptr<NMFSet>) { ++calls; }, 2, false, "decomp_cancel");
    test::pump_message_loop (100);

    ASSERT_TRUE (clicked);
    EXPECT_GE (stop_ms, 0.0);
    EXPECT_LT (stop_ms, 100.0);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (lines_with ("Re-synthesize thread was aborted."), 1);
    EXPECT_EQ (lines_with ("Re-synthesize thread ended normally."), 0);
    EXPECT_EQ (stored_set(), before);
    EXPECT_EQ (model().undo_manager->canUndo(), could_undo);
}

// An analysis that cannot use the file ends without a set: nothing is applied and the user is told.
TEST_F (DecomposerWidgetTest, AFileThatIsNoSoundAppliesNothingAndSaysSo)
{
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";
    const auto file = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (file.replaceWithText ("not a sound"));
    const auto before = stored_set();

    int calls = 0;
    DecomposerWidget::run_modal (file.getFullPathName(), *editor, [&] (std::shared_ptr<NMFSet>) { ++calls; }, 1, false, "decomp_cancel");
    test::pump_message_loop (50);

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (lines_with ("Re-synthesize thread was aborted."), 1);
    EXPECT_EQ (lines_with ("ERROR - The file could not be re-synthesized."), 1);
    EXPECT_EQ (stored_set(), before);
}

// The host closes the editor while the dialog is open and the analysis then fails: the dialog ends
// and the failure is only logged, nothing touches the closed editor.
TEST_F (DecomposerWidgetTest, ClosingTheEditorDuringTheAnalysisEndsItQuietly)
{
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";
    const auto file = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (file.replaceWithText ("not a sound"));
    const int id = editor->get_instance_id();

    int calls = 0;
    DialogWatcher watcher ([&] (juce::AlertWindow&) { editor.reset(); });
    DecomposerWidget::run_modal (file.getFullPathName(), *editor, [&] (std::shared_ptr<NMFSet>) { ++calls; }, 1, false, "decomp_cancel");
    test::pump_message_loop (50);

    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (calls, 0);
    const auto lines = log_texts (id).joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("Re-synthesize thread was aborted.")) << lines;
    EXPECT_FALSE (lines.contains ("The file could not be re-synthesized.")) << lines;
}

// Oscillator 1's dialog sits left of the editor's centre and oscillator 2's well to the right,
// both 15 % of the editor's height below its top; the dialog keeps its look.
TEST_F (DecomposerWidgetTest, TheDialogSitsBesideItsOscillatorInItsColours)
{
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";
    const auto file = write_sound ("long.wav", long_sound());

    struct Case { int osc; bool v2; int dx; const char* bar; };
    const Case cases[] = { { 1, false, -88, "decomp_progress" }, { 2, true, 240, "pos_bar_v2" } };
    for (auto& c : cases)
    {
        juce::Rectangle<int> bounds;
        juce::String title;
        int title_inked = 0;
        DialogWatcher watcher ([&] (juce::AlertWindow& window) {
            if (! bounds.isEmpty())
                return;
            bounds = window.getBounds();
            title = window.getName();
            title_inked = 0;
            const auto shot = window.createComponentSnapshot ({ 0, 0, window.getWidth(), 50 });
            for (int y = 0; y < shot.getHeight(); ++y)
                for (int x = 0; x < shot.getWidth(); ++x)
                    title_inked += shot.getPixelAt (x, y) == NamedColour ("red").get() ? 1 : 0;
            if (auto* button = cancel_button (window))
                button->triggerClick();
        });
        DecomposerWidget::run_modal (file.getFullPathName(), *editor, [] (std::shared_ptr<NMFSet>) {}, c.osc, c.v2,
                                     c.v2 ? "pos_bar_v2" : "decomp_cancel");
        EXPECT_EQ (title, "RE-SYNTHESIZE ... ");
        EXPECT_GT (title_inked, 20) << "the title is written in the dialog's text colour";
        EXPECT_EQ (bounds.getX(), 400 - bounds.getWidth() / 2 + c.dx) << c.osc;
        EXPECT_EQ (bounds.getY(), 120) << c.osc;
        EXPECT_EQ (default_look.findColour (juce::ProgressBar::foregroundColourId), NamedColour (c.bar).get()) << c.osc;
        EXPECT_EQ (default_look.findColour (juce::TextButton::buttonColourId), NamedColour ("panel_back_clr").get());
    }
}

// A result that arrives after its dialog was closed is dropped; one that arrives while the dialog
// is open is handed on.
TEST_F (DecomposerWidgetTest, AResultArrivingAfterTheDialogClosedIsDropped)
{
    const auto file = write_sound ("short.wav", quick_sound());
    for (const bool close_first : { true, false })
    {
        int calls = 0;
        auto dialog = std::make_unique<DecomposerWidget> (file.getFullPathName(), *editor,
                                                          [&] (std::shared_ptr<NMFSet>) { ++calls; }, 1, false, "decomp_cancel");
        dialog->run();   // the worker's body, here, so the result is posted before anything else runs
        if (close_first)
            dialog.reset();
        test::pump_message_loop (50);
        EXPECT_EQ (calls, close_first ? 0 : 1) << close_first;
    }
}
}
