/*
 * Tests the controller for the editor's remaining controls: the wave drag handle, panic, the
 * version label, the tooltip switch, the MPE display margins, FX send greying, the play-mode
 * switches, preset notes and the new-name popup. Tests take widgets from the editor's kit and call
 * update() by hand, setting refresh_countdown to zero where a refresh must happen on that very
 * call. record_a_take writes recorder state straight into the model, so the handle and drag tests
 * run without any audio processing. External drags go through a replaceable performer, which the
 * drag test swaps and then restores.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"

#include "core/ThePluginState.h"
#include "core/VexaUndoManager.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModStripState.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/pages/OtherUix.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/MPEWidget.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
// Runs during static initialisation, before the toolkit's X connection opens; the flag itself is
// never read.
const bool atoms_at_start = make_window_manager_atoms();

class OtherUixTest : public PageTest
{
protected:
    // The controller is looked up again on each call, so a test always reaches the one owned by
    // the current editor.
    OtherUix& uix() { return *editor->uixs->get<OtherUix>(); }

    // The recorder as the audio thread leaves it after the first notes.
    void record_a_take()
    {
        auto& recorder = model().recorder;
        recorder.prepare (48000.0);
        // The state is set to recording and given a length of 480 samples, which is 10 ms at 48000
        // Hz; the prepare call before it sets the rate.
        recorder.state.store (Recorder::recording);
        recorder.take.length.store (480);
    }
};
}

TEST_F (OtherUixTest, WaveDragHandleTurnsActiveAtTheFirstUpdateAfterARecording)
{
    auto* handle = widget<SvgActionButton> ("wave_drag");
    ASSERT_NE (handle, nullptr);
    // Before any take, both colours are "shade4" and the tooltip explains how to get a take.
    uix().update();
    EXPECT_EQ (handle->off_clr.name, "shade4");
    EXPECT_EQ (handle->on_clr.name, "shade4");
    EXPECT_EQ (handle->get_tooltip(), "After you played a note you can drag from here a wav file of the last played note(s)");

    record_a_take();
    // The same update that sees the take switches both colours to "acc_2" and changes the tooltip.
    uix().update();
    EXPECT_EQ (handle->off_clr.name, "acc_2");
    EXPECT_EQ (handle->on_clr.name, "acc_2");
    EXPECT_EQ (handle->get_tooltip(), "Drag from here to get the last played note(s) as wav file");
}

TEST_F (OtherUixTest, WaveDragWritesTheTakeAndStartsAnExternalDragOnlyWhenThereIsOne)
{
    juce::StringArray dragged;
    auto saved = Recording::drag_performer();
    // The replacement collects the paths and reports success, so no real drag starts.
    Recording::drag_performer() = [&] (const juce::StringArray& files) { dragged.addArray (files); return true; };

    auto* handle = widget<Layoutable> ("wave_drag");
    handle->observer._on_left_mouse_down.emit();
    pump_message_loop (50);
    // With no take, a press must not start a drag.
    EXPECT_TRUE (dragged.isEmpty());

    record_a_take();
    handle->observer._on_left_mouse_down.emit();
    // Writing the take and starting the drag complete later on the message loop, so the test waits
    // up to two seconds for exactly one wav path that exists on disk.
    pump_until ([&] { return ! dragged.isEmpty(); }, 2000);
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_TRUE (juce::File (dragged[0]).existsAsFile());
    EXPECT_TRUE (dragged[0].endsWith (".wav"));
    Recording::drag_performer() = saved;
}

TEST_F (OtherUixTest, PanicReachesTheModelAtOnceAndTwiceMore)
{
    auto& flag = model().limiter_reset_requested;
    flag.store (false);
    press ("panic");
    // The flag is cleared after each arrival, so each of the three rounds counts a separate
    // request, and each must arrive within a second.
    for (int call = 1; call <= 3; ++call)
    {
        EXPECT_TRUE (pump_until ([&] { return flag.load(); }, 1000)) << "call " << call;
        flag.store (false);
    }
    pump_message_loop (300);
    // Three hundred milliseconds more with no request shows that panic stops after three.
    EXPECT_FALSE (flag.load()) << "a fourth panic";
}

TEST_F (OtherUixTest, VersionAndTooltipsSwitchFollowTheSetting)
{
    EXPECT_EQ (widget<TextLabel> ("version")->text, "1.05");

    auto* button = widget<TextToggleButton> ("tooltips_on");
    auto& settings = editor->get_settings();
    // The toggle writes the setting at once, with no update call in between.
    button->on_new_state.emit (false);
    EXPECT_FALSE (settings.getBoolValue ("SHOW_TOOLTIPS", true));

    // A change made elsewhere shows within eleven updates.
    settings.setValue ("SHOW_TOOLTIPS", true);
    // Eleven update calls in a row; this is the span the test allows before it expects the setting
    // change to show.
    for (int i = 0; i < 11; ++i)
        uix().update();
    EXPECT_TRUE (button->getToggleState());
}

TEST_F (OtherUixTest, KeytrackPageShiftsTheMpeDisplayMarginsOtherSourcesClearThem)
{
    auto& strip = *model().mod_strip_state;
    auto* tabs = widget<TabbedLayout> ("mod_tab");
    auto* display = widget<MPEWidget> ("mpe_display");
    ASSERT_NE (display, nullptr);
    // A marker value: if it survives an update, the margins were left alone.
    display->geometry.L = 0.3f;

    // No source shown: the margins stay.
    uix().deselect_mod_src();
    // Setting refresh_countdown to zero makes this update run the refresh instead of waiting for
    // its count.
    uix().refresh_countdown = 0;
    uix().update();
    EXPECT_EQ (display->geometry.L, 0.3f);

    struct Case { const char* type; float l; float r; };
    // A KEYTRACK page moves the margins to 0.04 on the left and 0.15 on the right; a CFO page sets
    // both to zero.
    for (auto c : { Case { "KEYTRACK", 0.04f, 0.15f }, Case { "CFO", 0.0f, 0.0f } })
    {
        const auto id = strip.add_mod_src (c.type).getProperty ("object_id").toString();
        ASSERT_TRUE (id.isNotEmpty()) << c.type;
        // A placeholder TestWidget tab named by the source's object_id is added only when none
        // exists yet, so select_tab has a tab to pick.
        if (! tabs->get_tab_names().contains (id))
            tabs->add_tab (new TestWidget(), id);
        tabs->select_tab (id);
        uix().refresh_countdown = 0;
        uix().update();
        EXPECT_FLOAT_EQ (display->geometry.L, c.l) << c.type;
        EXPECT_FLOAT_EQ (display->geometry.R, c.r) << c.type;
    }
}

TEST_F (OtherUixTest, FxSendIsGreyedWhileTheFxChainIsEmpty)
{
    auto* send = widget<Layoutable> ("fx1_send_lo");
    ASSERT_NE (send, nullptr);
    // The grey state is cleared first, so the assert shows that update itself greys the send while
    // the fresh processor's FX chain is empty.
    send->set_greyed_out (false);
    uix().update();
    EXPECT_TRUE (send->is_greyed_out());
}

TEST_F (OtherUixTest, PlaySwitchesGreyWhatTheyDisableButNeverThemselves)
{
    struct Case { float mono, porta; bool gliss_grey, time_grey; };
    // With mono off, both the porta button and leg_time are greyed; with mono on and porta off,
    // only leg_time is greyed; with both on, nothing is greyed.
    const Case cases[] = { { 0, 0, true, true }, { 0, 1, true, true }, { 1, 0, false, true }, { 1, 1, false, false } };
    for (const auto& c : cases)
    {
        uix().set_param_value ("mono_mode", c.mono);
        uix().set_param_value ("porta_mode", c.porta);
        EXPECT_FALSE (widget<Layoutable> ("mono_btn")->is_greyed_out()) << c.mono << c.porta;
        EXPECT_EQ (widget<Layoutable> ("porta_btn")->is_greyed_out(), c.gliss_grey) << c.mono << c.porta;
        EXPECT_EQ (widget<Layoutable> ("leg_time")->is_greyed_out(), c.time_grey) << c.mono << c.porta;
    }
}

TEST_F (OtherUixTest, LeavingTheNotesUnchangedMakesNoUndoStep)
{
    auto* notes = widget<TextEdit> ("preset_notes");
    ASSERT_NE (notes, nullptr);
    auto* um = processor->model->undo_manager;
    um->clearUndoHistory();
    // Losing focus with the text unchanged must record nothing.
    notes->on_focus_lost.emit (notes->getText());
    EXPECT_FALSE (um->canUndo());

    // dontSendNotification changes the box silently, so only the focus-lost signal commits the
    // notes.
    notes->setText ("warm pad, use the mod wheel", juce::dontSendNotification);
    notes->on_focus_lost.emit (notes->getText());
    EXPECT_EQ (model().plugin_state->get_preset_notes(), "warm pad, use the mod wheel");
    EXPECT_EQ (um->getUndoDescription(), "Set Preset-Notes");

    // Notes that arrive with the state reach the box.
    model().plugin_state->set_preset_notes ("from a preset");
    pump_message_loop (50);
    EXPECT_EQ (notes->getText(), "from a preset");
}

TEST_F (OtherUixTest, NamePopupOffersFifteenNamesShortenedAtBlanksAndAKeepEntry)
{
    // The generator cycles through the three proposals. A long name with spaces is cut at a space
    // ("A VERY LONG NAME THAT"), while the long name without spaces stays whole.
    const juce::StringArray proposals { "SHORT ONE", "A VERY LONG NAME THAT GOES ON AND ON", "NOBLANKSATALLINTHISVERYLONGNAME" };
    int next = 0;
    juce::String chosen;
    auto menu = OtherUix::get_new_name_popup ([&] (juce::String n) { chosen = n; }, [&] { return proposals[next++ % 3]; });
    const auto texts = menu_texts (menu, "---");
    // Fifteen names, then the separator, then the entry that keeps the name, for 17 rows in total.
    ASSERT_EQ (texts.size(), 17);
    EXPECT_EQ (texts[0], "SHORT ONE");
    EXPECT_EQ (texts[1], "A VERY LONG NAME THAT");
    EXPECT_EQ (texts[2], "NOBLANKSATALLINTHISVERYLONGNAME");
    EXPECT_EQ (texts[15], "---");
    EXPECT_EQ (texts[16], "NO, THX, I KEEP THE NAME");

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "NO, THX, I KEEP THE NAME")
            it.getItem().action();
    EXPECT_TRUE (chosen.isEmpty());

    // The real generator fills the same shape.
    EXPECT_EQ (menu_texts (OtherUix::get_new_name_popup ([] (juce::String) {}), "---").size(), 17);
}

TEST_F (OtherUixTest, ControlsScreenshot)
{
    editor->addToDesktop (0);
    editor->setVisible (true);
    // The midi button is pressed and a take recorded before the update, so the screenshot shows
    // the handle in its active colours.
    press ("midi_btn");
    record_a_take();
    uix().update();
    save_screenshot (render (*editor), "other_controls");
    editor->removeFromDesktop();
}
}
