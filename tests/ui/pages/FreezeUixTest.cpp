/*
 * Tests FreezeUix, which takes the editor's section menus, section presets, preset arrows, dice
 * and random-preset button. SetUp fetches the FreezeUix from the editor's uixs, and each test
 * drives it directly or by pressing widgets, then reads parameters and the PARTS tree through the
 * model. Failures are confirmed through lines in the plugin log, via logged_static_error. Saving
 * and restoring are checked for their effect on the undo manager as well as on values.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"

#include "core/Paths.h"
#include "core/UserMessage.h"
#include "core/TheState.h"
#include "core/VexaUndoManager.h"
#include "engine/BlockChain.h"
#include "engine/BlockStripState.h"
#include "engine/VoiceBlock.h"
#include "params/ParamRegistry.h"
#include "params/PluginParam.h"
#include "presets/PresetBrowser.h"
#include "ui/pages/FreezeUix.h"

namespace vexa::test
{
namespace
{
bool logged_static_error (const juce::String& text)
{
    // Requires a space after the text, so a message that continues straight on from the expected
    // text does not match.
    return plugin_log().get_log_file().loadFileAsString().contains ("[ STATIC ] (-) ERROR: " + text + " ");
}

class FreezeUixTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        uix = editor->uixs->get<FreezeUix>();
        ASSERT_NE (uix, nullptr);
    }

    std::shared_ptr<PluginParam> param (const juce::String& id) { return model().get_param (id); }
    juce::ValueTree part (const juce::String& name)
    {
        // Each section's modules are the children of its node under PARTS.
        return model().value_tree_state->state.getChildWithName ("PARTS").getChildWithName (juce::Identifier (name));
    }
    VexaUndoManager& undo() { return *editor->undo_manager; }

    // Ids of the group's parameters and their normalised values.
    std::map<juce::String, float> group_values (const juce::String& group)
    {
        std::map<juce::String, float> values;
        for (auto& id : model().param_registry->get_preset_param_ids())
            if (auto p = param (id); p != nullptr && p->description.group == group)
                values[id] = p->float_value->get_value01();
        return values;
    }

    FreezeUix* uix = nullptr;
};
}

TEST_F (FreezeUixTest, SectionMenusOfferSaveRemoveTheFoldersPresetsAndReveal)
{
    // ARP offers no REMOVE ALL MODULES, while OSC1 and FX1 do.
    EXPECT_EQ (menu_texts (uix->make_section_menu ("ARP")), juce::StringArray ({ "SAVE ARP AS PRESET ... ", "-", "REVEAL DIR" }));
    EXPECT_EQ (menu_texts (uix->make_section_menu ("OSC1")),
               juce::StringArray ({ "SAVE OSC AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "REVEAL DIR" }));

    // Factory presets are listed before user presets, with separators between the groups.
    uix->section_folder (get_factory_section_presets_dir(), "FX1").getChildFile ("WIDE").replaceWithText ("x");
    uix->section_folder (get_user_section_presets_dir(), "FX1").getChildFile ("MINE").replaceWithText ("x");
    EXPECT_EQ (menu_texts (uix->make_section_menu ("FX1")),
               juce::StringArray ({ "SAVE FX AS PRESET ... ", "-", "REMOVE ALL MODULES", "-", "WIDE", "-", "MINE", "-", "REVEAL DIR" }));

    struct Case { const char* section; const char* label; const char* root; const char* part; const char* kind; };
    // OSC1 and FX1 map to roots ending in "$", the form that section-neutral preset trees are
    // written under.
    const Case cases[] = { { "ARP", "ARP", "midi", "midi", "ARP" },
                           { "OSC1", "OSC", "OSC$", "osc1", "OSC" },
                           { "FIL", "FIL", "FIL", "fil", "FIL" },
                           { "FX1", "FX", "FX$", "fx1", "FX" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (FreezeUix::menu_label (c.section), c.label);
        EXPECT_EQ (FreezeUix::preset_root_type (c.section), c.root);
        EXPECT_EQ (FreezeUix::strip_part (c.section), c.part);
        EXPECT_EQ (FreezeUix::folder_kind (c.section), c.kind);
    }
}

TEST_F (FreezeUixTest, SectionPresetRoundTripChangesOnlyThatSectionAsOneUndoStep)
{
    auto gain = param ("osc1_chain_mix");
    ASSERT_NE (gain, nullptr);
    gain->float_value->set_value01 (0.25f);
    // Two modules in the oscillator strip, as the user adds them.
    int added = 0;
    for (auto& block : model().get_osc_chain()->pool)
        if (added < 2 && ! block->in_use && model().osc_strip->add_block (*block).isValid())
            ++added;
    ASSERT_GT (part ("osc1").getNumChildren(), 0);
    const int modules = part ("osc1").getNumChildren();

    // Saved through the menu's dialog: the default name is the patch name, then numbered.
    model().state->set_patch_name ("Warm", false);
    juce::String offered;
    uix->ask_section_preset_name = [&] (const juce::String& title, const juce::String& name, std::function<void (const juce::String&)> ok)
    {
        EXPECT_EQ (title, "OSC1");
        offered = name;
        // Answering "x" saves the file as "X", which is why the file checked below is OSC/X.
        ok ("x");
    };
    auto menu = uix->make_section_menu ("OSC1");
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text.startsWith ("SAVE"))
            it.getItem().action();
    // The patch name "Warm" is offered upper-cased.
    EXPECT_EQ (offered, "WARM");
    const auto file = get_user_section_presets_dir().getChildFile ("OSC/X");
    ASSERT_TRUE (file.existsAsFile());
    uix->save_section_preset ("OSC1", "WARM");
    // Once WARM exists the next offered default is WARM(2).
    EXPECT_EQ (uix->default_section_preset_name ("OSC1"), "WARM(2)");

    juce::FileInputStream in (file);
    const auto tree = juce::ValueTree::readFromStream (in);
    EXPECT_EQ (tree.getType().toString(), "OSC$");
    ASSERT_GT (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1).getType().toString(), "osc$");
    bool saw_gain = false;
    for (const auto& child : tree)
        if (child.getType().toString() == "PARAM")
        {
            const auto id = child["id"].toString();
            // Ids are written without the section's own number, as in osc$_chain_mix, so the
            // preset fits whichever section it is restored into.
            EXPECT_FALSE (id.contains ("osc1")) << id;
            saw_gain = saw_gain || id == "osc$_chain_mix";
        }
    EXPECT_TRUE (saw_gain);

    // Change the section and something outside it, then restore.
    gain->float_value->set_value01 (0.9f);
    auto master = param ("master_gain");
    ASSERT_NE (master, nullptr);
    master->float_value->set_value01 (0.33f);
    uix->reset_section ("OSC1");
    // A reset removes every module from the section.
    EXPECT_EQ (part ("osc1").getNumChildren(), 0);
    EXPECT_EQ (undo().getUndoDescription(), "Reset section OSC1");

    // Restores from the folder the file lives in; master_gain lies outside the section and must
    // keep 0.33.
    uix->restore_section_preset (file.getParentDirectory(), "OSC1", "X");
    EXPECT_NEAR (gain->float_value->get_value01(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (master->float_value->get_value01(), 0.33f, 1.0e-4f);
    EXPECT_EQ (part ("osc1").getNumChildren(), modules);
    EXPECT_EQ (undo().getUndoDescription(), "Restored section OSC1 with X");

    // One undo reverts the whole restore, back to the reset section with gain 0.9 and no modules.
    undo().undo();
    EXPECT_NEAR (gain->float_value->get_value01(), 0.9f, 1.0e-4f);
    EXPECT_EQ (part ("osc1").getNumChildren(), 0);
}

// Listed names are upper-cased: a preset file spelled otherwise must still be found by its name.
TEST_F (FreezeUixTest, SectionPresetsSpelledInLowerCaseRestore)
{
    auto gain = param ("osc1_chain_mix");
    ASSERT_NE (gain, nullptr);
    gain->float_value->set_value01 (0.25f);
    ASSERT_TRUE (uix->save_section_preset ("OSC1", "SOFT"));
    const auto folder = uix->section_folder (get_user_section_presets_dir(), "OSC1");
    // Renamed to "soft pad.preset", the file is listed as "SOFT PAD", without its extension and
    // upper-cased.
    ASSERT_TRUE (folder.getChildFile ("SOFT").moveFileTo (folder.getChildFile ("soft pad.preset")));
    EXPECT_TRUE (uix->list_section_presets (get_user_section_presets_dir(), "OSC1").contains ("SOFT PAD"));

    gain->float_value->set_value01 (0.9f);
    uix->restore_section_preset (folder, "OSC1", "SOFT PAD");
    EXPECT_NEAR (gain->float_value->get_value01(), 0.25f, 1.0e-4f);
}

// Names that differ only in case are two files where case counts: each entry restores its own.
TEST_F (FreezeUixTest, SectionMenuEntriesRestoreTheirOwnFileByItsExactName)
{
    auto gain = param ("osc1_chain_mix");
    ASSERT_NE (gain, nullptr);
    const auto folder = uix->section_folder (get_user_section_presets_dir(), "OSC1");
    // "pad" and "PAD" are two files, and both are listed as PAD.
    for (auto [name, value] : { std::pair { "pad", 0.25f }, std::pair { "PAD", 0.75f } })
    {
        gain->float_value->set_value01 (value);
        ASSERT_TRUE (uix->save_section_preset ("OSC1", "TMP"));
        ASSERT_TRUE (folder.getChildFile ("TMP").moveFileTo (folder.getChildFile (name)));
    }

    juce::Array<float> restored;
    auto menu = uix->make_section_menu ("OSC1");
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "PAD")
        {
            gain->float_value->set_value01 (0.5f);
            it.getItem().action();
            restored.add (gain->float_value->get_value01());
        }
    // Two PAD entries, each restoring a different value, show that each entry reads its own file.
    ASSERT_EQ (restored.size(), 2);
    std::sort (restored.begin(), restored.end());
    EXPECT_NEAR (restored[0], 0.25f, 1.0e-4f);
    EXPECT_NEAR (restored[1], 0.75f, 1.0e-4f);
}

TEST_F (FreezeUixTest, TheOscillatorArrowsStepThroughItsSectionPresetsAndWrapAround)
{
    auto mix = param ("osc1_chain_mix");
    ASSERT_NE (mix, nullptr);
    // Nothing to step through: nothing changes.
    mix->float_value->set_value01 (0.5f);
    // With no presets saved, the arrow leaves the value untouched.
    press ("freeze_next");
    EXPECT_NEAR (mix->float_value->get_value01(), 0.5f, 1.0e-4f);

    for (auto [name, value] : { std::pair { "A", 0.1f }, { "B", 0.2f }, { "C", 0.3f } })
    {
        mix->float_value->set_value01 (value);
        ASSERT_TRUE (uix->save_section_preset ("OSC1", name));
    }
    const auto listed = uix->list_section_presets (get_user_section_presets_dir(), "OSC1");
    // Maps a listed position to the value saved under that name.
    auto value_of = [&listed] (int i) { return listed[i] == "A" ? 0.1f : listed[i] == "B" ? 0.2f : 0.3f; };
    struct Case { const char* arrow; int place; };
    // From nothing selected, next reaches place 0, then 1; prev goes back to 0, then wraps to 2;
    // next wraps to 0.
    const Case cases[] = { { "freeze_next", 0 }, { "freeze_next", 1 }, { "freeze_prev", 0 }, { "freeze_prev", 2 }, { "freeze_next", 0 } };
    for (const auto& c : cases)
    {
        mix->float_value->set_value01 (0.9f);
        press (c.arrow);
        EXPECT_NEAR (mix->float_value->get_value01(), value_of (c.place), 1.0e-4f) << c.arrow << " " << c.place;
    }

    // Names that differ only in case are two presets, each reached in name order: A, B, C, c.
    const auto folder = uix->section_folder (get_user_section_presets_dir(), "OSC1");
    ASSERT_TRUE (folder.getChildFile ("C").moveFileTo (folder.getChildFile ("c")));
    mix->float_value->set_value01 (0.4f);
    ASSERT_TRUE (uix->save_section_preset ("OSC1", "C"));
    // Starting from A, next walks B 0.2, C 0.4, c 0.3 and wraps to A 0.1.
    for (float expected : { 0.2f, 0.4f, 0.3f, 0.1f })
    {
        press ("freeze_next");
        EXPECT_NEAR (mix->float_value->get_value01(), expected, 1.0e-4f);
    }
}

TEST_F (FreezeUixTest, UnreadableSectionPresetsChangeNothing)
{
    ASSERT_TRUE (uix->save_section_preset ("FIL", "F"));
    const auto folder = uix->section_folder (get_user_section_presets_dir(), "OSC1");
    // A FIL preset copied into the OSC1 folder does not match the section's format.
    get_user_section_presets_dir().getChildFile ("FIL/F").copyFileTo (folder.getChildFile ("Y"));
    const auto before = model().value_tree_state->copyState();

    uix->restore_section_preset (folder, "OSC1", "Y");
    uix->restore_section_preset (folder, "OSC1", "MISSING");
    EXPECT_TRUE (logged_static_error ("Cant read section as reading value tree failed. Wrong file format: " + folder.getChildFile ("Y").getFullPathName()));
    EXPECT_TRUE (logged_static_error ("Cant read section as the file " + folder.getChildFile ("MISSING").getFullPathName() + " does not exist"));
    // Neither the wrong file nor the missing one changed the state.
    EXPECT_TRUE (model().value_tree_state->copyState().isEquivalentTo (before));

    // A name that would leave the folder stays in it; a write that fails is reported.
    EXPECT_TRUE (uix->save_section_preset ("OSC1", "../ESCAPE"));
    EXPECT_FALSE (get_user_section_presets_dir().getChildFile ("ESCAPE").exists());
    EXPECT_TRUE (folder.getChildFile ("ESCAPE").existsAsFile());
    // A folder already named BLOCKED makes the write fail, which returns false, logs an error and
    // sets the user message.
    folder.getChildFile ("BLOCKED").createDirectory();
    EXPECT_FALSE (uix->save_section_preset ("OSC1", "BLOCKED"));
    EXPECT_TRUE (logged_static_error ("Could not save the current state"));
    EXPECT_NE (processor->get_user_message()->error_text, "");
}

TEST_F (FreezeUixTest, DiceFiresAtTheNextTickThenEveryFifthAndMovesOnlyTheMainSections)
{
    // A release before the next tick fires nothing.
    uix->start_randomizing();
    uix->stop_randomizing();
    uix->update();
    // The start was released before any tick, so no countdown is left running.
    EXPECT_EQ (uix->countdown, 0);
    EXPECT_FALSE (widget<Layoutable> ("dice")->is_greyed_out());

    // Held down: the press arrives now, the release only after the ticks.
    auto& dice = *widget<Layoutable> ("dice");
    const auto now = juce::Time::getCurrentTime();
    // The mouse-down is built by hand and delivered straight to the dice's observer.
    const juce::MouseEvent down (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &dice.get_component(), &dice.get_component(), now, {}, now, 1, false);
    dice.observer.mouseDown (down);
    EXPECT_TRUE (uix->auto_random);
    juce::Array<int> firing_ticks;
    for (int tick = 1; tick <= 12; ++tick)
    {
        uix->update();
        // The dice greys out on each tick that fires, which gives ticks 1, 6 and 11 within 12.
        if (widget<Layoutable> ("dice")->is_greyed_out())
            firing_ticks.add (tick);
    }
    EXPECT_EQ (firing_ticks, juce::Array<int> ({ 1, 6, 11 }));
    dice.observer.mouseUp (down);
    EXPECT_FALSE (uix->auto_random);

    const auto preset_group = group_values ("PRESET");
    ASSERT_FALSE (preset_group.empty());
    const auto before = group_values ("OSC1");
    // osc1_active is switched on, and no randomizing may turn it off.
    uix->set_param_value ("osc1_active", 1.0f);
    for (int firing = 0; firing < 100; ++firing)
    {
        const float gain_before = param ("osc1_gain")->float_value->get_value01();
        uix->randomize_parameters();
        ASSERT_TRUE (uix->is_param_on ("osc1_active")) << firing;
        // Each random step moves osc1_gain by at most 0.1 of its normalised range.
        EXPECT_LE (std::abs (param ("osc1_gain")->float_value->get_value01() - gain_before), 0.1f + 1.0e-6f);
    }
    // The PRESET group is left alone, while OSC1 values do change.
    EXPECT_EQ (group_values ("PRESET"), preset_group);
    EXPECT_NE (group_values ("OSC1"), before);
    // The parameters reach the state tree, and so the undo history, from the message loop.
    EXPECT_TRUE (pump_until ([&] { return undo().getUndoDescription() == "Randomize preset parameters"; }, 2000));
}

TEST_F (FreezeUixTest, RandomPresetComesFromTheBrowsersList)
{
    auto& browser = *model().preset_browser;
    // A filter and search that match nothing leave nothing to pick from, which is logged.
    browser.filters[0]->selected = { "NOTHING" };
    browser.set_search_text ("NO SUCH PRESET");
    press ("random");
    EXPECT_TRUE (logged_static_error ("Cant pick random preset - as there is no preset in the selection list!"));

    const auto only = get_user_presets_dir().getChildFile ("ONLY.ombrex");
    param ("osc1_gain")->float_value->set_value01 (0.7f);
    ASSERT_TRUE (model().state->save_to_file (only, false));
    param ("osc1_gain")->float_value->set_value01 (0.1f);
    // Resetting the list makes the browser find the newly saved file.
    browser.all_presets.reset();
    browser.set_search_text ("ONLY");
    ASSERT_EQ (browser.get_result().size(), 1);
    press ("random");
    EXPECT_EQ (juce::File (model().state->get_patch_filename()), only);
    EXPECT_NEAR (param ("osc1_gain")->float_value->get_value01(), 0.7f, 1.0e-4f);

    // The file is gone but the browser's list still holds it, so the pick fails and is logged.
    only.deleteFile();
    press ("random");
    EXPECT_TRUE (logged_static_error ("Cant pick random preset - the selected preset file does not exist"));
}
}
