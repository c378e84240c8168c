/*
 * Tests the pages that show one modulation source, built by create_mod_src_page from that source's
 * value tree. The fixture's page_for hands each page to a unique_ptr. shoot lays the page out at
 * 780 by 600 and saves a screenshot of it over the tab's background colour. Small helpers build
 * bare source trees, read a TextLabel out of a page's kit by id, and list a popup menu's item
 * texts. The cases check which page each source type gets, the LFO page's shape, strip and timer,
 * undo steps for strip and MIDI choices, envelope read-outs and destination menus, and expression
 * choices that go to the setup without an undo step.
 */
#include "core/TheSetup.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockStripState.h"
#include "ids/StateIds.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "params/PluginParam.h"
#include "ui/modulation/ModSrcPageParts.h"
#include "ui/modulation/ModSrcPages.h"
#include "ui/pages/BlockStripUix.h"
#include "ui/pages/PageTestKit.h"
#include "ui/pages/ModSrcCfoUix.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/MSEGDisplay.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/LinearCurveWidget.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/TextLabel.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
// A controller that only counts update calls and notes init_the_ui, so the LFO test can see the
// page start it, drive it from a timer and stop driving it once the page is destroyed.
struct CountingUix : Uix
{
    void update() override { ++updates; }
    void init_the_ui() override { started = true; }
    int updates = 0;
    bool started = false;
};

// Builds a bare source tree with only a type name, a MOD_SRC_INDEX number and an object id, so the
// factory can be driven without adding a source to the model.
juce::ValueTree source (const char* type, int number, const char* uuid = "")
{
    juce::ValueTree tree { juce::Identifier (type) };
    tree.setProperty (StateIds::MOD_SRC_INDEX, number, nullptr);
    tree.setProperty (StateIds::object_id, uuid, nullptr);
    return tree;
}

juce::String text_of (ModSrcPage& page, const char* id)
{
    auto* label = dynamic_cast<TextLabel*> (page.kit.get (id));
    return label != nullptr ? label->text : juce::String ("<none>");
}

// Iterates the top level only, since MenuItemIterator does not enter submenus unless asked to.
juce::StringArray item_texts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    return texts;
}

class ModSrcPagesTest : public PageTest
{
protected:
    void TearDown() override
    {
        // A test may point make_strip_controller at a lambda that captures its locals by
        // reference, so the default factory is put back before anything else is torn down.
        ModSrcPageParts::make_strip_controller = &ModSrcPageParts::make_block_strip_controller;
        PageTest::TearDown();
        // Drops any desktop hooks a case installed, such as a show_popup that pushes into a vector
        // local to that test.
        TheUixBase::desktop = {};
    }

    std::unique_ptr<juce::Component> page_for (const juce::ValueTree& tree)
    {
        // create_mod_src_page returns a raw pointer; owning it here means each page is destroyed
        // with the test, or earlier through reset, as the LFO test needs.
        return std::unique_ptr<juce::Component> (create_mod_src_page (editor.get(), processor.get(), tree));
    }

    void shoot (juce::Component& page, const juce::String& name)
    {
        // Layoutable pages only place their children when layout_tree runs after the bounds are
        // set, so it must come before painting.
        page.setBounds (0, 0, 780, 600);
        if (auto* l = dynamic_cast<Layoutable*> (&page))
            l->layout_tree();
        // On the dark back of the modulation tab, as the user sees it.
        juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (NamedColour ("back_2").get());
        page.paintEntireComponent (g, true);
        save_screenshot (image, name);
    }
};
}

TEST_F (ModSrcPagesTest, TheFactoryPicksThePageByTheSourcesType)
{
    struct Case { const char* type; const char* kit; };
    // EXP and MIDI both get the expression page's kit; each of the other types has a kit of its
    // own.
    const Case cases[] = {
        { "MAIN_ADSR", "main_adsr_page" }, { "ADSR", "adsr_page" },          { "KEYTRACK", "keytrack_page" },
        { "EXP", "mod_src_exp_page" },     { "MAC", "mod_src_macro_page" },  { "CFO", "mod_src_cfo_page" },
        { "MIDI", "mod_src_exp_page" },    { "MATH", "mod_src_math_page" },
    };
    for (const auto& c : cases)
    {
        // Each type gets number 1 and the same id, so only the type decides which page is built.
        auto component = page_for (source (c.type, 1, "SRC_1"));
        auto* page = dynamic_cast<ModSrcPage*> (component.get());
        ASSERT_NE (page, nullptr) << c.type;
        EXPECT_EQ (page->kit.name, c.kit);
        shoot (*page, juce::String ("mod_page_") + c.type);
    }
    // A macro source still yields a page, but one with no child components.
    auto macro = page_for (source ("MAC", 1));
    EXPECT_EQ (macro->getNumChildComponents(), 0) << "the macro page is empty";

    // A type the factory does not know falls back to a bare TextLabel that shows the type name.
    auto unknown = page_for (source ("WOBBLE", 1));
    auto* label = dynamic_cast<TextLabel*> (unknown.get());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->text, "WOBBLE");

    // The "src" label joins the type and the number: KEYTRACK with 2 reads "KEYTRACK 2", and MATH
    // with 3 reads "MATH 3".
    auto keytrack = page_for (source ("KEYTRACK", 2));
    EXPECT_EQ (text_of (*dynamic_cast<ModSrcPage*> (keytrack.get()), "src"), "KEYTRACK 2");
    auto math = page_for (source ("MATH", 3));
    EXPECT_EQ (text_of (*dynamic_cast<ModSrcPage*> (math.get()), "src"), "MATH 3");
}

TEST_F (ModSrcPagesTest, LfoPageShowsItsOwnShapeStripAndControllersUpdatedEvery50ms)
{
    auto strip_uix = std::make_shared<CountingUix>();
    juce::String strip_widget_id;
    // The page's strip controller becomes the counting one, and the captured id shows which kit
    // widget the page asked it to drive.
    ModSrcPageParts::make_strip_controller = [&] (PluginUi*, std::shared_ptr<BlockStripState>, juce::String id, UiKit*) -> std::shared_ptr<Uix> {
        strip_widget_id = id;
        return strip_uix;
    };

    model().mod_strip_state->add_mod_src ("CFO");
    // The first add takes number 1, so the second takes 2. That 2 then shows up in the label, the
    // strip name, the rate parameter id and the controller's lfo_number.
    const auto tree = model().mod_strip_state->add_mod_src ("CFO");
    ASSERT_EQ ((int) tree[StateIds::MOD_SRC_INDEX], 2);
    auto component = page_for (tree);
    auto* page = dynamic_cast<ModSrcCfoWidget*> (component.get());
    ASSERT_NE (page, nullptr);
    // A CFO source is labelled LFO.
    EXPECT_EQ (text_of (*page, "src"), "LFO 2");
    auto* mseg = dynamic_cast<MSEGDisplay*> (page->kit.get ("mseg"));
    ASSERT_NE (mseg, nullptr);
    EXPECT_EQ (mseg->getParentComponent(), page->kit.get ("lfo_panel")) << "the LFO panel places the shape editor";
    auto* strip = dynamic_cast<BlockStripWidget*> (page->kit.get ("blockchain"));
    ASSERT_NE (strip, nullptr);
    // The strip name joins the lower-case kind and the number: CFO with 2 gives "cfo2", which also
    // prefixes the rate parameter id "cfo2_RATE".
    EXPECT_EQ (strip->get_strip_name(), "cfo2");
    EXPECT_EQ (strip_widget_id, "blockchain");
    auto* cfo_uix = dynamic_cast<ModSrcCfoUix*> (page->cfo_uix.get());
    ASSERT_NE (cfo_uix, nullptr);
    EXPECT_EQ (cfo_uix->lfo_number, 2);
    EXPECT_TRUE (strip_uix->started);
    auto* rate = dynamic_cast<LabeledSlider*> (page->kit.get ("rate"));
    ASSERT_NE (rate, nullptr);
    ASSERT_NE (rate->param, nullptr);
    EXPECT_EQ (rate->param->description.id, "cfo2_RATE");

    // The panel's controller flips the page's own shape.
    const auto before = juce::JSON::toString (tree[StateIds::MSEG]);
    // flip_mseg writes the MSEG property of this same source tree, so its JSON text changes.
    cfo_uix->flip_mseg();
    EXPECT_NE (juce::JSON::toString (tree[StateIds::MSEG]), before);

    // 180 ms covers three ticks of a 50 ms timer; asking for at least two leaves room for start-up
    // delay.
    pump_message_loop (180);
    EXPECT_GE (strip_uix->updates, 2);
    shoot (*page, "mod_page_CFO_2");
    // Destroying the page must stop its timer, so the count taken here must not grow over the next
    // 120 ms.
    component.reset();
    const int after = strip_uix->updates;
    pump_message_loop (120);
    EXPECT_EQ (strip_uix->updates, after) << "the timer stops with the page";
}

TEST_F (ModSrcPagesTest, ALfoPagesStripAddsAModuleAsOneUndoStep)
{
    std::vector<juce::PopupMenu> menus;
    // Popups are kept instead of shown, so the test can pick a menu entry itself.
    TheUixBase::desktop.show_popup = [&] (juce::PopupMenu& menu, juce::Component*, int) { menus.push_back (menu); };
    const auto tree = model().mod_strip_state->add_mod_src ("CFO");
    auto component = page_for (tree);
    auto* page = dynamic_cast<ModSrcCfoWidget*> (component.get());
    ASSERT_NE (page, nullptr);
    ASSERT_NE (dynamic_cast<BlockStripUix*> (page->strip_uix.get()), nullptr);
    auto* strip = dynamic_cast<BlockStripWidget*> (page->kit.get ("blockchain"));
    ASSERT_NE (strip, nullptr);
    // lfo_strips is indexed from zero, while source numbers start at 1.
    const auto lfo_strip = model().lfo_strips[(int) tree[StateIds::MOD_SRC_INDEX] - 1];

    auto* um = processor->model->undo_manager;
    um->clearUndoHistory();
    // A deep copy of the whole state, to compare with after the undo.
    const auto before = processor->model->value_tree_state->copyState().createCopy();
    auto& plus = strip->get_plus_button();
    const auto now = juce::Time::getCurrentTime();
    // A left-button press built by hand, with the plus button as both event and originating
    // component, opens the add-module menu through show_popup.
    plus.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &plus, &plus, now, {}, now, 1,
                                      false));
    ASSERT_EQ (menus.size(), 1u);
    std::function<void()> first;
    // Searches submenus too and stops at the first enabled item that has an action, which is the
    // first module type that can still be added.
    for (juce::PopupMenu::MenuItemIterator it (menus[0], true); it.next() && first == nullptr;)
        if (it.getItem().isEnabled && it.getItem().action)
            first = it.getItem().action;
    ASSERT_NE (first, nullptr);
    first();
    // The add finishes through the message loop, so it is pumped before the undo step and the
    // widget are checked.
    pump_message_loop (200);
    EXPECT_EQ (um->getUndoDescription(), "Add module");
    EXPECT_EQ (lfo_strip->strip_tree.getNumChildren(), 1);
    EXPECT_EQ (strip->placements.size(), 1u);
    shoot (*page, "mod_page_CFO_with_module");

    // One undo must take back the whole add, leaving nothing more to undo and a state equivalent
    // to the snapshot.
    um->undo();
    pump_message_loop (200);
    EXPECT_FALSE (um->canUndo());
    EXPECT_TRUE (processor->model->value_tree_state->copyState().isEquivalentTo (before));
    EXPECT_TRUE (strip->placements.empty());
}

TEST_F (ModSrcPagesTest, EnvelopeReadOutsShowMillisecondsOrSeconds)
{
    struct Case { float seconds; const char* text; };
    // Times of 0.1 s and below read in milliseconds, with one decimal under 10 ms (0.005 gives
    // "5.0ms", 0.0 gives "0.0ms") and none at 50 ms. 0.25 s and 12.5 s read in seconds with two
    // decimals.
    const Case cases[] = { { 0.005f, "5.0ms" }, { 0.05f, "50ms" }, { 0.1f, "100ms" }, { 0.25f, "0.25s" }, { 0.0f, "0.0ms" }, { 12.5f, "12.50s" } };
    for (const auto& c : cases)
        EXPECT_EQ (format_envelope_time (c.seconds), c.text) << c.seconds;

    // The main envelope is a fixed child of the modulation strip tree, found by its type rather
    // than added.
    const auto main_tree = model().mod_strip_state->get_tree().getChildWithName (StateIds::MAIN_ADSR);
    ASSERT_TRUE (main_tree.isValid());
    auto component = page_for (main_tree);
    auto* page = dynamic_cast<ModSrcMainAdsrWidget*> (component.get());
    ASSERT_NE (page, nullptr);
    // The read-out follows the parameter without pumping the loop: attack set to 0.25 shows
    // "0.25s".
    model().get_param ("z00_main_adsr_A")->set_value (0.25f);
    EXPECT_EQ (text_of (*page, "a_time"), "0.25s");
    auto* attack = dynamic_cast<LabeledSlider*> (page->kit.get ("slider_A"));
    ASSERT_NE (attack, nullptr);
    ASSERT_NE (attack->param, nullptr);
    EXPECT_EQ (attack->param->description.id, "z00_main_adsr_A");
}

TEST_F (ModSrcPagesTest, EnvelopeListsItsDestinationsAndOffersRemoveAndSelect)
{
    const auto main_tree = model().mod_strip_state->get_tree().getChildWithName (StateIds::MAIN_ADSR);
    const auto uuid = main_tree.getProperty (StateIds::object_id).toString();
    auto& registry = *model().modulation_registry;
    // Two modulations from the main envelope; with the fixed voice-gain row, the list then has
    // three rows.
    registry.add_modulation (uuid, "osc1_gain", 0.5f, false);
    registry.add_modulation (uuid, "osc1_pan", 0.5f, false);

    auto component = page_for (main_tree);
    auto* page = dynamic_cast<ModSrcMainAdsrWidget*> (component.get());
    ASSERT_NE (page, nullptr);
    auto* dests = dynamic_cast<SimpleListBox*> (page->kit.get ("dests"));
    ASSERT_NE (dests, nullptr);
    ASSERT_EQ (dests->rows.size(), 3);
    EXPECT_EQ (dests->rows[0], "VOICE GAIN");
    EXPECT_EQ (dests->row_colours[0], NamedColour ("shade41").get());
    // Row 0 is the fixed voice-gain destination, drawn in shade41, and make_dest_menu gives null
    // for it.
    EXPECT_EQ (page->make_dest_menu (0), nullptr) << "the fixed destination has no menu";

    const auto targets = registry.get_modulations_of_src (uuid);
    ASSERT_EQ (targets.size(), 2);
    // Rows after the fixed one follow the registry's order in upper case, so targets[1] is row 2.
    EXPECT_EQ (dests->rows[2], targets[1].dest_name.toUpperCase());
    auto menu = page->make_dest_menu (2);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (item_texts (*menu), juce::StringArray (juce::String ("REMOVE"), "SELECT: " + targets[1].dest_name.toUpperCase()));

    juce::PopupMenu::MenuItemIterator it (*menu);
    ASSERT_TRUE (it.next());
    // The first item is REMOVE; running it removes that modulation from the registry, and the list
    // drops the row by itself.
    it.getItem().action();
    EXPECT_FALSE (registry.has_modulation (uuid, targets[1].dest_id));
    EXPECT_EQ (dests->rows.size(), 2) << "the list follows the registry";
    // A removal made directly in the registry also reaches the list, leaving only the fixed row.
    registry.remove_modulation (uuid, targets[0].dest_id);
    EXPECT_EQ (dests->rows, juce::StringArray ({ "VOICE GAIN" }));

    // An index past the last row still yields both items, with no name after "SELECT: ".
    auto past_end = page->make_dest_menu (5);
    ASSERT_NE (past_end, nullptr);
    EXPECT_EQ (item_texts (*past_end), juce::StringArray ({ "REMOVE", "SELECT: " }));
}

TEST_F (ModSrcPagesTest, MidiChoiceIsOneUndoStepOfTheSound)
{
    // A MIDI source starting at choice 0, shown as PRESSURE, with controller 11.
    auto tree = source ("MIDI", 2, "MIDI_2");
    tree.setProperty (StateIds::MIDI_SRC, 0, nullptr);
    tree.setProperty (StateIds::CC_NUM, 11, nullptr);
    auto component = page_for (tree);
    auto* page = dynamic_cast<ModSrcMidi2Widget*> (component.get());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (text_of (*page, "midi_src"), "PRESSURE");
    // The choice is shown in the mod_block_acc colour.
    EXPECT_EQ (dynamic_cast<TextLabel*> (page->kit.get ("midi_src"))->text_clr.name, "mod_block_acc");

    auto& undo = *model().undo_manager;
    // Choice 6 with number 1 writes both properties and reads MODWHEEL. It is recorded as one undo
    // step named after the source.
    page->apply_choice (6, 1);
    EXPECT_EQ ((int) tree.getProperty (StateIds::MIDI_SRC), 6);
    EXPECT_EQ ((int) tree.getProperty (StateIds::CC_NUM), 1);
    EXPECT_EQ (text_of (*page, "midi_src"), "MODWHEEL");
    EXPECT_EQ (undo.getUndoDescription(), "Change midi-source for Midi 2");

    // A number of -1 changes the choice to GLIDE but leaves the stored controller at 1.
    page->apply_choice (3, -1);
    EXPECT_EQ ((int) tree.getProperty (StateIds::CC_NUM), 1) << "a choice without a number keeps the controller";
    EXPECT_EQ (text_of (*page, "midi_src"), "GLIDE");

    // Each choice was its own step, so two undos bring back choice 0, controller 11 and the
    // PRESSURE label.
    undo.undo();
    undo.undo();
    EXPECT_EQ ((int) tree.getProperty (StateIds::MIDI_SRC), 0);
    EXPECT_EQ ((int) tree.getProperty (StateIds::CC_NUM), 11);
    EXPECT_EQ (text_of (*page, "midi_src"), "PRESSURE");
}

TEST_F (ModSrcPagesTest, ExpressionChoiceGoesToTheSetupWithoutUndo)
{
    auto& setup = *model().the_setup;
    // The e3 fields belong to the expression source numbered 3, which the page below shows.
    setup.e3_cc.set (74);
    auto component = page_for (source ("EXP", 3, "EXP_3"));
    auto* page = dynamic_cast<ModSrcExpWidget*> (component.get());
    ASSERT_NE (page, nullptr);
    // The count of steps is the actions in the open transaction plus one if something can be
    // undone; equal counts before and after show nothing was recorded.
    const int steps = model().undo_manager->getNumActionsInCurrentTransaction() + (model().undo_manager->canUndo() ? 1 : 0);
    const auto description = model().undo_manager->getUndoDescription();

    page->apply_choice (5, -1);
    EXPECT_EQ (setup.e3_mode.value, 5);
    EXPECT_EQ (setup.e3_cc.value, 74);
    // The label follows the setup through the message loop, so it is pumped before the label is
    // read.
    pump_message_loop (30);
    EXPECT_EQ (text_of (*page, "midi_src"), "LIFT");
    EXPECT_EQ (model().undo_manager->getUndoDescription(), description) << "no undo step";
    EXPECT_EQ (model().undo_manager->getNumActionsInCurrentTransaction() + (model().undo_manager->canUndo() ? 1 : 0), steps);

    // Choice 6 with a number sets the setup's CC, and the label names it: 2 reads "CC 2 (BREATH)".
    page->apply_choice (6, 2);
    pump_message_loop (30);
    EXPECT_EQ (setup.e3_cc.value, 2);
    EXPECT_EQ (text_of (*page, "midi_src"), "CC 2 (BREATH)");
    auto* strip = dynamic_cast<BlockStripWidget*> (page->kit.get ("blockchain"));
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->get_strip_name(), "exp3");
}
}
