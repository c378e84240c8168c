/*
 * Tests ModSysUix, the controller that keeps the strip of source items, the modulation tab's pages
 * and the selected source in step with the modulation strip state. SetUp swaps the default item
 * factory for one that builds TestItem, a small layout with a selectable part, a depth dial and a
 * remove button, and counts live instances. TearDown puts the saved factory back. Helpers add
 * sources through the plus menu as a click would, and read back item ids, the selection and menu
 * texts. Cases cover the plus menu's limits, defaults for reused numbers, selection and removal, a
 * full strip, reordering with undo, state switches, target menus, the selected-parameter label,
 * and an LFO that audibly moves a filter's cutoff.
 */
#include "ui/pages/PageTestKit.h"

#include "core/VexaUndoManager.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"
#include "params/PluginParam.h"
#include "sources/TestSets.h"
#include "modulation/ModSrcADSR.h"
#include "modulation/ModSrcProvider.h"
#include "modulation/ModStripState.h"
#include "modulation/ModulationRegistry.h"
#include "ui/framework/Selection.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/modulation/ModSysUix.h"
#include "ui/widgets/ATVSlider.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/StripWidget.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
// Runs make_window_manager_atoms once while the file's statics are initialised, before any test
// builds a window.
const bool atoms_at_start = make_window_manager_atoms();

// A source item as the strip controller sees one: a selectable layout "svl" in the "mod_src"
// group, a depth dial "ATV" and a remove button.
struct TestItem : V_Layout
{
    // svl joins the "mod_src" selection group so the controller can mark it selected. alive rises
    // here and falls in the destructor, so a test can tell whether a refused item was destroyed.
    explicit TestItem (PluginUi* e) : V_Layout (e, LayoutGeometry {}), svl (e, LayoutGeometry {}), atv (e), remove (e)
    {
        svl.setName ("svl");
        atv.setName ("ATV");
        remove.setName ("remove_btn");
        addAndMakeVisible (svl);
        svl.addAndMakeVisible (atv);
        svl.addAndMakeVisible (remove);
        e->add_to_selection_group ("mod_src", &svl);
        ++alive;
    }
    ~TestItem() override { --alive; }
    SelectableLayout<V_Layout> svl;
    ATVSlider atv;
    RemoveActionButton remove;
    // Stays -1 until set_item_state reaches this item; the tests then see 0 or 1.
    int state = -1;
    static inline int alive = 0;
};

juce::StringArray ids_of (std::initializer_list<juce::String> ids)
{
    juce::StringArray result;
    for (auto& id : ids)
        result.add (id);
    return result;
}

// Separators read "---", and with mark_disabled a disabled entry is wrapped in brackets, so
// "(MIDI)" means MIDI cannot be added now.
juce::StringArray texts_of (const juce::PopupMenu& menu, bool mark_disabled = false)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        texts.add (item.isSeparator ? "---" : (mark_disabled && ! item.isEnabled ? "(" + item.text + ")" : item.text));
    }
    return texts;
}

// Runs the first enabled item with this text and an action, as a click would. FAIL() only returns
// from this helper, so the calling test carries on after the failure is recorded.
void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().isEnabled && it.getItem().action)
            return it.getItem().action();
    FAIL() << "no enabled item " << text;
}

class ModSysUixTest : public PageTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        reset_editor_globals();
        // A copy of the default parts is kept before they are changed, for TearDown to restore.
        saved_parts = ModSysUix::default_parts();
        // The parts are replaced before the processor and editor are made, so the items the
        // controllers build are TestItems that record their state.
        auto& parts = ModSysUix::default_parts();
        parts.make_item = [] (PluginUi* e, const juce::ValueTree&) { return std::make_unique<TestItem> (e); };
        parts.set_item_state = [] (juce::Component& item, int state)
        {
            if (auto* test_item = dynamic_cast<TestItem*> (&item))
                test_item->state = state;
        };
        processor = std::make_unique<TheProcessor>();
        // The strip and the selected-parameter labels come from the layout.
        editor = std::make_unique<TheUi> (*processor, *processor->model->value_tree_state, [] (TheUi& ui, UixSet& set)
        {
            TheUi::make_default_controllers (ui, set);
        });
    }
    void TearDown() override
    {
        PageTest::TearDown();
        // Restored after the base teardown has destroyed the editor and its items.
        ModSysUix::default_parts() = saved_parts;
    }

    ModSysUix& uix() { return *editor->uixs->get<ModSysUix>(); }
    ModStripState& strip_state() { return *model().mod_strip_state; }
    StripWidget& strip() { return *widget<StripWidget> ("mod_strip"); }
    TabbedLayout& mod_tab() { return *widget<TabbedLayout> ("mod_tab"); }
    // The uuid of the selected source, or "NOSRC" when none is selected.
    juce::String selected() { return strip_state()._selected_mod_src_uuid->value; }
    // Relies on the new source becoming the selected one, so the selection after the add is its
    // uuid.
    juce::String add (const char* kind)
    {
        choose (uix().make_plus_menu(), kind);
        return selected();
    }
    juce::StringArray item_ids()
    {
        juce::StringArray ids;
        for (auto& c : strip().items)
            ids.add (c->getComponentID());
        return ids;
    }
    TestItem* item (const juce::String& id)
    {
        for (auto& c : strip().items)
            if (c->getComponentID() == id)
                return dynamic_cast<TestItem*> (c.get());
        return nullptr;
    }
    // The main envelope is the strip tree's first child.
    juce::String main_id() { return strip_state().get_tree().getChild (0).getProperty ("object_id").toString(); }

    ModSysUix::Parts saved_parts;
};
}

TEST_F (ModSysUixTest, PlusMenuOffersEachKindWhileItHasAFreeNumberWithinItsLimit)
{
    // At the start LFO, ADSR and KEYTRACK can be added, while MIDI and MATH are disabled.
    EXPECT_EQ (texts_of (uix().make_plus_menu(), true).joinIntoString (" "), "LFO ADSR (MIDI) KEYTRACK (MATH)");

    juce::StringArray lfos;
    // After three LFOs the LFO entry is disabled, and each add was an undo step named "Add ModSrc
    // ...".
    for (int i = 0; i < 3; ++i)
        lfos.add (add ("LFO"));
    EXPECT_TRUE (processor->model->undo_manager->getUndoDescription().startsWith ("Add ModSrc "));
    EXPECT_EQ (texts_of (uix().make_plus_menu(), true)[0], "(LFO)");

    // Removing the second frees its number, and the next LFO takes it.
    auto tree = strip_state().get_tree();
    const auto second = tree.getChildWithProperty ("object_id", lfos[1]);
    const int number = second.getProperty ("MOD_SRC_INDEX");
    // Removed without an undo manager; the menu sees the freed number at once.
    tree.removeChild (second, nullptr);
    EXPECT_EQ (texts_of (uix().make_plus_menu(), true)[0], "LFO");
    const auto again = add ("LFO");
    EXPECT_EQ ((int) tree.getChildWithProperty ("object_id", again).getProperty ("MOD_SRC_INDEX"), number);

    // Two ADSRs and one KEYTRACK disable those entries too, leaving every kind disabled.
    add ("ADSR");
    add ("ADSR");
    add ("KEYTRACK");
    EXPECT_EQ (texts_of (uix().make_plus_menu(), true).joinIntoString (" "), "(LFO) (ADSR) (MIDI) (KEYTRACK) (MATH)");
}

TEST_F (ModSysUixTest, ANewEnvelopeStartsFromItsDefaultsThoughAnEarlierOneOfItsNumberWasChanged)
{
    auto attack_of = [&] (const juce::String& id)
    {
        // Looks up the live source object by uuid and gives its attack parameter, or null when
        // that source is not an ADSR.
        auto adsr = std::dynamic_pointer_cast<ModSrcADSR> (model().mod_src_provider->get_mod_src (id));
        return adsr != nullptr ? adsr->params.attack : nullptr;
    };
    const auto first = add ("ADSR");
    auto attack = attack_of (first);
    ASSERT_NE (attack, nullptr);
    const float default01 = attack->get_value01();
    // Moves attack 0.3 away from its default, clamped to 0..1, then removes the source, which
    // frees its number for the next ADSR.
    attack->set_value01 (juce::jlimit (0.0f, 1.0f, default01 + 0.3f));
    auto tree = strip_state().get_tree();
    tree.removeChild (tree.getChildWithProperty ("object_id", first), nullptr);

    const auto again = add ("ADSR");
    ASSERT_NE (attack_of (again), nullptr);
    // The new envelope takes the freed number, yet its attack must read the default, not the
    // changed value.
    EXPECT_FLOAT_EQ (attack_of (again)->get_value01(), default01);
}

TEST_F (ModSysUixTest, StripItemsAndPagesMirrorTheSourcesAndFollowTheSelection)
{
    const auto main = main_id();
    const auto lfo = add ("LFO");
    const auto env = add ("ADSR");
    EXPECT_EQ (item_ids(), ids_of ({ main, lfo, env }));
    // The tab holds one page for each source, plus "NOSRC" for when nothing is selected.
    for (const auto& id : ids_of ({ "NOSRC", main, lfo, env }))
        EXPECT_TRUE (mod_tab().get_tab_names().contains (id)) << id;
    // The newest source is selected, its page shown and its item highlighted.
    EXPECT_EQ (selected(), env);
    EXPECT_EQ (mod_tab().get_current_tab_name(), env);
    EXPECT_TRUE (item (env)->svl.selected);
    EXPECT_FALSE (item (lfo)->svl.selected);
    // The main envelope is never greyed; a source without targets is.
    EXPECT_FALSE (item (main)->greyed_out);
    // An LFO with no targets is greyed, and its remove button is disabled.
    EXPECT_TRUE (item (lfo)->greyed_out);
    EXPECT_FALSE (item (lfo)->remove.isEnabled());

    // A click on an item selects its source and opens the modulation page.
    item (lfo)->svl.observer._on_mouse_down.emit();
    EXPECT_EQ (selected(), lfo);
    EXPECT_EQ (mod_tab().get_current_tab_name(), lfo);
    EXPECT_EQ (widget<TabbedLayout> ("main_tabs")->get_current_tab_name(), "mod_tab");
    // The item state follows the main tabs: 0 while the modulation tab shows, and 1 once another
    // tab is selected.
    EXPECT_EQ (item (lfo)->state, 0);
    widget<TabbedLayout> ("main_tabs")->select_tab ("osc1_tab");
    EXPECT_EQ (item (lfo)->state, 1);

    // Removing the selected source drops its item and page and selects the last child left.
    auto tree = strip_state().get_tree();
    // This removal goes through the undo manager; the strip and tab follow the tree just the same.
    tree.removeChild (tree.getChildWithProperty ("object_id", lfo), processor->model->undo_manager);
    EXPECT_EQ (item_ids(), ids_of ({ main, env }));
    EXPECT_FALSE (mod_tab().get_tab_names().contains (lfo));
    EXPECT_EQ (selected(), tree.getChild (tree.getNumChildren() - 1).getProperty ("object_id").toString());
}

TEST_F (ModSysUixTest, AFullStripRefusesAnItemWithoutKeepingIt)
{
    // The main envelope and one LFO fill a strip limited to two items.
    strip().set_max_items (2);
    add ("LFO");
    const int alive = TestItem::alive;
    const int tabs = mod_tab().get_tab_names().size();
    // Whatever the state does with the new ADSR, the strip must keep two items, no TestItem may
    // outlive the refusal, and no page may be added for it.
    const auto refused = add ("ADSR");
    EXPECT_EQ (strip().get_num_items(), 2);
    EXPECT_EQ (TestItem::alive, alive);
    EXPECT_EQ (mod_tab().get_tab_names().size(), tabs);
    EXPECT_FALSE (mod_tab().get_tab_names().contains (refused));
}

TEST_F (ModSysUixTest, ReorderLeavesTheMainEnvelopeFirstAndIsOneUndoStep)
{
    const auto main = main_id();
    const auto a = add ("LFO");
    const auto b = add ("LFO");
    const auto c = add ("ADSR");
    auto* um = processor->model->undo_manager;
    um->clearUndoHistory();

    // Moves into or out of index 0, the main envelope's place, are refused and record nothing.
    for (auto [from, to] : { std::pair { 0, 2 }, std::pair { 2, 0 } })
    {
        uix().on_user_reordered (from, to);
        EXPECT_FALSE (um->canUndo()) << from << "->" << to;
    }

    // Moving index 1 to 3 takes a to the end: main, a, b, c becomes main, b, c, a.
    uix().on_user_reordered (1, 3);
    EXPECT_EQ (um->getUndoDescription(), "Reorder ModSrcs");
    EXPECT_EQ (item_ids(), ids_of ({ main, b, c, a }));
    // The reorder is one step, so one undo restores the full order.
    um->undo();
    EXPECT_EQ (item_ids(), ids_of ({ main, a, b, c }));
}

TEST_F (ModSysUixTest, AStateSwitchThatBeganWithNoSourceEndsWithNoSource)
{
    uix().deselect_mod_src();
    ASSERT_EQ (selected(), "NOSRC");
    // An add during the switch selects the new source. Because nothing was selected at the begin,
    // the end signal clears the selection and the tab and unmarks every item.
    model()._on_state_switch_begin.emit();
    const auto lfo = add ("LFO");
    ASSERT_EQ (selected(), lfo);
    model()._on_state_switch_end.emit();
    EXPECT_EQ (selected(), "NOSRC");
    EXPECT_EQ (mod_tab().get_current_tab_name(), "NOSRC");
    for (auto& c : strip().items)
        EXPECT_FALSE (static_cast<TestItem&> (*c).svl.selected) << c->getComponentID();

    // With a source selected the switch leaves the selection alone.
    item (lfo)->svl.observer._on_mouse_down.emit();
    model()._on_state_switch_begin.emit();
    model()._on_state_switch_end.emit();
    EXPECT_EQ (selected(), lfo);
}

TEST_F (ModSysUixTest, TargetMenusListTheModulationsOfASource)
{
    const auto lfo = add ("LFO");
    // The main envelope's menu holds a disabled hard-wired entry followed by a separator.
    EXPECT_EQ (texts_of (uix().make_target_menu (main_id(), true, true), true).joinIntoString ("|"), "(HARD WIRED FOR OSC GAIN)|---");
    // For an LFO with no targets, both flag settings give only a disabled note.
    EXPECT_EQ (texts_of (uix().make_target_menu (lfo, false, true), true).joinIntoString ("|"), "(HAS NO TARGETS)");
    EXPECT_EQ (texts_of (uix().make_target_menu (lfo, false, false), true).joinIntoString ("|"), "(HAS NO TARGETS)");

    // Adding a modulation ungreys the item without pumping the loop.
    model().modulation_registry->add_modulation (lfo, "osc1_gain", 0.5f, true);
    EXPECT_FALSE (item (lfo)->greyed_out) << "a modulation removes the grey at once";
    const auto texts = texts_of (uix().make_target_menu (lfo, false, true));
    ASSERT_EQ (texts.size(), 1);
    // Each target becomes one upper-case item starting "SELECT ".
    EXPECT_TRUE (texts[0].startsWith ("SELECT ")) << texts[0];
    EXPECT_EQ (texts[0], texts[0].toUpperCase());
}

TEST_F (ModSysUixTest, SelectedParameterNameAndDialDoubleClick)
{
    const auto lfo = add ("LFO");
    auto* name = widget<TextLabel> ("crt_slider_name");
    auto* caption = widget<TextLabel> ("crt_slider_label");
    // With no parameter selected, the name is empty and the caption is hidden.
    uix().update_crt_slider_label();
    EXPECT_EQ (name->text, "");
    EXPECT_FALSE (caption->isVisible());

    editor->addToDesktop (0);
    editor->setVisible (true);
    press ("osc1_btn");
    auto* gain = widget<LabeledSlider> ("osc1_gain");
    ASSERT_NE (gain, nullptr);
    gain->select();
    // The name label shows the bound parameter's short name in upper case.
    const auto short_name = gain->slider->get_bound_param()->description.short_name.toUpperCase();
    EXPECT_EQ (name->text, short_name);
    EXPECT_TRUE (caption->isVisible());

    // A double click on the dial removes the modulation to the selected parameter in one step.
    auto& registry = *model().modulation_registry;
    registry.add_modulation (lfo, "osc1_gain", 0.5f, true);
    // Recorded as one undo step named after the target parameter's id.
    uix().remove_modulation_to_selected (lfo);
    EXPECT_FALSE (registry.has_modulation (lfo, "osc1_gain"));
    EXPECT_EQ (processor->model->undo_manager->getUndoDescription(), "Remove Modulation for osc1_gain");

    // A selection that left the screen is dropped.
    press ("fil_btn");
    uix().update_crt_slider_label();
    // The selection may be dropped later, so the loop runs until the slider group's selection is
    // null, with a limit of 1000.
    pump_until ([&] { return editor->get_selection_group ("slider")->_the_selected->value == nullptr; }, 1000);
    EXPECT_EQ (editor->get_selection_group ("slider")->_the_selected->value, nullptr);
    EXPECT_FALSE (caption->isVisible());
    editor->removeFromDesktop();
}

// A user adds an LFO from the strip's plus menu, selects the filter's cutoff dial, turns the
// LFO item's depth dial, and hears the filter open and close on a held note.
TEST_F (ModSysUixTest, AnLfoAddedFromTheEditorMovesTheCutoffOfAHeldNote)
{
    // At 48 kHz with 512-sample blocks, the 160 blocks of each run last about 1.7 s.
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    model().store_nmf_set (harmonic_set()->to_var(), 1);
    processor->prepareToPlay (rate, block);
    // Switches the filter chain on and adds an AnalogFil block to the filter strip, so the note
    // passes through it.
    model().get_param ("fil_on")->set_value01 (1.0f);
    const auto filters = model().get_fil_chain()->blocks_of_type ("AnalogFil");
    ASSERT_FALSE (filters.isEmpty());
    auto* filter = filters.getFirst().get();
    ASSERT_TRUE (model().fil_strip->add_block (*filter).isValid());
    std::shared_ptr<PluginParam> cutoff;
    // The cutoff is found by its id ending in "_Cutoff"; if several match, the last one wins.
    for (const auto& p : filter->params)
        if (p != nullptr && p->description.id.endsWith ("_Cutoff"))
            cutoff = p;
    ASSERT_NE (cutoff, nullptr);
    cutoff->set_value01 (0.15f);

    // How far the level of a held note swings across 40 ms windows: the filter is nearly closed,
    // so the level follows the cutoff.
    auto level_spread = [&]
    {
        // Each measurement starts from a fresh prepare, so the runs with and without the LFO begin
        // alike.
        processor->releaseResources();
        processor->prepareToPlay (rate, block);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < 160; ++b)
        {
            midi.clear();
            // The note, MIDI 45 on channel 1, starts in the second block.
            if (b == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 45, 0.8f), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
                out.push_back (buffer.getSample (0, i));
        }
        double lo = 1e9, hi = 0.0;
        // The 2048-sample windows (about 43 ms) begin at sample 12000, a quarter second in, which
        // skips the onset of the note.
        for (size_t start = 12000; start + 2048 <= out.size(); start += 2048)
        {
            double level = 0.0;
            for (size_t i = start; i < start + 2048; ++i)
                level += (double) out[i] * out[i];
            lo = juce::jmin (lo, level);
            hi = juce::jmax (hi, level);
        }
        // The ratio of the loudest window's RMS to the quietest's, as the square root of their
        // energy ratio. lo is floored at 1e-20 so a silent window gives a large finite ratio
        // instead of a division by zero.
        return (float) std::sqrt (hi / juce::jmax (lo, 1e-20));
    };
    const float still = level_spread();

    const auto lfo = add ("LFO");
    ASSERT_TRUE (lfo.isNotEmpty());
    // The cutoff dial on the filter page is selected, then the LFO item's depth dial turned.
    editor->addToDesktop (0);
    editor->setVisible (true);
    press ("fil_btn");
    pump_message_loop (100);
    // The depth dial modulates the selected parameter, so the cutoff dial must be selected first.
    editor->select_param_widget (cutoff->description.id);
    auto* selected = dynamic_cast<LabeledSlider*> (editor->get_selection_group ("slider")->_the_selected->value);
    ASSERT_NE (selected, nullptr);
    ASSERT_EQ (selected->slider->get_bound_param(), cutoff);
    auto& dial = item (lfo)->atv;
    // Start and stop dragging bracket the change as one gesture; setting 0.8 synchronously is what
    // creates the modulation from the LFO to the cutoff.
    dial.startedDragging();
    dial.setValue (0.8, juce::sendNotificationSync);
    dial.stoppedDragging();
    ASSERT_TRUE (model().modulation_registry->has_modulation (lfo, cutoff->description.id));
    EXPECT_FALSE (item (lfo)->greyed_out);
    editor->removeFromDesktop();
    const float moving = level_spread();
    // With the LFO, the level must swing more than ten times as much as without it.
    EXPECT_GT (moving, still * 10.0f) << "still " << still << " moving " << moving;
}
}
