#include "ui/pages/PageTestKit.h"

#include "params/PluginParam.h"
#include "ui/pages/TheUixBase.h"

namespace vexa::test
{
namespace
{
const bool atoms_at_start = make_window_manager_atoms();

using TheUixBaseTest = PageTest;

// Counts re-layouts of a widget made in code.
struct CountingWidget : TestWidget
{
    void resized() override { ++layouts; }
    int layouts = 0;
};
}

TEST_F (TheUixBaseTest, ParameterValuesAreClampedToTheNormalisedRange)
{
    TheUixBase base (editor.get());
    const std::pair<float, float> cases[] = { { 1.7f, 1.0f }, { -0.2f, 0.0f }, { 0.25f, 0.25f } };
    for (auto [given, stored] : cases)
    {
        base.set_param_value ("osc1_gain", given);
        EXPECT_NEAR (processor->model->get_param ("osc1_gain")->get_value01(), stored, 1e-6f) << given;
    }
    EXPECT_FALSE (base.is_param_on ("no such parameter"));
}

TEST_F (TheUixBaseTest, LayoutPropertiesRelayoutOnlyWhenTheyChange)
{
    TheUixBase base (editor.get());
    CountingWidget w;
    editor->kit.add ("counting", &w, false);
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
    base.connect_on_off ("fil_on", "switched");
    EXPECT_TRUE (w.is_greyed_out());
    base.set_param_value ("fil_on", 1.0f);
    EXPECT_FALSE (w.is_greyed_out());
}

TEST_F (TheUixBaseTest, MissingWidgetsAreLoggedAndLeftAlone)
{
    TheUixBase base (editor.get());
    EXPECT_EQ (base.get<juce::Button> ("no such widget"), nullptr);
    // A widget of another kind counts as missing.
    EXPECT_EQ (base.get<juce::Button> ("title_label"), nullptr);
    base.set_label_text ("no such widget", "x");
    base.set_slider_text ("no such slider", "x");
    base.connect_on_off ("fil_on", "no such widget");
    const auto log = plugin_log().get_log_file().loadFileAsString();
    EXPECT_TRUE (log.contains ("UixSet failed"));
    EXPECT_TRUE (log.contains ("cant set slider text new_text=x slider_uid=no such slider"));
}

TEST_F (TheUixBaseTest, HandlersEndWithTheController)
{
    int clicks = 0;
    {
        TheUixBase base (editor.get());
        base.on_click ("undo", [&] { ++clicks; });
        press ("undo");
        EXPECT_EQ (clicks, 1);
    }
    press ("undo");
    EXPECT_EQ (clicks, 1);
}
}
