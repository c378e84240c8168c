/*
 * Tests the controller of an LFO modulation source page against a panel built from the real layout
 * script. The fixture adds a source to the strip state and makes the MSEG display and the flip and
 * flop buttons in code. It then runs the layout script with an LFO_PANEL line appended, syncs the
 * widgets to the parameters, lays out the page and only then creates the controller and runs its
 * four init calls. The tests cover the snap menus and labels, factory shapes, mirroring, user
 * presets, the tempo and retrig displays, the bipolar flag, voice position dots and preset naming.
 * Many checks read the undo manager's descriptions to show that each action is a single undo step.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"
#include "ui/pages/ModSrcCfoUix.h"

#include "core/Paths.h"
#include "core/Playhead.h"
#include "core/PluginLog.h"
#include "core/VexaUndoManager.h"
#include "ids/StateIds.h"
#include "modulation/ModSrcCFO.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModStripState.h"
#include "params/PluginParam.h"
#include "presets/StateFiles.h"
#include "engine/TheSynth.h"
#include "ui/framework/Resources.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/MSEGDisplay.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
// Computed once at static initialisation, as in the other page tests.
const bool atoms_at_start = make_window_manager_atoms();

// "OFF|-|4|8|..." with "-" for each separator.
juce::String menu_text (const juce::PopupMenu& menu)
{
    // menu_texts gives one entry per item and separator, and they are joined with "|".
    return menu_texts (menu).joinIntoString ("|");
}

using Shape = std::vector<MSEGPoint>;

// The last point's curve bends no segment; with check_last false it is not compared.
void expect_shape (const Shape& got, const Shape& want, const juce::String& name, bool check_last = true)
{
    ASSERT_EQ (got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_FLOAT_EQ (got[i].x, want[i].x) << name << " point " << i;
        EXPECT_FLOAT_EQ (got[i].y, want[i].y) << name << " point " << i;
        // With check_last false the final point's curve is skipped; for three points, only indices
        // 0 and 1 compare curves.
        if (check_last || i + 1 < want.size())
        {
            EXPECT_FLOAT_EQ (got[i].curve, want[i].curve) << name << " point " << i;
        }
    }
}

// An LFO page as the source page builds it: its own kit with the editor, flip and flop made in
// code and the panel placed by the layout script, then the panel's controller started.
class ModSrcCfoUixTest : public PageTest
{
public:
    void SetUp() override
    {
        PageTest::SetUp();
        // The returned tree is the source's state; shape, snap counts and the index are read from
        // it.
        tree = model().mod_strip_state->add_mod_src ("CFO");
        // As a tree written before the snap counts were stored.
        tree.removeProperty (StateIds::SNAP, nullptr);
        tree.removeProperty (StateIds::VSNAP, nullptr);
        // The index builds parameter ids such as "cfo" + number + "_RETRIG".
        number = (int) tree[StateIds::MOD_SRC_INDEX];
        // The running source object is found by the tree's id; the dots test drives its voices
        // directly.
        lfo = std::dynamic_pointer_cast<ModSrcCFO> (model().mod_src_provider->get_mod_src (get_object_id (tree)));

        // Registered under the name that the appended script line NL=lfo_test places the panel
        // into.
        kit.add ("lfo_test", &page, false);
        mseg = std::make_unique<MSEGDisplay> (editor.get(), tree, editor->undo_manager);
        // With the timer stopped, the display only refreshes when a test calls timerCallback
        // itself.
        mseg->stopTimer();
        flip = std::make_unique<SvgActionButton> (editor.get(), get_binary_svg ("flip_svg"));
        flop = std::make_unique<SvgActionButton> (editor.get(), get_binary_svg ("flop_svg"));
        kit.add ("mseg", mseg.get(), false);
        kit.add ("flip", flip.get(), false);
        kit.add ("flop", flop.get(), false);

        int size = 0;
        const char* data = get_named_resource ("Layout", size);
        // The full layout script runs first, then one extra rule that puts LFO_PANEL inside
        // lfo_test.
        const auto script = juce::String::fromUTF8 (data, size) + "\nNL=lfo_test\n    LFO_PANEL()\n";
        reader = std::make_unique<LayoutReader> (editor.get(), *editor, script);
        // The reader borrows the editor's widget factories so the script can create the panel's
        // widgets.
        reader->factories = editor->layout_reader.factories;
        reader->factory_names = editor->layout_reader.factory_names;
        reader->add (kit);
        kit.sync_widgets_to_params (tree, model().param_registry.get());
        page.setBounds (0, 0, 640, 400);
        page.layout_tree();

        // The controller is created only after the kit holds every widget, then its init steps run
        // in this order.
        uix = std::make_shared<ModSrcCfoUix> (editor.get(), &model(), &kit, number, tree);
        uix->init_respond_to_pluginstate();
        uix->init_respond_to_ui_state();
        uix->init_respond_to_useractions();
        uix->init_the_ui();
    }
    void TearDown() override
    {
        // The controller goes first, then the reader and the display, all before the base
        // teardown.
        uix.reset();
        reader.reset();
        mseg.reset();
        PageTest::TearDown();
    }

    // For example, number 2 and "_SYNC" give "cfo2_SYNC".
    juce::String param_id (const char* suffix) const { return "cfo" + juce::String (number) + suffix; }
    void set_param (const char* suffix, float value01)
    {
        uix->set_param_value (param_id (suffix), value01);
        // Parameter values reach the undoable state tree from the message loop.
        pump_message_loop (200);
    }
    TextLabel* label (const juce::String& id) { return dynamic_cast<TextLabel*> (kit.get (id)); }
    Shape shape() const { return MSEGData::from_value_tree (tree[StateIds::MSEG]).points; }
    void press_in_page (const juce::String& id)
    {
        auto* l = dynamic_cast<Layoutable*> (kit.get (id));
        ASSERT_NE (l, nullptr) << id;
        auto& c = l->get_component();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false);
        // The press goes straight to the widget's observer as a left-button down and up at (0, 0),
        // without a real mouse.
        l->observer.mouseDown (e);
        l->observer.mouseUp (e);
    }
    VexaUndoManager& undo() { return *editor->undo_manager; }
    juce::Image picture()
    {
        // The page is painted over black at its own size for screenshots.
        juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        page.paintEntireComponent (g, true);
        return image;
    }

    juce::ValueTree tree;
    int number = 0;
    std::shared_ptr<ModSrcCFO> lfo;
    UiKit kit { "lfo_test" };
    H_Layout page { nullptr, {} };
    std::unique_ptr<MSEGDisplay> mseg;
    std::unique_ptr<SvgActionButton> flip, flop;
    std::unique_ptr<LayoutReader> reader;
    std::shared_ptr<ModSrcCfoUix> uix;
};
}

TEST_F (ModSrcCfoUixTest, ThePanelIsBuiltAndTheSnapLabelsFollowTheTreeAndUndo)
{
    ASSERT_NE (lfo, nullptr);
    for (const auto* id : { "hsnap", "hsnap_val", "vsnap", "vsnap_val", "burger", "rate", "rate_label", "bpm", "bpm_txt", "retrig" })
        EXPECT_NE (kit.get (id), nullptr) << id;
    EXPECT_EQ (mseg->getParentComponent()->getParentComponent(), &page);

    // A new LFO has neither SNAP nor VSNAP: both read as 8.
    ASSERT_FALSE (tree.hasProperty (StateIds::SNAP));
    for (const auto* id : { "hsnap_val", "vsnap_val" })
        EXPECT_EQ (label (id)->text, "8") << id;
    for (const auto* id : { "hsnap", "hsnap_val", "vsnap", "vsnap_val" })
        EXPECT_EQ (label (id)->text_clr.name, "lfo_snap_clr") << id;
    EXPECT_EQ (mseg->hsnap, 8);
    EXPECT_EQ (mseg->vsnap, 8);
    save_screenshot (picture(), "lfo_panel");

    // Pending work is flushed before the history is cleared, so the list checked below holds only
    // the two menu choices.
    pump_message_loop (50);
    undo().clearUndoHistory();
    choose (uix->make_snap_menu (false), "OFF");
    // OFF is stored as -1 and also removes the horizontal grid path.
    EXPECT_EQ ((int) tree[StateIds::SNAP], -1);
    EXPECT_EQ (label ("hsnap_val")->text, "OFF");
    EXPECT_EQ (label ("hsnap_val")->text_clr.name, "text_off");
    EXPECT_EQ (label ("hsnap")->text_clr.name, "text_off");
    EXPECT_EQ (mseg->hsnap, -1);
    EXPECT_TRUE (mseg->hsnap_path.isEmpty());
    choose (uix->make_snap_menu (true), "24");
    EXPECT_EQ (label ("vsnap_val")->text, "24");
    EXPECT_EQ (mseg->vsnap, 24);
    // Newest first: the vertical choice, then the horizontal one.
    EXPECT_EQ (undo().getUndoDescriptions(), juce::StringArray ("Change VSNAP for MSEG", "Change SNAP for MSEG"));

    // Undo reaches the labels and the grid through the tree.
    undo().undo();
    undo().undo();
    EXPECT_EQ (label ("hsnap_val")->text, "8");
    EXPECT_EQ (label ("hsnap_val")->text_clr.name, "lfo_snap_clr");
    EXPECT_EQ (label ("vsnap_val")->text, "8");
    EXPECT_EQ (mseg->hsnap, 8);
    EXPECT_FALSE (mseg->hsnap_path.isEmpty());
}

TEST_F (ModSrcCfoUixTest, SnapMenusListTheirCountsAndOnlyTheVerticalOneHas24)
{
    // The two menus differ only in 24, which sits in the 3, 6, 9, 12 group of the vertical menu.
    EXPECT_EQ (menu_text (uix->make_snap_menu (false)), "OFF|-|4|8|16|32|-|3|6|9|12|-|5|10|15|20|30|-|7|14|11|13|19");
    EXPECT_EQ (menu_text (uix->make_snap_menu (true)), "OFF|-|4|8|16|32|-|3|6|9|12|24|-|5|10|15|20|30|-|7|14|11|13|19");
}

TEST_F (ModSrcCfoUixTest, FactoryShapesSetTheirSwitchesAndLeaveTheSnapInOneStep)
{
    // Each case pairs a shape with the retrig and bipolar values it should leave; -1 means
    // untouched, and since retrig starts at 0 it must stay off.
    struct Case { const char* item; Shape points; float retrig, bipolar; };  // -1: unchanged
    const Case cases[] = {
        { "SINE", MSEGData::create_sine_shape().points, -1, 1 },
        { "RAMP", { { 0, 0, 0 }, { 1, 1, 0 } }, -1, 0 },
        { "SQUARE", MSEGData::create_square_shape().points, -1, 1 },
        { "TRI", MSEGData::create_tri_shape().points, -1, 1 },
        { "ADSR", MSEGData::create_adsr_shape().points, 1, 0 },
        { "FLAT", { { 0, 0.5f, 0 }, { 1, 0.5f, 0 } }, 1, 1 },
    };
    // Non-default snap counts are set so the checks can show that choosing a shape leaves them.
    tree.setProperty (StateIds::SNAP, 16, nullptr);
    tree.setProperty (StateIds::VSNAP, 4, nullptr);
    for (const auto& c : cases)
    {
        // Start from the opposite of what the shape sets, so every change shows.
        set_param ("_RETRIG", 0);
        // For SINE, bipolar 1, the test starts from 0.
        set_param ("_BIPOLAR", 1 - c.bipolar);
        undo().clearUndoHistory();
        choose (uix->make_burger_menu(), c.item);
        pump_message_loop (200);
        expect_shape (shape(), c.points, c.item);
        EXPECT_EQ (uix->is_param_on (param_id ("_RETRIG")), c.retrig == 1) << c.item;
        EXPECT_EQ (uix->is_param_on (param_id ("_BIPOLAR")), c.bipolar == 1) << c.item;
        EXPECT_EQ (mseg->bipolar, c.bipolar == 1) << c.item;
        EXPECT_EQ ((int) tree[StateIds::SNAP], 16) << c.item;
        EXPECT_EQ ((int) tree[StateIds::VSNAP], 4) << c.item;
        // Shape, switches and snap together form one undo entry, named after the item.
        EXPECT_EQ (undo().getUndoDescriptions(), juce::StringArray (juce::String ("Change MSEG curve to ") + c.item)) << c.item;
        save_screenshot (picture(), juce::String ("lfo_panel_") + c.item);
    }
}

TEST_F (ModSrcCfoUixTest, FlipAndFlopButtonsMirrorTheShapeInOneStepEach)
{
    // Each point is x, y, curve; the curve bends the segment that starts at that point.
    const Shape start { { 0, 0, 2 }, { 0.25f, 1, 0 }, { 1, 0.5f, 0 } };
    tree.setProperty (StateIds::MSEG, MSEGData (start).to_var(), nullptr);
    undo().clearUndoHistory();
    press_in_page ("flip");
    // Flip maps x to 1 - x and reverses the order, so the 0 to 0.25 segment with curve 2 becomes
    // the 0.75 to 1 segment owned by the point at 0.75 with curve -2; y values travel with their
    // points.
    expect_shape (shape(), { { 0, 0.5f, 0 }, { 0.75f, 1, -2 }, { 1, 0, 0 } }, "flip", false);
    press_in_page ("flop");
    // Flop maps y to 1 - y, so 0.5 stays, 1 becomes 0 and 0 becomes 1, while x and curves are
    // kept.
    expect_shape (shape(), { { 0, 0.5f, 0 }, { 0.75f, 0, -2 }, { 1, 1, 0 } }, "flop", false);
    // Newest first.
    EXPECT_EQ (undo().getUndoDescriptions(), juce::StringArray ("Flop MSEG curve", "Flip MSEG curve"));
    // The display's own copy of the points must match the tree after both actions.
    expect_shape (mseg->points.points, shape(), "editor follows");
}

TEST_F (ModSrcCfoUixTest, PresetsSaveReplaceListAndLoadInOneStep)
{
    const auto folder = get_user_section_presets_dir().getChildFile ("LFO");
    folder.deleteRecursively();
    const auto fixed = "SAVE AS PRESET ... |-|SINE|RAMP|SQUARE|TRI|ADSR|FLAT";
    // Building the menu creates the preset folder, which the next line checks.
    EXPECT_EQ (menu_text (uix->make_burger_menu()), juce::String (fixed) + "|-|REVEAL DIR");
    EXPECT_TRUE (folder.isDirectory());

    const Shape wobble { { 0, 0.2f, 1 }, { 0.5f, 0.9f, -1 }, { 1, 0.2f, 0 } };
    tree.setProperty (StateIds::MSEG, MSEGData::create_tri_shape().to_var(), nullptr);
    uix->save_lfo_preset ("My wobble");
    // Saving again under the name replaces the file.
    tree.setProperty (StateIds::MSEG, MSEGData (wobble).to_var(), nullptr);
    tree.setProperty (StateIds::SNAP, 16, nullptr);
    set_param ("_RETRIG", 0);
    set_param ("_BIPOLAR", 1);
    // The second save under the same name overwrites the first, leaving one file.
    uix->save_lfo_preset ("My wobble");

    const auto file = folder.getChildFile ("My wobble");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
    bool ok = false;
    juce::String error;
    const auto saved = load_value_tree_from_file (file, "LFO", ok, error);
    ASSERT_TRUE (ok) << error;
    EXPECT_TRUE (saved[StateIds::MSEG].equalsWithSameType (tree[StateIds::MSEG]));
    // RETRIG is stored as a double. The tree has no VSNAP at this point, and the file holds -1 for
    // it.
    EXPECT_TRUE (saved["RETRIG"].isDouble());
    EXPECT_EQ ((double) saved["RETRIG"], 0.0);
    EXPECT_EQ ((double) saved["BIPOLAR"], 1.0);
    EXPECT_EQ ((int) saved[StateIds::SNAP], 16);
    EXPECT_EQ ((int) saved[StateIds::VSNAP], -1);

    // The menu lists the file upper-cased; choosing it restores all of it in one step.
    const auto menu = uix->make_burger_menu();
    EXPECT_EQ (menu_text (menu), juce::String (fixed) + "|-|MY WOBBLE|-|REVEAL DIR");
    tree.setProperty (StateIds::MSEG, MSEGData::create_square_shape().to_var(), nullptr);
    tree.setProperty (StateIds::SNAP, 4, nullptr);
    tree.setProperty (StateIds::VSNAP, 12, nullptr);
    set_param ("_RETRIG", 1);
    set_param ("_BIPOLAR", 0);
    undo().clearUndoHistory();
    // The menu entry is chosen by its upper-cased name.
    choose (menu, "MY WOBBLE");
    pump_message_loop (200);
    expect_shape (shape(), wobble, "loaded");
    EXPECT_EQ ((int) tree[StateIds::SNAP], 16);
    EXPECT_EQ ((int) tree[StateIds::VSNAP], -1);
    EXPECT_FALSE (uix->is_param_on (param_id ("_RETRIG")));
    EXPECT_TRUE (uix->is_param_on (param_id ("_BIPOLAR")));
    EXPECT_EQ (undo().getUndoDescriptions(), juce::StringArray ("Change MSEG curve to MY WOBBLE"));
    // A single undo brings back both the square shape and the snap count of 4.
    undo().undo();
    expect_shape (shape(), MSEGData::create_square_shape().points, "undone");
    EXPECT_EQ ((int) tree[StateIds::SNAP], 4);

    // A file of another kind changes nothing and says why in the log.
    const auto other = folder.getChildFile ("NOT AN LFO");
    // A valid file whose root type is "SECTION" rather than an LFO.
    ASSERT_TRUE (save_value_tree_to_file (juce::ValueTree ("SECTION"), other));
    const auto before = tree.createCopy();
    uix->load_lfo_preset (other, "NOT AN LFO");
    EXPECT_TRUE (tree.isEquivalentTo (before));
    // The log line is compared word for word.
    EXPECT_TRUE (plugin_log().get_log_file().loadFileAsString().contains ("Cant read LFO as reading value tree failed."));
    folder.deleteRecursively();
}

TEST_F (ModSrcCfoUixTest, TempoLabelRetrigHintAndBipolarFollowTheParameters)
{
    // The host tempo 119.5 must appear rounded as "120" while sync is on.
    processor->model->get_playhead()->bpm.store (119.5);
    set_param ("_SYNC", 1);
    uix->update();
    EXPECT_EQ (label ("bpm")->text, "120");
    set_param ("_SYNC", 0);
    // With sync off, the label shows the BPM parameter's own value.
    uix->set_param_real_value (param_id ("_BPM"), 97.0);
    pump_message_loop (200);
    uix->update();
    EXPECT_EQ (label ("bpm")->text, "97");

    auto* retrig = dynamic_cast<TextToggleButton*> (kit.get ("retrig"));
    ASSERT_NE (retrig, nullptr);
    // With looping off, the retrig button shows a ONE_SHOT hint and its off colour marks retrig as
    // forced on.
    set_param ("_LOOPS", 0);
    uix->update();
    EXPECT_TRUE (retrig->tooltip.contains ("ONE_SHOT"));
    EXPECT_EQ (retrig->off_clr.name, "mseg_retrig_forced_on");
    set_param ("_LOOPS", 1);
    uix->update();
    EXPECT_EQ (retrig->tooltip, "When active the LFO starts again with every note on. Click to toggle.");
    EXPECT_EQ (retrig->off_clr.name, "text_off");

    set_param ("_BIPOLAR", 0);
    EXPECT_FALSE (mseg->bipolar);
    set_param ("_BIPOLAR", 1);
    EXPECT_TRUE (mseg->bipolar);
}

// One dot per running voice state; the global dot only while the LFO is not polyphonic or the
// synth plays mono.
TEST_F (ModSrcCfoUixTest, PositionDotsFollowTheRunningLfoStates)
{
    // Runs the stopped timer once by hand, then returns the dots' indices in sorted order.
    auto indices = [this] {
        mseg->timerCallback();
        juce::Array<int> result;
        for (auto& dot : mseg->position_dots)
            result.add (dot->index);
        result.sort();
        return result;
    };
    model().prepare (48000.0);
    set_param ("_POLY", 0);
    // Not polyphonic, so only the global dot, index 24, is shown.
    EXPECT_EQ (indices(), juce::Array<int> (24));

    set_param ("_POLY", 1);
    EXPECT_EQ (indices(), juce::Array<int>());
    // Voice 3 is started and run for 100 blocks of 32 samples, so its state moves away from the
    // start.
    auto* voice = model().synth->voices[3];
    lfo->note_started (voice);
    for (int block = 0; block < 100; ++block)
        lfo->voice_pre_render (voice, 32);
    EXPECT_EQ (indices(), juce::Array<int> (3));
    const auto pv = lfo->get_phase_and_value (3);
    const auto& dot = *mseg->position_dots.front();
    // The dot's centre must be within one pixel of the voice's phase and value mapped to pixels.
    EXPECT_NEAR (dot.getBounds().toFloat().getCentreX(), mseg->to_pixels (pv.phase, pv.value).x, 1.0f);
    EXPECT_NEAR (dot.getBounds().toFloat().getCentreY(), mseg->to_pixels (pv.phase, pv.value).y, 1.0f);

    model().synth->book.set_mono (true);
    // A polyphonic LFO in a mono synth shows the voice dot and the global dot together.
    EXPECT_EQ (indices(), juce::Array<int> (3, 24));
    save_screenshot (picture(), "lfo_panel_dots");
    model().synth->book.set_mono (false);
    lfo->voice_ended (voice);
    EXPECT_EQ (indices(), juce::Array<int>());
}

TEST_F (ModSrcCfoUixTest, PresetNamesStayInTheFolderAndADialogOutlivingThePageSavesNothing)
{
    const auto folder = get_user_section_presets_dir().getChildFile ("LFO");
    folder.deleteRecursively();
    // A proposal comes from the sound's name, which a loaded file may set to anything.
    const std::pair<const char*, const char*> names[] = { { "../../OUT", "OUT" }, { "/TMP/OUT", "TMPOUT" }, { "..", "UNNAMED" } };
    for (auto [given, stored] : names)
    {
        uix->save_lfo_preset (given);
        EXPECT_TRUE (folder.getChildFile (stored).existsAsFile()) << given;
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
    // Nothing may be written two levels above the folder.
    EXPECT_FALSE (folder.getParentDirectory().getParentDirectory().getChildFile ("OUT").exists());
    folder.deleteRecursively();

    // The host closes the editor, and the page with its controller, while the name dialog is open.
    answer_modal_alert ([&] (juce::AlertWindow& window) {
        window.getTextEditor ("preset_name")->setText ("GONE");
        uix.reset();
        window.exitModalState (1);
    });
    // A raw pointer is kept because the handler resets uix during the call.
    auto* closing = uix.get();
    closing->ask_lfo_preset_name();
    EXPECT_EQ (uix, nullptr);
    // Confirming after the controller is gone must not create a file.
    EXPECT_FALSE (folder.getChildFile ("GONE").exists());
    folder.deleteRecursively();
}
}
