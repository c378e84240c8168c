/*
 * Integration tests of the editor TheUi opened on a real processor. They cover its first size and
 * scale limits, how a user resize is remembered in the processor and the settings, and the look
 * and feel shared by editors. They also cover the order in which controllers are initialised and
 * ticked, high-contrast switching, the master layout's grip and repaint timer, the OpenGL driver
 * check with its log, and bringing a parameter's widget into view through nested tabs. Many checks
 * read the processor's instance log, so the exact log texts are part of the tested behaviour.
 */
#include "ids/SettingsKeys.h"
#include "processor/ProcessorTestKit.h"
#include "ui/EditorTestKit.h"
#include "ui/pages/ModalDialogTestKit.h"
#include "ui/framework/LookAndFeel.h"
#include "ui/framework/OGL_Layout.h"
#include "ui/framework/TheUi.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/widgets/SliderWidget.h"
#include "params/ParamRegistry.h"

namespace vexa::test
{
namespace
{
// Before JUCE looks the atoms up for the first time, which caches them for the process.
const bool atoms_at_start = make_window_manager_atoms();

// Writes what the editor asks of it into a shared journal.
struct RecordingUix : Uix
{
    // Named c1, c2 and so on from n, so journal entries show which controller ran which step.
    RecordingUix (juce::StringArray& j, int n) : journal (j), name ("c" + juce::String (n)) {}
    void update() override { journal.add (name + ".update"); }
    void init_respond_to_pluginstate() override { journal.add (name + ".pluginstate"); }
    void init_respond_to_ui_state() override { journal.add (name + ".ui_state"); }
    void init_respond_to_useractions() override { journal.add (name + ".useractions"); }
    void init_the_ui() override { journal.add (name + ".the_ui"); }
    // Every recorder of one editor writes into the same journal the caller owns, which must
    // outlive them.
    juce::StringArray& journal;
    juce::String name;
};

class TheUiTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // Editor globals are reset here and again after the processor is destroyed in TearDown, so
        // each test starts and ends with them in the same state.
        reset_editor_globals();
        processor = make_processor();
    }
    void TearDown() override
    {
        processor.reset();
        reset_editor_globals();
        ProcessorTest::TearDown();
    }

    std::unique_ptr<TheUi> open_editor (TheUi::ControllerMaker make = {})
    {
        // The editor is built on this test's processor and its parameter state; make, when given,
        // adds controllers.
        return std::make_unique<TheUi> (*processor, *processor->model->value_tree_state, std::move (make));
    }

    // Only log lines of this processor's instance.
    juce::StringArray texts() const { return log_texts (processor->get_instance_id()); }
    juce::PropertiesFile& settings() { return processor->get_settings(); }

    std::unique_ptr<TheProcessor> processor;
};
}

TEST_F (TheUiTest, OpensAt800WithTheEmbeddedLayout)
{
    auto editor = open_editor();
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 800);
    // The kit maps layout names to components, and plugin_ui is the editor itself.
    EXPECT_EQ (editor->kit.get ("plugin_ui"), editor.get());
    EXPECT_EQ (processor->open_editor_count.load(), 1);
    // A fresh processor has no stored height (old_h=-1), so the editor opens at the default 800
    // and records it.
    EXPECT_EQ (processor->last_editor_height.load(), 800);

    const auto lines = texts();
    for (auto* expected : { "TheUi ctor", "set_plugin_dim:old_h=-1", "set_plugin_dim: plugin opened for the first time",
                            "open_gl disabled in plugin settings - no try to activate opengl.", "set_plugin_dim: setSize w=800 h=800",
                            "Read dynamic layout from binary description." })
        EXPECT_TRUE (lines.contains (expected)) << expected;
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("ERROR: while parsing")) << lines.joinIntoString ("\n");

    auto* master = dynamic_cast<OGL_Layout*> (editor->kit.get ("ogl_master"));
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->getBounds(), editor->getLocalBounds());
    EXPECT_FLOAT_EQ (master->corner_size, 0.015f);
    EXPECT_EQ (editor->kit.get ("ombrex_logo")->getParentComponent(), editor->kit.get ("title_row"));

    // The editor's look and feel has become the process default.
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xff1f1f1fu);

    editor->setSize (799, 799);
    EXPECT_EQ (editor->get_popup_item_height(), 26);
    editor->setSize (800, 800);

    const auto image = render (*editor);
    save_screenshot (image, "editor_default_size");
    // The title row's frame and text sit on the gradient; the grip in the corner is lighter.
    EXPECT_NE (argb_at (image, 400, 400), 0u);
    editor.reset();
    // Destroying the editor takes it off the processor's count of open editors.
    EXPECT_EQ (processor->open_editor_count.load(), 0);
}

TEST_F (TheUiTest, EditorsShareOneLookAndFeelUntilTheLastCloses)
{
    auto first = open_editor();
    auto second = open_editor();
    EXPECT_NE (first->look_and_feel, nullptr);
    EXPECT_EQ (first->look_and_feel, second->look_and_feel);
    // The shared look and feel stays the default while any editor is open. Closing the last editor
    // removes it both as the default and from the shared pointer.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first->look_and_feel);
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), second->look_and_feel);
    second.reset();
    EXPECT_EQ (dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (PluginUi::get_shared_look_and_feel(), nullptr);
}

TEST_F (TheUiTest, OpensAtTheStoredScaleWithinItsLimits)
{
    struct Case { double stored; int height; const char* adjusted; };
    const Case cases[] = {
        { 1.3, 1040, "set_plugin_dim:ui_scale_fact=1.3 (adjusted)" },
        { 20.0, 6400, "set_plugin_dim:ui_scale_fact=8 (adjusted)" },
        { 0.1, 200, "set_plugin_dim:ui_scale_fact=0.25 (adjusted)" },
    };
    for (const auto& c : cases)
    {
        // The stored scale is clamped to 0.25..8 and multiplied by 800: 1.3 gives 1040, 20 is cut
        // to 8 (6400), and 0.1 is raised to 0.25 (200).
        settings().setValue (SettingsKeys::DEFAULT_UI_SCALE, c.stored);
        // -1 makes each round a first opening, so the stored scale decides the size rather than
        // the previous round's height.
        processor->last_editor_height = -1;
        auto editor = open_editor();
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
        EXPECT_EQ (editor->getWidth(), c.height) << c.stored;
        EXPECT_TRUE (texts().contains (c.adjusted)) << c.stored;
    }
}

TEST_F (TheUiTest, ScaleCommandsFitTheDisplay)
{
    auto editor = open_editor();
    // max_area is the display area the editor may use. Large scales are cut to its smaller side,
    // so the editor stays square.
    const auto area = editor->max_area();
    struct Case { float scale; int height; };
    const Case cases[] = { { 1.0f, 800 }, { 0.1f, 200 }, { 1.3f, juce::jmin (1040, area.getHeight(), area.getWidth()) },
                           { 6.0f, juce::jmin (3200, area.getHeight(), area.getWidth()) } };
    for (const auto& c : cases)
    {
        // 0.1 is raised to 0.25 (200 px), and 6 is expected to give no more than 3200.
        editor->set_ui_scale (c.scale);
        EXPECT_EQ (editor->getHeight(), c.height) << c.scale;
        EXPECT_EQ (editor->getWidth(), c.height) << c.scale;
    }
}

TEST_F (TheUiTest, AUserResizeIsRememberedByTheInstanceAndTheSettings)
{
    {
        auto editor = open_editor();
        editor->setSize (950, 950);
        EXPECT_TRUE (texts().contains ("resized should_store_size=true"));
        // Shrinking to 0 × 0 before closing checks that an empty size does not overwrite what the
        // 950 resize stored.
        editor->setSize (0, 0);
    }
    EXPECT_EQ (processor->last_editor_height.load(), 950);
    // The 0 x 0 resize neither lays out nor stores a scale.
    EXPECT_NEAR (settings().getDoubleValue (SettingsKeys::DEFAULT_UI_SCALE), 950.0 / 800.0, 1e-9);

    settings().setValue (SettingsKeys::DEFAULT_UI_SCALE, 1.0);
    // With remembering off, the processor's last height (950) still sets the next editor's size,
    // but resizes no longer write the scale.
    settings().setValue (SettingsKeys::REMEMBER_UI_DIMENSIONS, false);
    auto editor = open_editor();
    EXPECT_EQ (editor->getHeight(), 950);
    editor->setSize (600, 600);
    EXPECT_TRUE (texts().contains ("resized should_store_size=false"));
    EXPECT_DOUBLE_EQ (settings().getDoubleValue (SettingsKeys::DEFAULT_UI_SCALE), 1.0);

    // IGNORE_STORED_UI_SIZE makes a new editor open at 800 despite the stored scale and the
    // processor's last height.
    settings().setValue (SettingsKeys::IGNORE_STORED_UI_SIZE, true);
    // The assignment destroys the previous editor only after the new one is built, so two editors
    // exist briefly.
    editor = open_editor();
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_TRUE (texts().contains ("set_plugin_dim: IGNORE_STORED_UI_SIZE is set"));
}

TEST_F (TheUiTest, ControllersAreInitialisedOneAfterTheOtherAndTickedWhenConstructed)
{
    juce::StringArray journal;
    auto editor = open_editor ([&journal] (TheUi&, UixSet& set)
    {
        for (int n = 1; n <= 14; ++n)
            set.add (std::make_shared<RecordingUix> (journal, n));
    });
    // 14 controllers times 4 initialisation steps gives 56 entries.
    ASSERT_EQ (journal.size(), 56);
    const char* steps[] = { "pluginstate", "ui_state", "useractions", "the_ui" };
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ (journal[i], "c" + juce::String (i / 4 + 1) + "." + steps[i % 4]) << i;

    // Closed before its first tick: no update ran.
    editor.reset();
    EXPECT_FALSE (journal.joinIntoString (" ").contains ("update"));

    journal.clear();
    editor = open_editor ([&journal] (TheUi&, UixSet& set) { set.add (std::make_shared<RecordingUix> (journal, 1)); });
    // Clearing after construction drops the initialisation steps, leaving only what the tick adds.
    journal.clear();
    editor->on_tick();
    EXPECT_EQ (journal, juce::StringArray ("c1.update"));
}

TEST_F (TheUiTest, HighContrastFollowsTheSettingAtTheNextTick)
{
    auto editor = open_editor();
    auto* master = dynamic_cast<OGL_Layout*> (editor->kit.get ("ogl_master"));
    const auto normal = render (*master);
    // (400, 10) lies near the top of the master layout, where the normal scheme draws something
    // other than black.
    EXPECT_NE (argb_at (normal, 400, 10), 0xff000000u);

    settings().setValue ("HighContrastMode", true);
    // The setting is read on a tick, not when it is written; the tick is what switches lookups to
    // the hcm values.
    editor->on_tick();
    EXPECT_EQ (NamedColour ("shade4").get().getARGB(), 0xff808080u);
    const auto contrast = render (*master);
    EXPECT_EQ (argb_at (contrast, 400, 10), 0xff000000u);
    save_screenshot (contrast, "editor_high_contrast");

    settings().setValue ("HighContrastMode", false);
    editor->on_tick();
    // Turning the setting off and ticking again brings that pixel back to its normal colour.
    EXPECT_EQ (argb_at (render (*master), 400, 10), argb_at (normal, 400, 10));
}

TEST_F (TheUiTest, TheMasterLayoutDrawsItsGripAndRepaintsEvery21stTick)
{
    auto editor = open_editor();
    auto* master = dynamic_cast<OGL_Layout*> (editor->kit.get ("ogl_master"));
    const auto image = render (*master);
    // A background pixel near the bottom edge, left of the grip.
    const auto back = argb_at (image, 800 - 30, 800 - 3);
    // The 12 px grip: strokes inside the corner square, nothing left of it.
    int marked = 0;
    // The grip fills the last 12 columns of the bottom row. At least four of them must differ from
    // the background, and x 780 to 786 must not.
    for (int x = 800 - 12; x < 800; ++x)
        marked += argb_at (image, x, 799) != back ? 1 : 0;
    EXPECT_GT (marked, 3);
    for (int x = 800 - 20; x < 800 - 13; ++x)
        EXPECT_EQ (argb_at (image, x, 799), back) << x;

    // The timer is stopped so timerCallback runs only when called here. foreground_state is forced
    // true so the result does not depend on whether the test process has focus.
    master->stopTimer();
    master->foreground_state = [] { return true; };
    // -1 makes the first tick repaint. A repaint shows as the countdown rising; it then falls to
    // the next repaint 21 ticks later, giving ticks 1, 22 and 43.
    master->repaint_countdown = -1;
    std::vector<int> repaint_ticks;
    for (int tick = 1; tick <= 43; ++tick)
    {
        const int before = master->repaint_countdown;
        master->timerCallback();
        if (master->repaint_countdown > before)
            repaint_ticks.push_back (tick);
    }
    EXPECT_EQ (repaint_ticks, (std::vector<int> { 1, 22, 43 }));
    master->foreground_state = [] { return juce::Process::isForegroundProcess(); };
}

TEST_F (TheUiTest, AnUnsupportedDriverIsReportedOnceAndItsContextRemoved)
{
    OGLConfigurator configurator (*processor);
    OGLConfigurator::DriverInfo old_driver { 2, 1, true, "Vendor A", "Renderer A", "2.1 Mesa", "1.20" };
    // An old driver fails the check, sets status 2 and removes the context. The same configurator
    // then refuses even a supported driver.
    EXPECT_FALSE (configurator.check_driver (old_driver));
    EXPECT_EQ (configurator.status, 2);
    EXPECT_TRUE (configurator.removed.load());
    EXPECT_FALSE (configurator.check_driver ({ 4, 5, true, "Vendor B", "Renderer B", "4.5", "4.50" }));

    OGLConfigurator other (*processor);
    // A fresh configurator accepts 4.5 and sets status 1.
    EXPECT_TRUE (other.check_driver ({ 4, 5, true, "Vendor B", "Renderer B", "4.5", "4.50" }));
    EXPECT_EQ (other.status, 1);
    // Runs the message loop so that anything the checks posted to the message thread is done
    // before the log file is read.
    pump_message_loop (20);

    juce::StringArray all, lines;
    all.addLines (plugin_log().get_log_file().loadFileAsString());
    for (const auto& line : all)
        if (line.contains ("[ STATIC ] (-) "))
            lines.add (line.fromFirstOccurrenceOf ("[ STATIC ] (-) ", false, false));
    EXPECT_TRUE (lines.contains ("OpenGL - forcibly removed context because card/version is not supported:"));
    EXPECT_TRUE (lines.contains ("OpenGL - detected supported card and driver:"));
    // "OpenGL/GPU: " is 12 characters long, so removing every occurrence shortens the joined text
    // by 48 exactly when four GPU lines were written.
    EXPECT_EQ (lines.joinIntoString ("\n").length() - lines.joinIntoString ("\n").replace ("OpenGL/GPU: ", "").length(), 4 * 12);
    EXPECT_TRUE (lines.contains ("OpenGL/GPU: Version: 2.1 Mesa (2.1)"));
}
}

namespace vexa::test
{
TEST_F (TheUiTest, OpensOnTheDesktopAndClosesAgainRepeatedly)
{
    ASSERT_TRUE (make_window_manager_atoms());
    for (int round = 0; round < 3; ++round)
    {
        auto editor = open_editor();
        // Each round makes a real window, resizes it and removes it; an editor left behind shows
        // in the open count, and an error shows in the log.
        editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
        editor->setVisible (true);
        pump_message_loop (100);
        editor->setSize (700, 700);
        pump_message_loop (50);
        // The master layout follows the editor's size once the resize has been delivered.
        EXPECT_EQ (editor->kit.get ("ogl_master")->getHeight(), 700);
        editor->removeFromDesktop();
    }
    EXPECT_EQ (processor->open_editor_count.load(), 0);
    EXPECT_FALSE (texts().joinIntoString ("\n").contains ("ERROR"));
}

TEST_F (TheUiTest, RendersThroughOpenGLWhereTheDriverAllows)
{
    ASSERT_TRUE (make_window_manager_atoms());
    // OpenGL is enabled before opening, so the master layout becomes the renderer.
    settings().setValue (SettingsKeys::DISABLE_OPEN_GL, false);
    auto count_lines = [] (const juce::String& text)
    {
        juce::StringArray all;
        all.addLines (plugin_log().get_log_file().loadFileAsString());
        int n = 0;
        for (const auto& line : all)
            n += line.contains (text) ? 1 : 0;
        return n;
    };
    // The log file is shared by the whole process, so counts are taken relative to what it already
    // held.
    const int gpu_before = count_lines ("OpenGL/GPU: ");
    const int supported_before = count_lines ("OpenGL - detected supported card and driver:");
    for (int round = 0; round < 2; ++round)
    {
        auto editor = open_editor();
        auto* master = dynamic_cast<OGL_Layout*> (editor->kit.get ("ogl_master"));
        ASSERT_NE (master, nullptr);
        EXPECT_TRUE (texts().contains ("OpenGL - masterlayout has been set as renderer."));
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Without a usable GLX the context never comes up; the editor then draws in software.
        if (! pump_until ([master] { return master->configurator.status != 0; }, 5000))
        {
            editor->removeFromDesktop();
            GTEST_SKIP() << "no OpenGL context under this display";
        }
        pump_message_loop (100);
        editor->removeFromDesktop();
    }
    // The driver report is written once per process, by whichever editor checks first.
    const int gpu_lines = count_lines ("OpenGL/GPU: ") - gpu_before;
    // Either these rounds wrote the four GPU lines, or an earlier editor did and none were added
    // now.
    EXPECT_TRUE (gpu_lines == 4 || (gpu_lines == 0 && gpu_before >= 4)) << gpu_lines;
    // The supported-driver line, in contrast, is written by each editor, so once per round.
    EXPECT_EQ (count_lines ("OpenGL - detected supported card and driver:") - supported_before, 2);
}
}

namespace vexa::test
{
TEST_F (TheUiTest, SelectingAParameterOpensTheTabsAroundItsSliderFromTheInsideOut)
{
    ASSERT_TRUE (make_window_manager_atoms());
    auto editor = open_editor();
    auto& kit = editor->kit;
    auto* rows = dynamic_cast<Layoutable*> (kit.get ("main_rows"));
    // The tree built here: main_rows holds outer, whose tabs are first and inner. Inner's tabs are
    // other and holder, and holder contains the slider.
    auto* outer = dynamic_cast<TabbedLayout*> (kit.add_owned ("outer", std::make_unique<TabbedLayout> (editor.get()), true));
    rows->add_child (outer, true);
    auto* first_page = kit.add_owned ("first", std::make_unique<V_Layout> (editor.get(), LayoutGeometry {}), true);
    auto* inner = dynamic_cast<TabbedLayout*> (kit.add_owned ("inner", std::make_unique<TabbedLayout> (editor.get()), true));
    outer->add_child (first_page, true);
    outer->add_child (inner, true);
    auto* other_page = kit.add_owned ("other", std::make_unique<V_Layout> (editor.get(), LayoutGeometry {}), true);
    auto* holder = dynamic_cast<SelectableLayout<H_Layout>*> (
        kit.add_owned ("holder", std::make_unique<SelectableLayout<H_Layout>> (editor.get(), LayoutGeometry {}), true));
    inner->add_child (other_page, true);
    inner->add_child (holder, true);
    auto* slider = dynamic_cast<SliderWidget*> (kit.add_owned ("gain", std::make_unique<SliderWidget> (editor.get(), nullptr), true));
    holder->add_child (slider, true);
    // Binding the slider to master_gain is what lets find_widget_for_param find it.
    slider->sync_to (processor->model->param_registry->get_param ("master_gain"), processor->undo_manager);

    editor->addToDesktop (0);
    editor->setVisible (true);
    // Lays out the new tree before any tab is switched.
    editor->resized();
    outer->select_tab ("first");
    inner->select_tab ("other");
    // Both tab layouts show pages off the slider's path, so the slider starts hidden.
    ASSERT_FALSE (slider->isShowing());

    EXPECT_EQ (editor->find_widget_for_param ("master_gain"), slider);
    EXPECT_EQ (editor->find_widget_for_param ("mono_mode"), nullptr);
    // Switches inner to holder and outer to inner and selects holder, which makes the slider
    // visible.
    editor->select_param_widget ("master_gain");
    EXPECT_TRUE (slider->isShowing());
    EXPECT_EQ (inner->get_current_tab_name(), "holder");
    EXPECT_EQ (outer->get_current_tab_name(), "inner");
    EXPECT_TRUE (holder->selected);

    // A widget inside no tabbed layout cannot be brought up.
    auto* loose = kit.add_owned ("loose", std::make_unique<V_Layout> (editor.get(), LayoutGeometry {}), true);
    EXPECT_FALSE (editor->bring_up (loose));
    // Either form of the log text passes.
    EXPECT_TRUE (texts().contains ("ERROR - Cant bring up component") || texts().joinIntoString ("\n").contains ("Cant bring up component"));
    editor->removeFromDesktop();
}
}

namespace vexa::test
{
TEST_F (TheUiTest, FocusOnAnUnnamedLayoutReturnsToTheEditorAtTheNextTick)
{
    ASSERT_TRUE (make_window_manager_atoms());
    auto editor = open_editor();
    auto* rows = dynamic_cast<Layoutable*> (editor->kit.get ("main_rows"));
    struct Field : juce::TextEditor, Layoutable
    {
        // A Layoutable without an editor, wrapping the text editor itself.
        Field() : Layoutable (nullptr, *this, LayoutGeometry {}) {}
        // Unlinks before the TextEditor base is destroyed, so rows no longer holds the field at
        // the end of each iteration.
        ~Field() override { unlink_all(); }
    };
    struct Case { const char* name; juce::String component_name; bool back_to_editor; };
    const Case cases[] = { { "unnamed layout", "", true }, { "named layout", "notes", false } };
    editor->addToDesktop (0);
    editor->setVisible (true);
    for (const auto& c : cases)
    {
        Field field;
        rows->add_child (&field, true);
        field.setBounds (0, 0, 100, 20);
        // The component name decides the outcome: an empty name sends focus back to the editor at
        // the next tick, while a name keeps it on the field.
        field.setName (c.component_name);
        field.setWantsKeyboardFocus (true);
        field.grabKeyboardFocus();
        ASSERT_TRUE (field.hasKeyboardFocus (false)) << c.name;
        editor->on_tick();
        EXPECT_EQ (editor->hasKeyboardFocus (false), c.back_to_editor) << c.name;
        EXPECT_EQ (field.hasKeyboardFocus (false), ! c.back_to_editor) << c.name;
        // Giving focus back to the editor and ticking lets the next case start from the same
        // state.
        editor->grabKeyboardFocus();
        editor->on_tick();
    }
    editor->removeFromDesktop();
}
}
