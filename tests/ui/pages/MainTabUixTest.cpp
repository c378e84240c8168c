/*
 * Tests the main tab controller through the whole editor. Pressing each header button must switch
 * the tabbed layout, store the button's name in the model's main_tab value and colour only that
 * button's indicator. Further tests check that the choice survives building a new editor, and that
 * a page selected directly on the layout keeps the model and indicators in step. They also check
 * that unknown names and presses during a load are ignored, that switched-off chains grey out, and
 * what the modulation and browse buttons do.
 */
#include "ui/pages/PageTestKit.h"

#include "modulation/ModStripState.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/pages/MainTabUix.h"

namespace vexa::test
{
namespace
{
// Runs once at static initialisation; the first test asserts the result, so a failure shows up as
// a test failure.
const bool atoms_at_start = make_window_manager_atoms();

using MainTabUixTest = PageTest;
}

TEST_F (MainTabUixTest, EveryTabButtonShowsItsPageAndLightsOnlyItsIndicator)
{
    ASSERT_TRUE (atoms_at_start);
    // The editor goes onto the desktop so the selected page can report isShowing; it is taken off
    // again at the end.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* tabs = widget<TabbedLayout> ("main_tabs");
    ASSERT_NE (tabs, nullptr);
    // A new instance opens on the oscillator page.
    EXPECT_EQ (tabs->get_current_tab_name(), "osc1_tab");

    const juce::StringArray buttons { "browse_btn", "midi_btn", "osc1_btn", "fil_btn", "fx1_btn", "mod_btn" };
    for (auto& b : buttons)
    {
        press (b);
        // The page name comes from the button name, for example "fil_btn" becomes "fil" and then
        // "fil_tab".
        const auto page = b.upToFirstOccurrenceOf ("_btn", false, false) + "_tab";
        EXPECT_EQ (tabs->get_current_tab_name(), page) << b;
        EXPECT_TRUE (widget (page)->isShowing()) << b;
        EXPECT_EQ (model().main_tab.value, b);
        for (auto& other : buttons)
            EXPECT_EQ (widget<Layoutable> (other + "_indicator")->frame_clr.name, other == b ? "acc_2" : "invisible") << b << " " << other;
        save_screenshot (render (*editor), "main_tab_" + page);
    }
    editor->removeFromDesktop();
}

TEST_F (MainTabUixTest, TheChosenTabSurvivesReopeningTheEditor)
{
    press ("fil_btn");
    // A new editor on the same processor and state must restore "fil_tab" from the model rather
    // than open on the default page.
    editor = std::make_unique<TheUi> (*processor, *processor->model->value_tree_state);
    EXPECT_EQ (widget<TabbedLayout> ("main_tabs")->get_current_tab_name(), "fil_tab");
}

TEST_F (MainTabUixTest, PagesThatDoNotComeFromTheButtonsStillUpdateModelAndLooks)
{
    widget<TabbedLayout> ("main_tabs")->select_tab ("fx1_tab");
    EXPECT_EQ (model().main_tab.value, "fx1_btn");
    EXPECT_EQ (widget<Layoutable> ("fx1_btn_indicator")->frame_clr.name, "acc_2");
    EXPECT_EQ (widget<Layoutable> ("osc1_btn_indicator")->frame_clr.name, "invisible");

    // An unknown button and a press during a preset load change nothing.
    auto* tabs = editor->uixs->get<MainTabUix>();
    // "nope_btn" has no page, and the midi press happens while loading is set, so the checks below
    // must still find fx1.
    tabs->switch_to_tab ("nope_btn");
    model().loading = true;
    tabs->switch_to_tab ("midi_btn");
    model().loading = false;
    EXPECT_EQ (widget<TabbedLayout> ("main_tabs")->get_current_tab_name(), "fx1_tab");
    EXPECT_EQ (model().main_tab.value, "fx1_btn");
}

TEST_F (MainTabUixTest, SwitchedOffChainsAreGreyedOutWithTheirButtons)
{
    // What a switch leaves working stays as it is.
    struct Case { const char* param; juce::StringArray widgets; juce::StringArray never; };
    // Each case names the widgets that grey with the switch and, in never, widgets that must stay
    // usable; with midi_on off, the MIDI page and its rows remain active.
    const Case cases[] = { { "fil_on", { "fil_tab", "fil_on", "fil_btn", "fil_btn_indicator" }, {} },
                           { "osc1_chain_on", { "osc1_strip", "osc1_mix_lo", "osc1_on", "osc1_btn", "osc1_btn_indicator" }, {} },
                           { "midi_on", { "midi_strip", "midi_on", "midi_btn", "midi_btn_indicator" },
                             { "midi_tab", "play_row", "mono_btn", "setup_panel", "notes_row" } } };
    auto* tabs = editor->uixs->get<MainTabUix>();
    for (const auto& c : cases)
    {
        auto param = processor->model->get_param (c.param);
        ASSERT_NE (param, nullptr) << c.param;
        for (float v : { 0.0f, 1.0f })
        {
            tabs->set_param_value (c.param, v);
            for (auto& w : c.widgets)
                EXPECT_EQ (widget<Layoutable> (w)->is_greyed_out(), v < 0.5f) << c.param << " " << w;
            for (auto& w : c.never)
                EXPECT_FALSE (widget<Layoutable> (w)->is_greyed_out()) << c.param << " " << w;
        }
    }
}

TEST_F (MainTabUixTest, TheModulationButtonReturnsItsPageToNoSource)
{
    auto* mod_tabs = widget<TabbedLayout> ("mod_tab");
    ASSERT_NE (mod_tabs, nullptr);
    // A stale source is set first so the press has something to reset to "NOSRC".
    model().mod_strip_state->_selected_mod_src_uuid->set ("some source");
    press ("mod_btn");
    EXPECT_EQ (widget<TabbedLayout> ("main_tabs")->get_current_tab_name(), "mod_tab");
    EXPECT_EQ (mod_tabs->get_current_tab_name(), "NOSRC");
    EXPECT_EQ (model().mod_strip_state->_selected_mod_src_uuid->value, "NOSRC");
}

TEST_F (MainTabUixTest, TheBrowserTitleOpensTheBrowser)
{
    press ("browse_top");
    EXPECT_EQ (widget<TabbedLayout> ("main_tabs")->get_current_tab_name(), "browse_tab");
}
}
