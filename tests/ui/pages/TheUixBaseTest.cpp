/*
 * Tests the helpers that page controllers inherit from TheUixBase. It covers clamped parameter
 * writes, layout properties that relayout only on change, on/off greying and logging of missing
 * widgets. It also checks that handlers and menu actions die with the controller, and covers the
 * tempo and sync-rate menus and the tempo and LFO rate labels. shape_of flattens a menu's top
 * level into item names and a column count. This lets menu layouts be checked without showing
 * them.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"

#include "core/VexaUndoManager.h"
#include "modulation/LfoFreq.h"
#include "params/PluginParam.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/pages/TheUixBase.h"

namespace vexa::test
{
namespace
{
// Runs make_window_manager_atoms once during static initialisation, before any test.
const bool atoms_at_start = make_window_manager_atoms();

using TheUixBaseTest = PageTest;

struct MenuShape
{
    juce::StringArray names;
    int columns = 1;
};

// Columns start at 1, and a break adds one only when another item follows it. With A(break) B
// C(break), A leaves a break pending, B adds a column (2), and C's break is never counted. The
// iterator is not recursive, so submenu items are not listed.
MenuShape shape_of (const juce::PopupMenu& menu)
{
    MenuShape shape;
    bool break_pending = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        // A break after the last item opens no column.
        shape.columns += break_pending ? 1 : 0;
        shape.names.add (item.text);
        break_pending = item.shouldBreakAfter;
    }
    return shape;
}

// Counts re-layouts of a widget made in code.
struct CountingWidget : TestWidget
{
    // Counts resized calls, which is how a relayout shows up here.
    void resized() override { ++layouts; }
    int layouts = 0;
};
}

TEST_F (TheUixBaseTest, ParameterValuesAreClampedToTheNormalisedRange)
{
    TheUixBase base (editor.get());
    // 1.7 is cut to 1 and -0.2 raised to 0, while 0.25 lies inside the range and is stored
    // unchanged.
    const std::pair<float, float> cases[] = { { 1.7f, 1.0f }, { -0.2f, 0.0f }, { 0.25f, 0.25f } };
    for (auto [given, stored] : cases)
    {
        base.set_param_value ("osc1_gain", given);
        EXPECT_NEAR (processor->model->get_param ("osc1_gain")->get_value01(), stored, 1e-6f) << given;
    }
    // An unknown parameter reads as off.
    EXPECT_FALSE (base.is_param_on ("no such parameter"));
}

TEST_F (TheUixBaseTest, LayoutPropertiesRelayoutOnlyWhenTheyChange)
{
    TheUixBase base (editor.get());
    CountingWidget w;
    editor->kit.add ("counting", &w, false);
    // Writing the widget's current colour name back is no change, so no relayout happens.
    base.set_layout_property ("counting", "frame_clr", w.frame_clr.name);
    EXPECT_EQ (w.layouts, 0);
    base.set_layout_property ("counting", "frame_clr", "acc_2");
    EXPECT_EQ (w.layouts, 1);
    EXPECT_EQ (w.frame_clr.name, "acc_2");
}

TEST_F (TheUixBaseTest, OnOffConnectionGreysOutAtOnceAndFollowsTheParameter)
{
    TheUixBase base (editor.get());
    TestWidget w;
    editor->kit.add ("switched", &w, false);
    base.set_param_value ("fil_on", 0.0f);
    // The parameter is already off before connecting, so greying must happen at connect time, not
    // only on a later change.
    base.connect_on_off ("fil_on", "switched");
    EXPECT_TRUE (w.is_greyed_out());
    base.set_param_value ("fil_on", 1.0f);
    EXPECT_FALSE (w.is_greyed_out());
}

TEST_F (TheUixBaseTest, MissingWidgetsAreLoggedAndLeftAlone)
{
    TheUixBase base (editor.get());
    // get returns nullptr both for an unknown id and for a widget that is not of the asked type.
    EXPECT_EQ (base.get<juce::Button> ("no such widget"), nullptr);
    // A widget of another kind counts as missing.
    EXPECT_EQ (base.get<juce::Button> ("setup_label"), nullptr);
    base.set_label_text ("no such widget", "x");
    base.set_slider_text ("no such slider", "x");
    base.connect_on_off ("fil_on", "no such widget");
    // The helpers report failures to the plugin log file rather than throwing.
    const auto log = plugin_log().get_log_file().loadFileAsString();
    EXPECT_TRUE (log.contains ("UixSet failed"));
    EXPECT_TRUE (log.contains ("cant set slider text new_text=x slider_uid=no such slider"));
}

TEST_F (TheUixBaseTest, HandlersEndWithTheController)
{
    int clicks = 0;
    {
        TheUixBase base (editor.get());
        // The handler is tied to base, which is destroyed at the end of this block.
        base.on_click ("undo", [&] { ++clicks; });
        press ("undo");
        EXPECT_EQ (clicks, 1);
    }
    // The controller is gone, so the press reaches no handler and the count stays at 1.
    press ("undo");
    EXPECT_EQ (clicks, 1);
}

TEST_F (TheUixBaseTest, MenuChoicesArrivingAfterTheControllerIsGoneAreDropped)
{
    juce::PopupMenu shown;
    // Captures the menu instead of showing it; desktop is static, so it is reset at the end to
    // spare later tests.
    TheUixBase::desktop.show_popup = [&shown] (juce::PopupMenu& menu, juce::Component*, int) { shown = menu; };
    int chosen = 0;
    juce::PopupMenu menu, sub;
    menu.addItem ("TOP", [&chosen] { ++chosen; });
    sub.addItem ("INNER", [&chosen] { ++chosen; });
    menu.addSubMenu ("MORE", sub);
    auto base = std::make_unique<TheUixBase> (editor.get());
    base->run_popup (menu, nullptr, 1);

    const auto choose_all = [&shown] {
        // Walking recursively reaches INNER inside the submenu, so both actions run and the count
        // reaches 2.
        for (juce::PopupMenu::MenuItemIterator it (shown, true); it.next();)
            if (it.getItem().action)
                it.getItem().action();
    };
    choose_all();
    EXPECT_EQ (chosen, 2);
    // After the controller is destroyed the wrapped actions still run but do nothing, so the count
    // stays 2.
    base.reset();
    choose_all();
    EXPECT_EQ (chosen, 2);
    TheUixBase::desktop = {};
}

TEST_F (TheUixBaseTest, TempoMenuOffersTwentyTo199AndAChoiceLeavesTheHostTempoInOneStep)
{
    TheUixBase base (editor.get());
    const auto menu = base.make_bpm_menu ("cfo1_SYNC", "cfo1_BPM", "Set LFO tempo");
    const auto shape = shape_of (menu);
    // One entry per tempo from 20 to 199 inclusive: 199 - 20 + 1 = 180.
    ASSERT_EQ (shape.names.size(), 180);
    EXPECT_EQ (shape.names[0], "20");
    EXPECT_EQ (shape.names[179], "199");

    base.set_param_value ("cfo1_SYNC", 1.0f);
    // Parameter values reach the undoable state tree from the message loop.
    pump_message_loop (200);
    const double bpm_before = base.get_param_value ("cfo1_BPM");
    auto* um = processor->model->undo_manager;
    // Clearing history makes the menu choice the only undo step.
    um->clearUndoHistory();
    choose (menu, "97");
    pump_message_loop (200);
    // The choice switches sync off and sets the tempo. A single undo restores both, which shows
    // they form one transaction.
    EXPECT_FALSE (base.is_param_on ("cfo1_SYNC"));
    EXPECT_NEAR (base.get_param_value ("cfo1_BPM"), 97.0, 1e-3);
    EXPECT_EQ (um->getUndoDescription(), "Set LFO tempo");
    um->undo();
    EXPECT_TRUE (base.is_param_on ("cfo1_SYNC"));
    EXPECT_NEAR (base.get_param_value ("cfo1_BPM"), bpm_before, 1e-3);
}

TEST_F (TheUixBaseTest, RateMenuListsTheSyncRatesInColumnsAndSetsTheSlidersParameter)
{
    TheUixBase base (editor.get());
    auto slider = std::make_unique<LabeledSlider> (editor.get(), true);
    editor->kit.add ("rate", slider.get(), false);
    slider->sync_to (processor->model->get_param ("cfo1_RATE"), processor->model->undo_manager);

    struct Case { bool up_to_4_bars; int items; int columns; const char* last_long; };
    // Without the 4 bar limit there are 27 entries in 5 columns. With it there are 7 fewer long
    // entries and one column less, and the last long entry, just before "1/2", becomes "4 bars".
    const Case cases[] = { { false, 27, 5, "64 bars" }, { true, 20, 4, "4 bars" } };
    for (const auto& c : cases)
    {
        const auto shape = shape_of (base.make_rate_menu ("rate", "Set rate", c.up_to_4_bars));
        EXPECT_EQ (shape.names.size(), c.items) << c.up_to_4_bars;
        EXPECT_EQ (shape.columns, c.columns) << c.up_to_4_bars;
        EXPECT_EQ (shape.names[0], "1 bar");
        EXPECT_EQ (shape.names[shape.names.indexOf ("1/2") - 1], c.last_long) << c.up_to_4_bars;
    }
    // The rate menu writes through the slider registered under "rate"; "1/8" stores a real value
    // of 8.
    choose (base.make_rate_menu ("rate", "Set rate", false), "1/8");
    EXPECT_NEAR (processor->model->get_param ("cfo1_RATE")->get_value(), 8.0f, 1e-3f);
}

TEST_F (TheUixBaseTest, BpmLabelIsWrittenOnlyWhenTheTempoChanges)
{
    TheUixBase base (editor.get());
    base.set_param_value ("cfo1_SYNC", 0.0f);
    base.set_param_real_value ("cfo1_BPM", 120.4);
    // The cache starts at -1, which no tempo matches, so the first call always writes.
    float cache = -1.0f;
    base._update_bpm_label ("cfo1_SYNC", "cfo1_BPM", "setup_label", cache);
    auto* label = widget<TextLabel> ("setup_label");
    // The label shows the tempo rounded, with no decimals.
    EXPECT_EQ (label->text, juce::String (std::round (base.get_param_value ("cfo1_BPM")), 0));
    label->set_text ("touched");
    // The tempo is unchanged, so the cached value matches and the hand-set text survives.
    base._update_bpm_label ("cfo1_SYNC", "cfo1_BPM", "setup_label", cache);
    EXPECT_EQ (label->text, "touched");
}

TEST_F (TheUixBaseTest, LfoRateLabelShowsTheSyncNameWhileSyncedElseTheNumberWithItsUnit)
{
    TheUixBase base (editor.get());
    auto slider = std::make_unique<LabeledSlider> (editor.get(), true);
    editor->kit.add ("lfo_rate", slider.get(), false);
    auto& m = *processor->model;
    slider->sync_to (m.get_param ("cfo1_RATE"), m.undo_manager);
    auto freq = std::make_shared<LfoFreq> (m.get_param ("cfo1_BPM"), m.get_param ("cfo1_RATE"), m.get_param ("cfo1_SYNC"), nullptr);
    // Three sync names, two decimals and the unit " HZ" set how the slider's label reads.
    base.connect_lfo_rate_show_always ("lfo_rate", freq, 2, { "SLOW", "MID", "FAST" }, " HZ");

    struct Case { float sync01; float rate01; const char* text; };
    // No text: the rate's number.
    const Case cases[] = { { 1.0f, 0.0f, "SLOW" }, { 1.0f, 1.0f, "FAST" }, { 0.0f, 0.5f, nullptr } };
    for (const auto& c : cases)
    {
        base.set_param_value ("cfo1_SYNC", c.sync01);
        base.set_param_value ("cfo1_RATE", c.rate01);
        // Lets the parameter changes reach the label.
        pump_message_loop (50);
        const auto expected = c.text != nullptr ? juce::String (c.text) : juce::String (base.get_param_value ("cfo1_RATE"), 2) + " HZ";
        EXPECT_EQ (slider->label->text, expected) << c.sync01 << " " << c.rate01;
    }
}
}
