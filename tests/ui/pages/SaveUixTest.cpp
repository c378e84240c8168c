/*
 * Exercises the patch bar of the running editor and the areas around it: the save button's unsaved
 * look, the name field, file drops on the main rows, the init button, the browse arrows and the
 * burger menus. Widgets are found by id and driven through presses or their observers, and then
 * the sound's state, the undo history, the settings and the log are checked. SetUp creates the
 * user presets folder and TearDown deletes it. TearDown also resets TheUixBase::desktop, which one
 * test replaces with a popup recorder, so the recorder does not reach later tests.
 */
#include "ui/pages/PageTestKit.h"

#include "core/Paths.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "ids/ProductConstants.h"
#include "ids/SettingsKeys.h"
#include "ui/framework/layouts/FileDropLayouts.h"
#include "presets/PresetBrowser.h"
#include "ui/pages/SavePresetDialog.h"
#include "ui/pages/SaveUix.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/LabeledSlider.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
const bool atoms_at_start = make_window_manager_atoms();

// Walks the menu recursively into submenus and returns the first item whose text matches, or null.
// The pointer refers into the menu and is valid only while the menu lives.
const juce::PopupMenu::Item* find_item (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

class SaveUixTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        user = get_user_presets_dir();
        user.createDirectory();
    }
    void TearDown() override
    {
        user.deleteRecursively();
        PageTest::TearDown();
        TheUixBase::desktop = {};
    }

    juce::File save_preset (const juce::String& name)
    {
        const auto file = user.getChildFile (name);
        // Expects the save to succeed, so a failed save is reported in the test that called it.
        EXPECT_TRUE (model().state->save_to_file (file, false));
        return file;
    }
    // A press with the given buttons as the widget's mouse observer receives it.
    void press_with (const juce::String& id, juce::ModifierKeys mods)
    {
        auto& c = widget<Layoutable> (id)->get_component();
        const auto now = juce::Time::getCurrentTime();
        // One click at the component's origin with the given buttons, click count 1 and no drag.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false);
        // The observer reads the buttons from JUCE's current modifiers, as a real press sets them.
        juce::ModifierKeys::currentModifiers = mods;
        // Down then up, in the order a real click reaches the observer.
        widget<Layoutable> (id)->observer.mouseDown (e);
        widget<Layoutable> (id)->observer.mouseUp (e);
        // Cleared so the forced buttons do not carry over into later presses or tests.
        juce::ModifierKeys::currentModifiers = {};
    }
    TextActionButton* save_button() { return widget<TextActionButton> ("save_patch"); }

    juce::File user;
};
}

// Opening the editor of an instance nobody has touched shows nothing to save, however long it runs.
TEST_F (SaveUixTest, AnUntouchedInstanceWithItsEditorHasNothingToSave)
{
    // A long pump lets any timer-driven startup activity run before the tick is checked.
    pump_message_loop (2500);
    editor->on_tick();
    EXPECT_FALSE (model().state->is_dirty());
    // shade5 is the save button's colour when there is nothing to save.
    EXPECT_EQ (save_button()->text_clr.name, "shade5");
}

TEST_F (SaveUixTest, TheSaveButtonShowsUnsavedChangesFromTheNextTick)
{
    ASSERT_TRUE (atoms_at_start);
    // Starting clean means the change of look can only come from the gain move below.
    model().state->set_dirty (false);
    editor->on_tick();
    EXPECT_EQ (save_button()->text_clr.name, "shade5");
    EXPECT_FLOAT_EQ (save_button()->border_strength, 1.0f);

    auto* gain = widget<LabeledSlider> ("osc1_gain");
    ASSERT_NE (gain, nullptr);
    // Moves osc1 gain to 30% of its range and notifies synchronously.
    gain->slider->setValue (gain->slider->getMinimum() + 0.3 * (gain->slider->getMaximum() - gain->slider->getMinimum()),
                            juce::sendNotificationSync);
    // The dirty flag may arrive later, so the test waits for it, within the time limit, before
    // ticking.
    ASSERT_TRUE (pump_until ([&] { return model().state->is_dirty(); }, 2000));
    // The button only restyles on a tick. Unsaved changes give the save_alert colour and a border
    // strength of 2.
    editor->on_tick();
    EXPECT_EQ (save_button()->text_clr.name, "save_alert");
    EXPECT_FLOAT_EQ (save_button()->border_strength, 2.0f);
    save_screenshot (render (*editor), "patch_bar_unsaved");

    press ("save_patch");
    ASSERT_NE (editor->save_preset_dialog, nullptr);
    EXPECT_TRUE (editor->save_preset_dialog->is_shown());
    // Saving through the dialog clears the dirty flag, and the next tick brings back the quiet
    // look.
    editor->save_preset_dialog->save();
    editor->on_tick();
    EXPECT_EQ (save_button()->text_clr.name, "shade5");
    EXPECT_FLOAT_EQ (save_button()->border_strength, 1.0f);
}

TEST_F (SaveUixTest, TheNameFieldFollowsThePatchNameAndRenamesTheSound)
{
    auto* field = widget<TextLabel> ("patch_name");
    ASSERT_NE (field, nullptr);
    model().state->set_patch_name ("WARM KEYS", true);
    EXPECT_EQ (field->getText(), "WARM KEYS");

    field->showEditor();
    auto* ed = field->getCurrentTextEditor();
    ed->setHighlightedRegion ({ 0, ed->getTotalNumChars() });
    // "cold " plus 40 x's is 45 characters; the editor stops at 36.
    ed->insertTextAtCaret ("cold " + juce::String::repeatedString ("x", 40));
    EXPECT_EQ (ed->getText().length(), 36);
    field->hideEditor (false);
    // Worked through: the 36 kept characters are "cold " plus 31 x's. Upper-cased, that is COLD
    // followed by 31 X's, and the trim and the cuts leave it unchanged.
    EXPECT_EQ (model().state->get_patch_name(), ("COLD " + juce::String::repeatedString ("X", 31)).substring (0, 36).trim().substring (0, 40));
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Change patchname");

    // Undo restores the old name, and pumping lets the field follow the state.
    editor->undo_manager->undo();
    pump_message_loop (50);
    EXPECT_EQ (field->getText(), "WARM KEYS");
}

TEST_F (SaveUixTest, TheMainRowsLoadADroppedPresetOrInstallAPackAndRefuseOtherFiles)
{
    const auto a = save_preset ("A.ombrex");
    const auto b = save_preset ("B.ombrex");
    // A pack whose content is not a zip, so the install takes its error path.
    const auto pack = user.getChildFile ("SOUNDS" + PACK_EXTENSION);
    pack.replaceWithText ("not a zip");
    const auto text = user.getChildFile ("notes.txt");
    text.replaceWithText ("x");

    struct Case { juce::StringArray files; bool interested; const char* shown; };
    // Two presets are accepted and so is a pack. A text file spoils a drop even beside a preset,
    // and a folder is refused.
    const Case cases[] = {
        { { a.getFullPathName(), b.getFullPathName() }, true, "DROP TO LOAD PRESET" },
        { { pack.getFullPathName() }, true, "DROP TO INSTALL PACK" },
        { { text.getFullPathName(), a.getFullPathName() }, false, "INVALID FILE" },
        { { user.getFullPathName() }, false, "INVALID FILE" },
    };
    auto* zone = widget<VFileDropLayout> ("main_rows");
    ASSERT_NE (zone, nullptr);
    for (auto& c : cases)
    {
        EXPECT_EQ (zone->isInterestedInFileDrag (c.files), c.interested) << c.files[0];
        EXPECT_EQ (zone->text_for_files (c.files), c.shown) << c.files[0];
    }

    model().state->set_patch_name ("BEFORE", false);
    // Of the two dropped presets only the first is loaded, and the sound takes its name from the
    // file name.
    zone->filesDropped ({ a.getFullPathName(), b.getFullPathName() }, 10, 10);
    EXPECT_EQ (model().state->get_patch_filename(), a.getFullPathName());
    EXPECT_EQ (model().state->get_patch_name(), "A");
    // A broken pack is reported, not installed.
    zone->filesDropped ({ pack.getFullPathName() }, 10, 10);
    // The failed install appears in this instance's log as an error line.
    EXPECT_TRUE (log_texts (processor->get_instance_id()).joinIntoString ("\n").contains ("ERROR - "));
}

TEST_F (SaveUixTest, InitReactsToTheLeftButtonAndLeavesTheSoundUnsaved)
{
    const auto init = save_preset ("MY INIT.ombrex");
    // The init patch is read from this settings path, so a saved user preset can serve as init.
    model().get_settings().setValue (SettingsKeys::INIT_PATCH, init.getFullPathName());
    model().state->set_patch_name ("OTHER", false);
    model().state->set_dirty (true);

    // A right-button press must not load the init patch.
    press_with ("init", juce::ModifierKeys::rightButtonModifier);
    pump_message_loop (50);
    EXPECT_EQ (model().state->get_patch_name(), "OTHER");

    // The left button loads MY INIT at once. After pumping, the dirty flag set above is cleared.
    press_with ("init", juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (model().state->get_patch_name(), "MY INIT");
    pump_message_loop (50);
    EXPECT_FALSE (model().state->is_dirty());
}

TEST_F (SaveUixTest, TheArrowsStepThroughTheBrowserList)
{
    for (auto* name : { "A.ombrex", "B.ombrex" })
        save_preset (name);
    // Resetting the preset list makes apply_filters build it again, now including the two files
    // just saved.
    model().preset_browser->all_presets.reset();
    model().preset_browser->apply_filters();
    model().state->load_from_file (user.getChildFile ("A.ombrex"), false, {});

    // The arrows wrap at both ends: next from B goes to A, and prev from A goes back to B.
    press ("patch_next");
    EXPECT_EQ (juce::File (model().state->get_patch_filename()).getFileName(), "B.ombrex");
    press ("patch_next");
    EXPECT_EQ (juce::File (model().state->get_patch_filename()).getFileName(), "A.ombrex");
    press ("patch_prev");
    EXPECT_EQ (juce::File (model().state->get_patch_filename()).getFileName(), "B.ombrex");
}

TEST_F (SaveUixTest, TheBurgersOpenTheirMenusAtThemAndTheChoicesAct)
{
    struct Shown { juce::PopupMenu menu; juce::Component* target; int columns; };
    std::vector<Shown> shown;
    // Replaces the popup display with a recorder, so menus are captured instead of shown.
    TheUixBase::desktop.show_popup = [&] (juce::PopupMenu& menu, juce::Component* target, int columns) {
        shown.push_back ({ menu, target, columns });
    };
    // A preset in a user subfolder, which the presets burger should offer.
    const auto file = user.getChildFile ("KEYS/GLASS.ombrex");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (model().state->save_to_file (file, false));
    model().state->set_patch_name ("OTHER", false);

    struct Case { const char* burger; int columns; const char* item; };
    // The patch burger shows one column containing SAVE; the presets burger shows two columns
    // containing GLASS.
    const Case cases[] = { { "patch_burger", 1, "SAVE" }, { "presets_burger", 2, "GLASS" } };
    for (const auto& c : cases)
    {
        shown.clear();
        press (c.burger);
        ASSERT_EQ (shown.size(), 1u) << c.burger;
        EXPECT_EQ (shown[0].target, widget (c.burger)) << c.burger;
        EXPECT_EQ (shown[0].columns, c.columns) << c.burger;
        ASSERT_NE (find_item (shown[0].menu, c.item), nullptr) << c.burger;
        // Running the item does what choosing it in the menu would.
        find_item (shown[0].menu, c.item)->action();
    }

    // SAVE opened the save dialog; the chosen preset was loaded and shown in the browser.
    ASSERT_NE (editor->save_preset_dialog, nullptr);
    EXPECT_TRUE (editor->save_preset_dialog->is_shown());
    EXPECT_EQ (juce::File (model().state->get_patch_filename()), file);
    EXPECT_EQ (model().state->get_patch_name(), "GLASS");
    // Loading the user preset selects USER in the browser's first filter.
    EXPECT_EQ (model().preset_browser->filters[0]->selected, juce::StringArray ({ "USER" }));

    editor->save_preset_dialog->close();
    model().state->set_patch_name ("SLOW EVOLVING GLASS PAD 2", false);
    // Keeps only the top tenth of the editor's height, to show how a long name fits in the patch
    // bar.
    save_screenshot (render (*editor).getClippedImage ({ 0, 0, editor->getWidth(), editor->getHeight() / 10 }), "patch_bar_long_name");
}
}
