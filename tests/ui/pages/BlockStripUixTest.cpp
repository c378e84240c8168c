/*
 * Tests BlockStripUix, the controller between a block strip's state and its strip widget, inside
 * the running editor. SetUp installs a popup hook that does nothing, so menus are built but never
 * shown, and TearDown resets the desktop hooks. choose_first runs the first enabled entry of a
 * controller's plus menu, and entries lists a strip's blocks as type and instance id. Cases check
 * that every main strip has a controller and widget, that adding a module is one undo step that
 * switches the chain on only from the main strip, and that reorder and drag-out are named steps
 * the widgets follow.
 */
#include "ui/pages/PageTestKit.h"

#include "core/VexaUndoManager.h"
#include "engine/BlockStripState.h"
#include "engine/TheSynth.h"
#include "ui/pages/BlockStripUix.h"
#include "ui/widgets/BlockStripWidget.h"
#include "ui/widgets/BlockWidget.h"

namespace vexa::test
{
namespace
{
const bool atoms_at_start = make_window_manager_atoms();

class BlockStripUixTest : public PageTest
{
protected:
    void SetUp() override
    {
        // Installed before the base SetUp, so it is in place from the editor's construction on.
        TheUixBase::desktop.show_popup = [] (juce::PopupMenu&, juce::Component*, int) {};
        PageTest::SetUp();
        editor->setSize (800, 800);
    }
    void TearDown() override
    {
        PageTest::TearDown();
        TheUixBase::desktop = {};
    }

    BlockStripUix* strip_uix (const juce::String& widget_id)
    {
        // Finds the controller by the id of the widget it drives, or null when no controller
        // drives that widget.
        for (auto& u : editor->uixs->uixs)
            if (auto* s = dynamic_cast<BlockStripUix*> (u.get()); s != nullptr && s->strip_widget_id == widget_id)
                return s;
        return nullptr;
    }

    // Chooses the first free module type of the plus menu, as a click on it does; its name.
    static juce::String choose_first (BlockStripUix& uix)
    {
        const auto menu = uix.create_plus_menu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isEnabled && it.getItem().action)
            {
                it.getItem().action();
                // Gives back the text of the chosen entry, the module type's name.
                return it.getItem().text;
            }
        ADD_FAILURE() << "no free module";
        return {};
    }

    static juce::StringArray entries (const BlockStripState& strip)
    {
        juce::StringArray ids;
        for (const auto& child : strip.strip_tree)
            ids.add (child.getType().toString() + ":" + child.getProperty ("instance_id").toString());
        return ids;
    }
};
}

TEST_F (BlockStripUixTest, EveryMainStripHasItsControllerAndWidget)
{
    for (auto* id : { "midi_strip", "osc1_strip", "fil_strip", "fx1_strip" })
    {
        auto* uix = strip_uix (id);
        ASSERT_NE (uix, nullptr) << id;
        // A controller's strip name plus "_strip" is its widget id, as fil gives fil_strip.
        EXPECT_EQ (uix->get_strip_name() + "_strip", id);
        EXPECT_NE (widget<BlockStripWidget> (id), nullptr) << id;
    }
}

TEST_F (BlockStripUixTest, AddingSwitchesOnlyAMainChainOnInTheSameUndoStep)
{
    auto* fil = strip_uix ("fil_strip");
    ASSERT_NE (fil, nullptr);
    // A source page's strip over the same chain, in a kit of its own.
    UiKit page_kit { "page" };
    // The page's widget shares the main fil widget's block_chain, so both show the same modules.
    auto* page_widget = new BlockStripWidget (editor.get(), 3, "Click to add a block.", widget<BlockStripWidget> ("fil_strip")->block_chain);
    page_kit.add ("blockchain", page_widget, true);
    BlockStripUix page (editor.get(), model().fil_strip, "blockchain", &page_kit);
    // The page controller is built by hand, outside the editor's set, so both init calls are made
    // here.
    page.init_respond_to_pluginstate();
    page.init_the_ui();

    auto* um = processor->model->undo_manager;
    struct Case { BlockStripUix* uix; bool switches; };
    for (const auto& c : { Case { fil, true }, Case { &page, false } })
    {
        // Each case starts with the chain off and an empty undo history.
        fil->set_param_value ("fil_on", 0.0f);
        pump_message_loop (200);
        um->clearUndoHistory();
        const auto before = processor->model->value_tree_state->copyState().createCopy();

        choose_first (*c.uix);
        pump_message_loop (200);
        EXPECT_EQ (um->getUndoDescription(), "Add module") << c.uix->strip_widget_id;
        // Only the main strip's controller switches fil_on on; a page's controller leaves it off.
        // In both cases the add is a single step.
        EXPECT_EQ (fil->is_param_on ("fil_on"), c.switches) << c.uix->strip_widget_id;
        EXPECT_EQ (model().fil_strip->strip_tree.getNumChildren(), 1);
        // Both strip widgets follow the state.
        EXPECT_EQ (widget<BlockStripWidget> ("fil_strip")->placements.size(), 1u);
        EXPECT_EQ (page_widget->placements.size(), 1u);

        um->undo();
        pump_message_loop (200);
        EXPECT_TRUE (processor->model->value_tree_state->copyState().isEquivalentTo (before)) << c.uix->strip_widget_id;
        EXPECT_FALSE (fil->is_param_on ("fil_on"));
        EXPECT_TRUE (widget<BlockStripWidget> ("fil_strip")->placements.empty());
    }
}

TEST_F (BlockStripUixTest, ADragReorderIsOneNamedStepAndTheWidgetsFollow)
{
    auto* fil = strip_uix ("fil_strip");
    auto* w = widget<BlockStripWidget> ("fil_strip");
    const auto first = choose_first (*fil);
    const auto second = choose_first (*fil);
    const auto order = entries (*model().fil_strip);
    ASSERT_EQ (order.size(), 2);
    ASSERT_EQ (w->middle_strip.get_num_items(), 2);
    auto* shown_first = w->middle_strip.items[0].get();

    // The order-change signal reorders the state as a drag would; the shown item moves instead of
    // being rebuilt.
    w->_on_item_changed_order.emit (0, 1);
    EXPECT_EQ (processor->model->undo_manager->getUndoDescription(), "Swap Modules 0 and 1 in fil");
    EXPECT_EQ (entries (*model().fil_strip), juce::StringArray (order[1], order[0]));
    EXPECT_EQ (w->middle_strip.items[1].get(), shown_first);

    editor->addToDesktop (0);
    editor->setVisible (true);
    press ("fil_btn");
    pump_message_loop (300);
    save_screenshot (render (*editor), "fil_page_two_modules");
    editor->removeFromDesktop();

    // Dragged out: removed in its own step after the release.
    w->_on_block_dragged_out.emit (0);
    // The removal runs through the message loop after the signal, so the loop is pumped before
    // checking.
    pump_message_loop (50);
    EXPECT_EQ (entries (*model().fil_strip), juce::StringArray (order[0]));
    EXPECT_TRUE (processor->model->undo_manager->getUndoDescription().startsWith ("Remove Module "));
    EXPECT_EQ (w->middle_strip.get_num_items(), 1);
}
}
