/*
 * Tests the filter strip end to end: a BlockStripWidget with left group, middle strip and right
 * group, joined by a BlockStripUix to the strip state and to a BlockWidgetFactory over the chain's
 * pool. SetUp registers two extra shapes, builds an engine rig with a "fil" strip and a six-type
 * chain, and creates the widget, factory and link in that order. The tests drive the plus menu,
 * mouse drags, module menus and the rig's undo. After each change, expect_in_step checks that the
 * widget, the strip's value tree and the chain's running sequence agree.
 */
#include "engine/EngineTestKit.h"
#include "core/Paths.h"
#include "presets/BlockPresets.h"
#include "ui/EditorTestKit.h"
#include "ui/pages/ModalDialogTestKit.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/TheUi.h"
#include "ui/pages/BlockStripUix.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/BlockWidget.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/ParamBinding.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
// Made once at static initialisation; the tests that open modal windows assert it succeeded.
const bool atoms_at_start = make_window_manager_atoms();

// A type the fixed-block test expects to land in the right group once chosen.
BlockShape out_block()
{
    BlockShape s;
    s.type = "OutBlock";
    s.sort_order = 1000;
    return s;
}

// Three parameters and one extra: the factory test expects p_0 to p_2 and s_0 bound, with s_1 and
// s_2 hidden and unbound.
BlockShape three_plus_one()
{
    BlockShape s;
    s.type = "WideBlock";
    s.params = { "A", "B", "C" };
    s.extras = { "Mode" };
    return s;
}

// Tries a ParamBinding first, then a LabeledSlider's param; a control that is neither, or has no
// param, gives an empty id, so hidden unbound controls compare equal to "".
juce::String bound_id (juce::Component* control)
{
    std::shared_ptr<PluginParam> param;
    if (auto* binding = dynamic_cast<ParamBinding*> (control))
        param = binding->get_bound_param();
    else if (auto* slider = dynamic_cast<LabeledSlider*> (control))
        param = slider->param;
    return param != nullptr ? param->description.id : juce::String();
}

// A left-button event with one click; the drag flag is set whenever the position differs from the
// press position.
juce::MouseEvent event_at (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, at != down);
}

// The filter strip of 3 slots with its widget, its controller and the state's undo.
class BlockStripWidgetTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        reset_editor_globals();
        // The two test shapes are registered before the chain that includes them is built.
        register_shapes ({ out_block(), three_plus_one() });
        instance_log = std::make_unique<InstanceLog>();
        // The block widgets' layouts as the editor has them.
        reader = std::make_unique<LayoutReader> (nullptr, instance_log->owner, juce::File());
        UiFactory::add_factories (*reader, nullptr);
        rig = std::make_unique<EngineRig>();
        strip = &rig->make_strip ("fil", { { "fil_ResoBlock_1_coeffs_L", 0 }, { "fil_ResoBlock_1_coeffs_R", 0 } });
        // The pool holds one Transpose, two Gain, one Reso, one Out and one Wide block; the plus
        // menu lists their types in this order.
        chain = &rig->make_chain (*strip, { transpose_block(), gain_block (1), gain_block (2), reso_block (1), out_block(),
                                            three_plus_one() });
        auto shared_chain = rig->chains.back();
        factory = std::make_shared<BlockWidgetFactory> (shared_chain, *reader, &rig->undo);
        // Three slots; the text is the hint an empty strip shows.
        widget = std::make_unique<BlockStripWidget> (nullptr, 3, "Click to add a MODULE for the Filter.", shared_chain);
        widget->setBounds (0, 0, 360, 120);
        // The link looks the widget up by this name in the kit, so the name must match the one
        // given to BlockStripUix.
        kit.add ("fil_strip", widget.get(), false);
        link = std::make_unique<BlockStripUix> (nullptr, rig->strips.back(), factory, "fil_strip", &kit);
        link->init_respond_to_pluginstate();
        link->init_the_ui();
    }
    void TearDown() override
    {
        // Released in reverse order of creation, link first, so nothing outlives the widget,
        // factory or rig it points to; the editor globals are reset again so the next test starts
        // clean.
        link.reset();
        widget.reset();
        factory.reset();
        rig.reset();
        reader.reset();
        instance_log.reset();
        reset_editor_globals();
        UserFoldersTest::TearDown();
    }

    // The plus menu's entries as "name" or "(name)" for a disabled one.
    juce::StringArray menu_texts()
    {
        juce::StringArray texts;
        const auto menu = link->create_plus_menu();
        // Separators and section headings are skipped, so only choosable entries are listed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (auto& item = it.getItem(); ! item.isSeparator && ! item.isSectionHeader)
                texts.add (item.isEnabled ? item.text : "(" + item.text + ")");
        return texts;
    }

    // Chooses the named entry of the plus menu, as a click on it does.
    void choose (const juce::String& name)
    {
        // Returns after the first entry with this text that has an action; entries without an
        // action are passed over, and a missing entry fails the test instead of throwing.
        const auto menu = link->create_plus_menu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name && it.getItem().action)
                return it.getItem().action();
        ADD_FAILURE() << "no menu entry " << name;
    }

    // A press on the middle strip at from, dragged to to and released, in middle-strip coordinates.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        // Down at from, two drags through the midpoint to to, then up; every event carries from as
        // its press position, so the strip sees a real drag distance.
        auto& m = widget->middle_strip;
        m.mouseDown (event_at (m, from, from));
        m.mouseDrag (event_at (m, (from + to) / 2.0f, from));
        m.mouseDrag (event_at (m, to, from));
        m.mouseUp (event_at (m, to, from));
    }

    juce::StringArray entries() const { return EngineRig::entry_ids (strip->strip_tree); }

    // The widget shows the blocks in the state's order, and the chain runs them.
    void expect_in_step (const juce::String& when)
    {
        // One placement per block in the tree, including blocks in the fixed groups.
        ASSERT_EQ ((int) widget->placements.size(), strip->strip_tree.getNumChildren()) << when;
        const auto& items = widget->middle_strip.items;
        for (int i = 0; i < (int) items.size(); ++i)
        {
            auto* shown = dynamic_cast<BlockWidget*> (items[(size_t) i].get());
            ASSERT_NE (shown, nullptr) << when;
            // Middle items are offset by the left group's count, since its blocks come first in
            // the tree; with one left block, middle item 0 must match entry 1.
            EXPECT_EQ (shown->block->instance_id, entries()[i + widget->count_left()]) << when;
        }
        EXPECT_EQ (EngineRig::sequence_ids (*chain), entries()) << when;
    }

    std::unique_ptr<InstanceLog> instance_log;
    std::unique_ptr<LayoutReader> reader;
    std::unique_ptr<EngineRig> rig;
    BlockStripState* strip = nullptr;
    BlockChain* chain = nullptr;
    std::shared_ptr<BlockWidgetFactory> factory;
    std::unique_ptr<BlockStripWidget> widget;
    UiKit kit { "strip_test" };
    std::unique_ptr<BlockStripUix> link;
};
}

TEST_F (BlockStripWidgetTest, AddReorderAndRemoveAFilterFromTheStripAndUndoTwice)
{
    // Each choice adds the type's next free instance; entry ids come back as "GainBlock_1",
    // "ResoBlock_1".
    choose ("GAINBLOCK");
    choose ("RESOBLOCK");
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1", "ResoBlock_1" }));
    expect_in_step ("after the adds");
    // Lays the tree out so the screenshot shows the blocks in their slots.
    widget->layout_tree();
    save_screenshot (render (*widget), "block_strip_two_blocks");

    // The filter dragged from the second slot onto the first.
    drag ({ 180.0f, 60.0f }, { 40.0f, 60.0f });
    EXPECT_EQ (entries(), juce::StringArray ({ "ResoBlock_1", "GainBlock_1" }));
    expect_in_step ("after the reorder");

    // Dragged out far to the right; the strip reports that after the release.
    drag ({ 60.0f, 60.0f }, { 600.0f, 60.0f });
    // The removal arrives after the release, so the message loop must run before the tree is
    // checked.
    pump_message_loop (50);
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1" }));
    expect_in_step ("after the removal");

    // The first undo restores the removed block, the second undoes the reorder; the adds stay, as
    // each action is its own undo step.
    rig->undo.undo();
    EXPECT_EQ (entries(), juce::StringArray ({ "ResoBlock_1", "GainBlock_1" }));
    expect_in_step ("after the first undo");
    rig->undo.undo();
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1", "ResoBlock_1" }));
    expect_in_step ("after the second undo");
}

TEST_F (BlockStripWidgetTest, FixedBlocksTakeTheirSlotsAtTheEnds)
{
    // Transpose takes the left group and Gain the middle: placement -1 is left, 0 middle and,
    // later, 1 right.
    choose ("TRANSPOSEBLOCK");
    choose ("GAINBLOCK");
    EXPECT_EQ (widget->placements, std::vector<int> ({ -1, 0 }));
    // Group widths are in slots: one for the left block, two left for the middle, and 0.001 for
    // the empty right group.
    EXPECT_EQ (widget->left_group.geometry.W, 1.0f);
    EXPECT_EQ (widget->middle_strip.geometry.W, 2.0f);
    EXPECT_EQ (widget->middle_strip.max_items, 2);
    EXPECT_EQ (widget->right_group.geometry.W, 0.001f);
    // The plus button stays visible while the middle strip still has a free slot.
    EXPECT_TRUE (widget->get_plus_button().isVisible());
    EXPECT_EQ (widget->left_group.id, "left  fil");
    EXPECT_EQ (widget->middle_strip.id, "midfil");

    // A drop at middle position 1 reports strip indices.
    std::vector<std::pair<int, int>> orders;
    Receiver owner;
    // The middle strip's own indices are shifted by the one left block: middle move (0, 1) reaches
    // listeners as strip move (1, 2).
    widget->_on_item_changed_order.add_connection (&owner, [&] (int from, int to) { orders.push_back ({ from, to }); });
    widget->middle_strip._on_item_changed_order.emit (0, 1);
    EXPECT_EQ (orders, (std::vector<std::pair<int, int>> { { 1, 2 } }));
    // Disconnected before owner goes out of scope, since the lambda captures the local orders.
    owner.unlink_all();

    // Moves touching a fixed block change nothing.
    choose ("OUTBLOCK");
    // Out takes the right end, leaving one middle slot.
    EXPECT_EQ (widget->placements, std::vector<int> ({ -1, 0, 1 }));
    EXPECT_EQ (widget->middle_strip.max_items, 1);
    for (auto [from, to] : { std::pair { 0, 1 }, std::pair { 1, 2 } })
    {
        // Both moves swap the middle block with a fixed one, so each group must keep exactly one
        // widget.
        widget->move_block_widget (from, to);
        EXPECT_EQ (widget->left_group.get_num_widgets(), 1);
        EXPECT_EQ (widget->middle_strip.get_num_items(), 1);
        EXPECT_EQ (widget->right_group.get_num_widgets(), 1);
    }

    // Removing the left block gives its slot back to the middle.
    strip->remove_block (strip->strip_tree.getChild (0), true);
    // With the left block gone, Gain becomes middle 0 and Out right; the middle widens back to two
    // slots.
    EXPECT_EQ (widget->placements, std::vector<int> ({ 0, 1 }));
    EXPECT_EQ (widget->left_group.geometry.W, 0.001f);
    EXPECT_EQ (widget->middle_strip.max_items, 2);
    expect_in_step ("after removing the left block");
}

TEST_F (BlockStripWidgetTest, PlusMenuListsEveryTypeOnceAndDisablesUsedOnes)
{
    // One entry per type, in pool order, though the pool holds two Gain blocks.
    EXPECT_EQ (menu_texts(), juce::StringArray ({ "TRANSPOSEBLOCK", "GAINBLOCK", "RESOBLOCK", "OUTBLOCK", "WIDEBLOCK" }));
    choose ("GAINBLOCK");
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1" }));
    // The second instance is offered next.
    choose ("GAINBLOCK");
    // Both Gain instances are now in use, so the next check expects its entry disabled while the
    // others stay enabled.
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1", "GainBlock_2" }));
    EXPECT_EQ (menu_texts(), juce::StringArray ({ "TRANSPOSEBLOCK", "(GAINBLOCK)", "RESOBLOCK", "OUTBLOCK", "WIDEBLOCK" }));
    // The add is recorded in the rig's undo history under an "Add module" description.
    EXPECT_TRUE (rig->undo.getUndoDescription().startsWith ("Add module"));
}

TEST_F (BlockStripWidgetTest, FactoryBindsTheControlsTheBlockHasAndHidesTheRest)
{
    choose ("GAINBLOCK");
    choose ("GAINBLOCK");
    choose ("WIDEBLOCK");
    auto* second = dynamic_cast<BlockWidget*> (widget->middle_strip.items[1].get());
    auto* wide = dynamic_cast<BlockWidget*> (widget->middle_strip.items[2].get());
    ASSERT_NE (second, nullptr);
    ASSERT_NE (wide, nullptr);
    // The two widgets get different layout names, each checked by its exact string.
    EXPECT_EQ (second->layout_name, "GenericBlockWidget_1");
    EXPECT_EQ (wide->layout_name, "GenericBlockWidget_3");
    // The display name carries the instance number, while the block_name label shows only the type
    // name.
    EXPECT_EQ (get_display_name (*second->block), "GAINBLOCK 2");
    EXPECT_EQ (dynamic_cast<juce::Label*> (second->kit.find ("block_name"))->getText(), "GAINBLOCK");

    struct Case
    {
        const char* id;
        juce::String bound_to;
        bool visible;
    };
    // Controls the shape fills are visible and bound to the block's specific ids; spare choice
    // slots are hidden and left unbound.
    const Case cases[] = {
        { "is_on", "fil_WideBlock_1_IsOn", true }, { "p_0", "fil_WideBlock_1_A", true },  { "p_2", "fil_WideBlock_1_C", true },
        { "s_0", "fil_WideBlock_1_Mode", true },   { "s_1", "", false },                   { "s_2", "", false },
    };
    for (const auto& c : cases)
    {
        auto* control = wide->kit.find (c.id);
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (control->isVisible(), c.visible) << c.id;
        EXPECT_EQ (bound_id (control), c.bound_to) << c.id;
    }

    // The switch greys the widget; the clip counter lights the line below 10000 samples.
    rig->set01 ("fil_WideBlock_1_IsOn", 0.0f);
    wide->timerCallback();
    EXPECT_TRUE (wide->greyed_out);
    rig->set01 ("fil_WideBlock_1_IsOn", 1.0f);
    wide->timerCallback();
    EXPECT_FALSE (wide->greyed_out);
    ASSERT_NE (wide->line, nullptr);
    const auto own = wide->line->frame_clr.name;
    // 9999 samples since the last clip still shows the clip colour, while 10000 returns the line
    // to its own colour, so the limit is strictly below 10000.
    for (auto [samples, colour] : { std::pair<std::int64_t, juce::String> { 9999, "block_clip_clr" }, { 10000, own } })
    {
        wide->block->samples_since_clip = samples;
        wide->timerCallback();
        EXPECT_EQ (wide->line->frame_clr.name, colour) << samples;
    }
}
}

namespace vexa::test
{
namespace
{
// Top-level entries of a menu, and the action of the named entry at any depth.
juce::StringArray top_texts (const juce::PopupMenu& menu)
{
    // Only the top level is walked; submenu entries such as the exchange targets are not listed.
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            texts.add (it.getItem().text);
    return texts;
}

// The recursive iterator also finds entries inside submenus; a missing text gives an empty
// function, which throws if called.
std::function<void()> action_of (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().action;
    return {};
}
}

TEST_F (BlockStripWidgetTest, ModuleMenuResetsAndExchangesInOneUndoStepEach)
{
    choose ("TRANSPOSEBLOCK");
    choose ("GAINBLOCK");
    choose ("RESOBLOCK");
    // Transpose sits in the left group, so its menu is compared separately from a middle block's
    // menu.
    auto* left = dynamic_cast<BlockWidget*> (widget->left_group.items[0].get());
    auto* gain = dynamic_cast<BlockWidget*> (widget->middle_strip.items[0].get());
    ASSERT_NE (left, nullptr);
    ASSERT_NE (gain, nullptr);
    // The fixed left block offers no EXCHANGE MODULE, unlike the middle Gain block.
    EXPECT_EQ (top_texts (left->create_module_menu()),
               juce::StringArray ({ "SAVE MODULE PRESET AS ... ", "RESET TO DEFAULTS", "REMOVE MODULE" }));
    const auto menu = gain->create_module_menu();
    EXPECT_EQ (top_texts (menu),
               juce::StringArray ({ "SAVE MODULE PRESET AS ... ", "RESET TO DEFAULTS", "REMOVE MODULE", "EXCHANGE MODULE" }));

    juce::StringArray transactions;
    Receiver owner;
    // Records every transaction name the undo manager opens from here on.
    rig->undo._on_new_transaction.add_connection (&owner, [&] (juce::String name) { transactions.add (name); });
    // The host parameters reach the undo history through the value tree state's own timer.
    auto stored = [this] {
        return (float) rig->hosted->state.state.getChildWithProperty ("id", "fil_GainBlock_1_Gain").getProperty ("value");
    };
    rig->set01 ("fil_GainBlock_1_Gain", 0.9f);
    // 0.25 is the gain's default, the value the reset is expected to restore.
    ASSERT_TRUE (pump_until ([&] { return stored() != 0.25f; }, 3000));
    action_of (menu, "RESET TO DEFAULTS")();
    EXPECT_EQ (rig->model.get_param ("fil_GainBlock_1_Gain")->get_value01(), 0.25f);
    // The reset is one transaction, named after the strip, the block's prefix and its instance id.
    EXPECT_EQ (transactions, juce::StringArray ({ "Reset module fil_GainBlock_1 GainBlock_1" }));
    owner.unlink_all();
    // Waits for the host state to take the default too, so the undo below restores 0.9 rather than
    // a stale value.
    ASSERT_TRUE (pump_until ([&] { return stored() == 0.25f; }, 3000));
    EXPECT_EQ (rig->undo.getUndoDescription(), "Reset module fil_GainBlock_1 GainBlock_1");
    rig->undo.undo();
    EXPECT_EQ (rig->model.get_param ("fil_GainBlock_1_Gain")->get_value01(), 0.9f);

    // The exchange target is the WIDEBLOCK entry inside the submenu; the new block takes the old
    // one's place in the tree.
    action_of (menu, "WIDEBLOCK")();
    EXPECT_EQ (entries(), juce::StringArray ({ "TransposeBlock", "WideBlock_1", "ResoBlock_1" }));
    expect_in_step ("after the exchange");
    rig->undo.undo();
    EXPECT_EQ (entries(), juce::StringArray ({ "TransposeBlock", "GainBlock_1", "ResoBlock_1" }));
    expect_in_step ("after undoing the exchange");
}
}

namespace vexa::test
{
namespace
{
// The module presets a menu offers, in order, a ticked one marked "*".
juce::StringArray preset_entries (const juce::PopupMenu& menu)
{
    // Fixed command entries, kept out so only preset names remain; the trailing space in the first
    // matches the menu text.
    const juce::StringArray commands { "SAVE MODULE PRESET AS ... ", "RESET TO DEFAULTS", "REMOVE MODULE", "EXCHANGE MODULE" };
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto& item = it.getItem(); ! item.isSeparator && ! commands.contains (item.text))
            texts.add (item.text + (item.isTicked ? "*" : ""));
    return texts;
}
}

TEST_F (BlockStripWidgetTest, ModuleMenuOffersTheTypesPresetsTicksTheOneInUseAndSavesNewOnes)
{
    // Saving opens a modal alert window, which needs the atoms made at start.
    ASSERT_TRUE (atoms_at_start);
    choose ("GAINBLOCK");
    auto* gain = dynamic_cast<BlockWidget*> (widget->middle_strip.items[0].get());
    ASSERT_NE (gain, nullptr);
    const juce::String gain_id = "fil_GainBlock_1_Gain";

    // Factory presets: the defaults and a louder one. The user's: a copy of the defaults, and another.
    BlockPresets files ("GainBlock");
    // FLAT is taken at the block's starting values and LOUD at gain 0.75.
    files.user_presets.set ("FLAT", gain->block->make_block_preset ("FLAT").to_var());
    rig->set01 (gain_id, 0.75f);
    files.user_presets.set ("LOUD", gain->block->make_block_preset ("LOUD").to_var());
    ASSERT_TRUE (files.save_user_presets());
    ASSERT_TRUE (get_factory_block_preset_file ("GainBlock").getParentDirectory().createDirectory());
    // Moving the saved user file to the factory location turns FLAT and LOUD into factory presets.
    ASSERT_TRUE (get_user_block_preset_file ("GainBlock").moveFileTo (get_factory_block_preset_file ("GainBlock")));
    BlockPresets user ("GainBlock");
    // Starts the user set empty, so only HALF at 0.5 and MINE at 0.25 are user presets.
    user.user_presets.clear();
    rig->set01 (gain_id, 0.5f);
    user.add_user_preset (gain->block->make_block_preset ("HALF"));
    rig->set01 (gain_id, 0.25f);
    user.add_user_preset (gain->block->make_block_preset ("MINE"));

    struct Case
    {
        float gain;
        juce::StringArray shown;
    };
    const Case cases[] = {
        { 0.25f, { "FLAT*", "LOUD", "HALF", "MINE" } }, // factory and user equal: only the factory one
        { 0.5f, { "FLAT", "LOUD", "HALF*", "MINE" } },
        { 0.6f, { "FLAT", "LOUD", "HALF", "MINE" } },
    };
    for (const auto& c : cases)
    {
        rig->set01 (gain_id, c.gain);
        EXPECT_EQ (preset_entries (gain->create_module_menu()), c.shown) << c.gain;
    }

    // Choosing a preset applies its values: LOUD sets the gain back to 0.75.
    action_of (gain->create_module_menu(), "LOUD")();
    EXPECT_EQ (rig->model.get_param (gain_id)->get_value01(), 0.75f);

    // Saving asks for a name, proposing the block's name, and adds the preset to the user's.
    juce::String proposed;
    // Answers the next modal alert: records the proposed name, types LOUDER and closes with result
    // 1.
    answer_modal_alert ([&] (juce::AlertWindow& window) {
        auto* editor = window.getTextEditor ("preset_name");
        proposed = editor->getText();
        editor->setText ("LOUDER");
        window.exitModalState (1);
    });
    action_of (gain->create_module_menu(), "SAVE MODULE PRESET AS ... ")();
    EXPECT_EQ (proposed, gain->block->block_name);
    // LOUDER is added last among the user presets; though it equals LOUD, only the factory LOUD is
    // ticked.
    EXPECT_EQ (preset_entries (gain->create_module_menu()), juce::StringArray ({ "FLAT", "LOUD*", "HALF", "MINE", "LOUDER" }));
}

TEST_F (BlockStripWidgetTest, RightClickRemoveIsOfferedOnlyOnTheBlocksOwnArea)
{
    std::vector<juce::PopupMenu> menus;
    juce::Component* under_mouse = nullptr;
    bool right_down = true;
    // The desktop hooks are replaced by lambdas over locals, so the popup, the component under the
    // mouse and the button state are all controlled here.
    TheUixBase::desktop.show_popup = [&] (juce::PopupMenu& menu, juce::Component*, int) { menus.push_back (menu); };
    TheUixBase::desktop.component_under_mouse = [&] { return under_mouse; };
    TheUixBase::desktop.right_button_down = [&] { return right_down; };

    choose ("GAINBLOCK");
    choose ("WIDEBLOCK");
    auto* wide = dynamic_cast<BlockWidget*> (widget->middle_strip.items[1].get());
    ASSERT_NE (wide, nullptr);

    struct Case { juce::Component* target; bool right; bool offered; const char* what; };
    auto* slider = dynamic_cast<LabeledSlider*> (wide->kit.find ("p_0"));
    ASSERT_NE (slider, nullptr);
    // Only a right press on the block's body or its line offers a menu; presses on its name,
    // burger, a slider's inner slider or a choice, and any left press, offer none.
    const Case cases[] = {
        { wide, true, true, "the block's body" },
        { wide->kit.find ("line"), true, true, "its line" },
        { wide, false, false, "a left press" },
        { wide->kit.find ("block_name"), true, false, "its name" },
        { wide->kit.find ("burger"), true, false, "its burger" },
        { slider->slider.get(), true, false, "a slider" },
        { wide->kit.find ("s_0"), true, false, "a choice" },
    };
    for (const auto& c : cases)
    {
        menus.clear();
        under_mouse = c.target;
        right_down = c.right;
        wide->observer._on_mouse_down.emit();
        ASSERT_EQ (menus.size(), c.offered ? 1u : 0u) << c.what;
        if (c.offered)
            EXPECT_EQ (menus[0].getNumItems(), 1) << c.what;
    }

    under_mouse = wide;
    right_down = true;
    wide->observer._on_mouse_down.emit();
    ASSERT_EQ (menus.size(), 1u);
    juce::PopupMenu::MenuItemIterator it (menus[0]);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "REMOVE");
    it.getItem().action();
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1" }));
    // The undo description names the instance and the strip it left.
    EXPECT_EQ (rig->undo.getUndoDescription(), "Remove Module WideBlock_1 from fil");
    expect_in_step ("after REMOVE");
    rig->undo.undo();
    EXPECT_EQ (entries(), juce::StringArray ({ "GainBlock_1", "WideBlock_1" }));
    expect_in_step ("after undoing REMOVE");

    // The MIDI strip's blocks have no REMOVE menu.
    auto& midi = rig->make_strip ("midi");
    rig->make_chain (midi, { gain_block (1) });
    auto midi_factory = std::make_shared<BlockWidgetFactory> (rig->chains.back(), *reader, &rig->undo);
    BlockStripWidget midi_widget (nullptr, 4, "", rig->chains.back());
    UiKit midi_kit { "midi_test" };
    midi_kit.add ("midi_strip", &midi_widget, false);
    BlockStripUix midi_uix (nullptr, rig->strips.back(), midi_factory, "midi_strip", &midi_kit);
    midi_uix.init_respond_to_pluginstate();
    midi_uix.init_the_ui();
    // Adds the pool's first block directly, without the plus menu.
    midi_uix.add_module (BlockBase (*rig->chains.back()->pool[0]), rig->chains.back()->pool[0]);
    ASSERT_EQ (midi_widget.middle_strip.get_num_items(), 1);
    auto* midi_block = dynamic_cast<BlockWidget*> (midi_widget.middle_strip.items[0].get());
    ASSERT_NE (midi_block, nullptr);
    menus.clear();
    under_mouse = midi_block;
    midi_block->observer._on_mouse_down.emit();
    EXPECT_TRUE (menus.empty());
    // Restores the default hooks, since the lambdas above refer to locals of this test.
    TheUixBase::desktop = {};
}
}

namespace vexa::test
{
TEST_F (BlockStripWidgetTest, AReorderTheChainRefusesChangesNothingAndOpensNoStep)
{
    choose ("TRANSPOSEBLOCK");
    choose ("GAINBLOCK");
    const auto before = entries();
    // Snapshot of the undo state, to prove the refused move records nothing.
    const int steps = rig->undo.getNumActionsInCurrentTransaction();
    const auto last = rig->undo.getUndoDescription();
    juce::StringArray transactions;
    Receiver owner;
    rig->undo._on_new_transaction.add_connection (&owner, [&] (juce::String name) { transactions.add (name); });

    // The gain would land before the fixed transposer.
    widget->_on_item_changed_order.emit (1, 0);
    EXPECT_EQ (entries(), before);
    EXPECT_TRUE (transactions.isEmpty()) << transactions.joinIntoString (", ");
    EXPECT_EQ (rig->undo.getUndoDescription(), last);
    // Neither a new transaction nor a new action in the current one.
    EXPECT_EQ (rig->undo.getNumActionsInCurrentTransaction(), steps);
    expect_in_step ("after the refused move");
    owner.unlink_all();
}
}
