/*
 * Tests PresetUix on the browse page: browsing, filtering and loading through the column, search
 * and list widgets; the row, collection, column and init menus; rename and delete and how they
 * carry collection memberships; and the rename and file-exists dialogs. The fixture saves four
 * presets with distinct oscillator gains, so a load is confirmed by reading the gain back. File
 * moves, deletions, reveal, the file-exists question and alternate-click detection are replaced
 * through PresetUix's function members where a test must control them. Clicks are delivered by
 * calling listBoxItemClicked with a built mouse event rather than through the desktop.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"

#include "core/Paths.h"
#include "core/TheState.h"
#include "core/UserMessage.h"
#include "ids/SettingsKeys.h"
#include "params/PluginParam.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetCollection.h"
#include "ui/pages/FileExistsDialog.h"
#include "ui/pages/PresetUix.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/PresetList.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
// Initialised at namespace scope, so the call is made once for this file; two tests assert on its
// result.
const bool atoms_at_start = make_window_manager_atoms();

// Builds a left-button mouse event at (x, 3) on c for calling listBoxItemClicked directly; the
// tests use x 2 to hit a row's heart and x 200 to hit its name.
juce::MouseEvent row_click (juce::Component& c, float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (x, 3.0f);
    // One click, not dragged, with the event and mouse-down positions and times equal.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at,
                             now, 1, false);
}

// An editor on the browse page over four presets, each saved with its own oscillator gain:
// USER/BASS/DEEP 0.2, USER/BASS/SUB 0.3, USER/KEYS/PIANO 0.6 and FACTORY/LEADS/LEAD 0.8.
class PresetUixTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Each save sets the gain first, so each file stores its own value; all four are saved
        // before rescan so the browser sees them together.
        deep = save_preset (get_user_presets_dir(), "BASS/DEEP.ombrex", 0.2f);
        sub = save_preset (get_user_presets_dir(), "BASS/SUB.ombrex", 0.3f);
        piano = save_preset (get_user_presets_dir(), "KEYS/PIANO.ombrex", 0.6f);
        lead = save_preset (get_factory_presets_dir(), "LEADS/LEAD.ombrex", 0.8f);
        // 0.5 matches none of the saved gains, so reading back a saved value proves that a file
        // was loaded.
        gain()->float_value->set_value01 (0.5f);
        rescan();
        // Sized before the browse page opens, so the page's widgets are laid out at this size.
        editor->setSize (1200, 1200);
        press ("browse_btn");
        // Taken after the browse button is pressed; the first test asserts that it is not null.
        uix = editor->uixs->get<PresetUix>();
    }

    std::shared_ptr<PluginParam> gain() { return model().get_param ("osc1_gain"); }

    juce::File save_preset (const juce::File& root, const juce::String& path, float gain01)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        gain()->float_value->set_value01 (gain01);
        EXPECT_TRUE (model().state->save_to_file (file, false)) << path;
        return file;
    }

    void rescan()
    {
        browser().all_presets.reset();
        browser().apply_filters();
    }

    PresetBrowser& browser() { return *model().preset_browser; }
    PresetCollection& collection (const juce::String& name) { return *model().collection_group->get_collection (name); }
    PresetListWidget& list() { return *widget<PresetListWidget> ("preset_list"); }
    juce::String label (const juce::String& id) { return widget<TextLabel> (id)->text; }
    juce::String colour (const juce::String& id) { return widget<TextLabel> (id)->text_clr.name; }
    juce::String error_text() { return processor->get_user_message()->error_text; }

    // Names in the list widget's own order, which puts favourites first once sort_by_fav is on.
    juce::StringArray shown_names()
    {
        juce::StringArray names;
        for (auto& p : list().presets)
            names.add (p->name);
        return names;
    }

    // Finds the row whose tag text equals value and clicks it at x 5; a value not in the column
    // fails the test instead of silently clicking nothing.
    void click_column_value (int slot, const juce::String& value)
    {
        auto* column = widget<TagListWidget> ("browse_col_" + juce::String (slot));
        ASSERT_NE (column, nullptr);
        for (int row = 0; row < (int) column->tags.size(); ++row)
            if (column->get_tag_text (row) == value)
                return column->listBoxItemClicked (row, row_click (*column, 5.0f));
        FAIL() << value << " not in column " << slot;
    }

    void click_preset_row (const juce::String& name, float x)
    {
        // The row index comes from the shown names, so the preset must pass the current filters
        // for the click to happen.
        const int row = shown_names().indexOf (name);
        ASSERT_GE (row, 0) << name;
        auto* item = list().get_row_component (row);
        ASSERT_NE (item, nullptr) << name;
        list().listBoxItemClicked (row, row_click (*item, x));
    }

    juce::File deep, sub, piano, lead;
    PresetUix* uix = nullptr;
};
}

// Walks the page as a user would: all four shown, the sub-folder column narrows to BASS, typing
// "su" narrows to SUB, a row click loads SUB, then the search is cleared and DEEP is loaded.
TEST_F (PresetUixTest, BrowseFilterAndLoadThroughTheWidgetsGivesTheSoundOfTheFile)
{
    ASSERT_TRUE (atoms_at_start);
    ASSERT_NE (uix, nullptr);
    EXPECT_EQ (label ("preset_cnt"), "4 PRESETS SELECTED");
    EXPECT_EQ (label ("browse_label_0"), "PACK");
    EXPECT_EQ (label ("browse_label_1"), "SUBDIR");
    save_screenshot (render (*editor), "preset_browser_all");

    // The sub-folder column narrows the list, the search field narrows it again while typing.
    click_column_value (1, "BASS");
    EXPECT_EQ (shown_names(), juce::StringArray ({ "DEEP", "SUB" }));
    EXPECT_EQ (label ("preset_cnt"), "2 PRESETS SELECTED");
    // The column's row order is not fixed by this test, so the index checked is chosen by where
    // BASS sits.
    EXPECT_TRUE (widget<TagListWidget> ("browse_col_1")->is_tag_selected (widget<TagListWidget> ("browse_col_1")->tags[0].text == "BASS" ? 0 : 1));

    auto* search = widget<TextLabel> ("search_word");
    search->showEditor();
    ASSERT_NE (search->getCurrentTextEditor(), nullptr);
    // Typed in lower case; the filter is expected to hold it in upper case.
    type (*search->getCurrentTextEditor(), "su");
    // The editor reports its changes through the message queue.
    pump_message_loop (50);
    EXPECT_EQ (browser().text_filter.text, "SU");
    EXPECT_EQ (shown_names(), juce::StringArray ({ "SUB" }));
    // acc_2 marks the frame while a search word is set; shade5 marks it once cleared.
    EXPECT_EQ (widget<Layoutable> ("search_word_frame")->frame_clr.name, "acc_2");
    search->hideEditor (false);
    save_screenshot (render (*editor), "preset_browser_filtered");

    // A left click on the row's name loads the file: the sound is the one stored in it.
    click_preset_row ("SUB", 200.0f);
    EXPECT_NEAR (gain()->float_value->get_value01(), 0.3f, 1.0e-4f);
    EXPECT_EQ (juce::File (model().state->get_patch_filename()), sub);
    // With only SUB shown, the loaded row is 0.
    EXPECT_EQ (list().crt_row, 0);

    // Clearing the search brings DEEP back; loading it gives its own gain.
    press ("clear_search_word");
    EXPECT_EQ (label ("search_word"), "");
    EXPECT_EQ (widget<Layoutable> ("search_word_frame")->frame_clr.name, "shade5");
    click_preset_row ("DEEP", 200.0f);
    EXPECT_NEAR (gain()->float_value->get_value01(), 0.2f, 1.0e-4f);
    EXPECT_EQ (list().crt_row, shown_names().indexOf ("DEEP"));
}

// Each case saves a fresh VICTIM preset in FAVED and SET 2, replaces move_file and delete_file so
// the operation can be refused, and may delete the file after the menu is built; the error must
// start with the operation's message and both memberships must stay.
TEST_F (PresetUixTest, FailedMovesAndDeletionsAreReportedAndLeaveCollectionsUnchanged)
{
    struct Case
    {
        const char* name;
        bool delete_instead;
        bool file_vanishes;
        bool operation_fails;
        const char* error_start;
    };
    const Case cases[] = {
        { "rename, file gone meanwhile", false, true, false, "Can't move patch " },
        { "rename, move refused", false, false, true, "Can't move patch " },
        { "delete, deletion refused", true, false, true, "Can't delete patch " },
        { "delete, file gone meanwhile", true, true, false, "Can't delete patch " },
    };
    for (const auto& c : cases)
    {
        const auto file = get_user_presets_dir().getChildFile ("BASS/VICTIM.ombrex");
        gain()->float_value->set_value01 (0.4f);
        ASSERT_TRUE (model().state->save_to_file (file, false)) << c.name;
        rescan();
        for (auto* name : { "FAVED", "SET 2" })
            collection (name).set_member (file, true);
        const auto info = read_preset_info (file);
        ASSERT_FALSE (info.is_empty()) << c.name;

        // c is captured by reference so each case's flag decides; when the flag allows, the real
        // move still runs, so a deleted file fails in moveFileTo.
        uix->move_file = [&c] (const juce::File& from, const juce::File& to) { return ! c.operation_fails && from.moveFileTo (to); };
        uix->delete_file = [&c] (const juce::File& f) { return ! c.operation_fails && f.deleteFile(); };
        // Cleared so the startsWith check sees only this case's error.
        processor->get_user_message()->error_text = {};

        // Built while the file still exists, because a menu for a file that no longer exists has
        // no items.
        auto menu = uix->make_preset_menu (info);
        if (c.file_vanishes)
            file.deleteFile();
        if (c.delete_instead)
            choose (menu, "DELETE PATCH");
        else
            uix->rename_preset (info, "moved");

        EXPECT_TRUE (error_text().startsWith (c.error_start)) << c.name << ": " << error_text();
        EXPECT_EQ (file.existsAsFile(), ! c.file_vanishes) << c.name;
        // rename_preset upper-cases "moved", so this is the name a successful move would have
        // produced.
        EXPECT_FALSE (file.getSiblingFile ("MOVED.ombrex").exists()) << c.name;
        for (auto* name : { "FAVED", "SET 2" })
            EXPECT_TRUE (collection (name).contains (file)) << c.name << " " << name;
        EXPECT_FALSE (collection ("SET 1").contains (file)) << c.name;
        // Removing the memberships restores the collections for the next case.
        for (auto* name : { "FAVED", "SET 2" })
            collection (name).set_member (file, false);
    }
}

// PIANO is in FAVED and SET 3 and DEEP in SET 3; a rename, a same-name rename, an empty rename, a
// rename onto a taken name and a deletion are each checked against the files and the memberships.
TEST_F (PresetUixTest, RenameAndDeleteCarryTheCollectionsAlong)
{
    collection ("FAVED").set_member (piano, true);
    collection ("SET 3").set_member (piano, true);
    collection ("SET 3").set_member (deep, true);
    const auto info = read_preset_info (piano);

    // The typed name becomes upper case, keeps the extension and stays in the folder.
    uix->rename_preset (info, "  grand+ ");
    // "  grand+ " is trimmed and upper-cased to GRAND+, and the plus sign is kept.
    const auto renamed = piano.getSiblingFile ("GRAND+.ombrex");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (piano.exists());
    for (auto* name : { "FAVED", "SET 3" })
    {
        EXPECT_TRUE (collection (name).contains (renamed)) << name;
        EXPECT_FALSE (collection (name).contains (piano)) << name;
    }
    EXPECT_EQ (error_text(), "");

    // Renaming to the same name touches nothing; an empty name falls back to the old one.
    const auto renamed_info = read_preset_info (renamed);
    uix->rename_preset (renamed_info, "GRAND+");
    uix->rename_preset (renamed_info, "   ");
    EXPECT_TRUE (renamed.existsAsFile());

    // A taken name goes to the file-exists question; the collections follow the chosen file.
    juce::String asked;
    std::function<void (juce::File)> answer;
    // The question is captured instead of shown, so the test answers it later with a file of its
    // choosing.
    uix->show_file_exists = [&] (const juce::String& path, std::function<void (juce::File)> on_choice)
    {
        asked = path;
        answer = std::move (on_choice);
    };
    uix->rename_preset (read_preset_info (deep), "sub");
    // The path asked about is the taken file SUB, and DEEP stays in place until an answer arrives.
    EXPECT_EQ (asked, sub.getFullPathName());
    EXPECT_TRUE (deep.existsAsFile());
    ASSERT_TRUE (answer != nullptr);
    const auto versioned = sub.getSiblingFile ("SUB 2.ombrex");
    // Answering with SUB 2 moves DEEP there and carries its SET 3 membership to the new file.
    answer (versioned);
    EXPECT_FALSE (deep.exists());
    EXPECT_TRUE (versioned.existsAsFile());
    EXPECT_TRUE (collection ("SET 3").contains (versioned));
    // Choosing the file itself (nothing to move) keeps it.
    answer (versioned);
    EXPECT_TRUE (versioned.existsAsFile());

    // Deleting drops the preset from every collection.
    auto menu = uix->make_preset_menu (read_preset_info (renamed));
    // Only a USER preset has DELETE PATCH, so the renamed GRAND+ is used.
    choose (menu, "DELETE PATCH");
    EXPECT_FALSE (renamed.exists());
    for (auto* name : { "FAVED", "SET 3" })
        EXPECT_FALSE (collection (name).contains (renamed)) << name;
}

// A FACTORY preset's menu lacks rename and delete, while a USER preset's menu has them.
TEST_F (PresetUixTest, RowMenusDependOnThePackAndAVanishedFileGivesNone)
{
    EXPECT_EQ (menu_texts (uix->make_preset_menu (read_preset_info (lead))),
               juce::StringArray ({ "LOAD", "-", "REVEAL IN DIR", "MAKE THIS THE INIT PATCH" }));
    EXPECT_EQ (menu_texts (uix->make_preset_menu (read_preset_info (deep))),
               juce::StringArray ({ "LOAD", "-", "REVEAL IN DIR", "MAKE THIS THE INIT PATCH", "RENAME PATCH", "-", "DELETE PATCH" }));

    const auto info = read_preset_info (piano);
    piano.deleteFile();
    // A file removed after reading its info gives an empty menu and a logged error; the log check
    // accepts the text as one entry or within the joined log.
    EXPECT_EQ (uix->make_preset_menu (info).getNumItems(), 0);
    EXPECT_TRUE (log_texts (processor->get_instance_id()).contains ("ERROR - Can't load patch " + piano.getFullPathName() + " as file not exists.")
                 || log_texts (processor->get_instance_id()).joinIntoString ("\n").contains ("Can't load patch " + piano.getFullPathName()
                                                                                              + " as file not exists."));

    // LOAD loads and adds the pack; the init item stores the path; reveal asks the desktop.
    browser().filters[0]->selected = { "USER" };
    browser().apply_filters();
    juce::File revealed;
    // Captured instead of opening the desktop file browser.
    uix->reveal_file = [&] (const juce::File& f) { revealed = f; };
    auto menu = uix->make_preset_menu (read_preset_info (lead));
    choose (menu, "LOAD");
    EXPECT_NEAR (gain()->float_value->get_value01(), 0.8f, 1.0e-4f);
    EXPECT_TRUE (browser().filters[0]->selected.contains ("FACTORY"));
    choose (menu, "REVEAL IN DIR");
    EXPECT_EQ (revealed, lead);
    choose (menu, "MAKE THIS THE INIT PATCH");
    EXPECT_EQ (processor->get_settings().getValue (SettingsKeys::INIT_PATCH), lead.getFullPathName());
}

// The collection menu offers REMOVE FROM and ADD TO for each of the five collections and acts on
// every preset shown at that moment.
TEST_F (PresetUixTest, CollectionMenuActsOnEveryShownPresetAndColumnMenusByColumn)
{
    EXPECT_EQ (menu_texts (uix->make_browse_tab_menu()),
               juce::StringArray ({ "REMOVE FROM FAVED", "REMOVE FROM SET 1", "REMOVE FROM SET 2", "REMOVE FROM SET 3", "REMOVE FROM SET 4", "-",
                                    "ADD TO FAVED", "ADD TO SET 1", "ADD TO SET 2", "ADD TO SET 3", "ADD TO SET 4" }));

    choose (uix->make_browse_tab_menu(), "ADD TO SET 1");
    for (auto& f : { deep, sub, piano, lead })
        EXPECT_TRUE (collection ("SET 1").contains (f)) << f.getFullPathName();
    EXPECT_TRUE (log_texts (processor->get_instance_id()).contains ("added 4 many presets from collection SET 1"));

    // With only FACTORY shown, removal touches LEAD alone and DEEP stays in SET 1.
    browser().filters[0]->selected = { "FACTORY" };
    browser().apply_filters();
    choose (uix->make_browse_tab_menu(), "REMOVE FROM SET 1");
    EXPECT_FALSE (collection ("SET 1").contains (lead));
    EXPECT_TRUE (collection ("SET 1").contains (deep));
    EXPECT_TRUE (log_texts (processor->get_instance_id()).contains ("removed 1 many presets from collection SET 1"));

    // Columns 0 and 1 keep their filters; 2 and 3 can be emptied and refilled.
    const juce::StringArray select { "SELECT ALL", "DESELECT ALL" };
    EXPECT_EQ (menu_texts (uix->make_click_to_add_menu (0)), select);
    EXPECT_EQ (menu_texts (uix->make_click_to_add_menu (1)), select);
    // Slots 2 and 3 also offer NO FILTER and every filter not already placed in a slot.
    auto unused = browser().get_unused_filter_names();
    auto expected = select;
    expected.addArray ({ "-", "NO FILTER", "-" });
    expected.addArray (unused);
    EXPECT_EQ (menu_texts (uix->make_click_to_add_menu (3)), expected);

    const auto filter_name = browser().get_filter_in_slot (3)->name;
    // Emptying slot 3 shows CLICK TO ADD in the empty-slot colour, greys its frame and returns its
    // filter to the unused names; the empty slot's menu then holds only those names.
    choose (uix->make_click_to_add_menu (3), "NO FILTER");
    EXPECT_EQ (label ("browse_label_3"), "CLICK TO ADD");
    EXPECT_EQ (colour ("browse_label_3"), "empty_filter_slot");
    EXPECT_TRUE (widget<Layoutable> ("browse_frame_3")->is_greyed_out());
    EXPECT_EQ (menu_texts (uix->make_click_to_add_menu (3)), browser().get_unused_filter_names());
    EXPECT_TRUE (browser().get_unused_filter_names().contains (filter_name));
    save_screenshot (render (*editor), "preset_browser_empty_column");

    // Choosing a filter name fills the slot again and restores the label colour and the frame.
    choose (uix->make_click_to_add_menu (3), "AUTHOR");
    EXPECT_EQ (label ("browse_label_3"), "AUTHOR");
    EXPECT_EQ (colour ("browse_label_3"), "filter_label");
    EXPECT_FALSE (widget<Layoutable> ("browse_frame_3")->is_greyed_out());

    EXPECT_EQ (menu_texts (uix->make_init_menu()), juce::StringArray ({ "MAKE CURRENT PATCH THE INIT PRESET" }));
}

TEST_F (PresetUixTest, ColumnClicksSwitchesAndFavouritesFollowTheBrowser)
{
    // A plain click toggles one value; an alternate click leaves only that value.
    click_column_value (1, "BASS");
    click_column_value (1, "KEYS");
    EXPECT_EQ (browser().get_filter_in_slot (1)->selected, juce::StringArray ({ "BASS", "KEYS" }));
    click_column_value (1, "KEYS");
    EXPECT_EQ (browser().get_filter_in_slot (1)->selected, juce::StringArray ({ "BASS" }));
    // Replaced so a click counts as alternate without a real modifier key state.
    uix->alternate_click = [] { return true; };
    click_column_value (1, "LEADS");
    EXPECT_EQ (browser().get_filter_in_slot (1)->selected, juce::StringArray ({ "LEADS" }));
    EXPECT_EQ (shown_names(), juce::StringArray ({ "LEAD" }));
    uix->alternate_click = [] { return false; };

    // No search switch on: the search area is greyed out; the word stays.
    const char* switches[] = { "use_name_switch", "use_notes_switch", "use_author_switch", "use_tags_switch" };
    EXPECT_EQ (colour ("use_name_switch"), "text_search_on");
    // The name switch is the only one on at start, so pressing it leaves all four off.
    press ("use_name_switch");
    for (auto* id : switches)
        EXPECT_EQ (colour (id), "text_search_off") << id;
    EXPECT_TRUE (widget<Layoutable> ("search_field_area")->is_greyed_out());
    press ("use_tags_switch");
    EXPECT_TRUE (browser().text_filter.in_tags);
    EXPECT_FALSE (widget<Layoutable> ("search_field_area")->is_greyed_out());

    press ("sort_by_fav");
    EXPECT_TRUE (browser().sort_options.sort_by_fav);
    EXPECT_EQ (colour ("sort_by_fav"), "text_search_on");

    // The heart of a row toggles the favourite without loading.
    uix->alternate_click = [] { return true; };
    // An alternate click on BASS leaves only BASS, so SUB and DEEP are the rows shown.
    click_column_value (1, "BASS");
    const float before = gain()->float_value->get_value01();
    // x 2 lands on the row's heart, not its name.
    click_preset_row ("SUB", 2.0f);
    EXPECT_TRUE (collection ("FAVED").contains (sub));
    EXPECT_EQ (gain()->float_value->get_value01(), before);
    // Either nothing has been loaded yet or the loaded file is not SUB.
    EXPECT_TRUE (model().state->get_patch_filename().isEmpty() || juce::File (model().state->get_patch_filename()) != sub);

    // Favourites only, twice: back to the whole list (favourites sorted first), the label colour follows.
    for (const bool on : { true, false })
    {
        press ("fav_only");
        // Index 0 of selected_collections follows the fav_only button.
        EXPECT_EQ (browser().collection_filter.selected_collections.contains (0), on);
        // With favourites sorted first, SUB comes before DEEP when the whole list returns.
        EXPECT_EQ (shown_names(), on ? juce::StringArray ({ "SUB" }) : juce::StringArray ({ "SUB", "DEEP" }));
        EXPECT_EQ (colour ("fav_only_label"), on ? "fav_icon" : "fav_icon_off");
        EXPECT_EQ (widget<juce::Button> ("fav_only")->getToggleState(), on);
    }

    // Loading a preset sets the heart to its favourite state; the heart writes it back.
    click_preset_row ("SUB", 200.0f);
    EXPECT_TRUE (widget<juce::Button> ("fav_icon")->getToggleState());
    click_preset_row ("DEEP", 200.0f);
    EXPECT_FALSE (widget<juce::Button> ("fav_icon")->getToggleState());
    // The toggle is set without notification, so only the press that follows makes the heart write
    // to FAVED for the loaded DEEP.
    widget<juce::Button> ("fav_icon")->setToggleState (true, juce::dontSendNotification);
    press ("fav_icon");
    EXPECT_TRUE (collection ("FAVED").contains (deep));
}

// Turning the name switch off and on again leaves name search active before the unmatched word
// empties the list; an empty list shows a blank count rather than zero.
TEST_F (PresetUixTest, AnEmptyListShowsNoCount)
{
    press ("use_name_switch");
    press ("use_name_switch");
    browser().set_search_text ("NOTHING LIKE THIS");
    EXPECT_EQ (list().presets.size(), 0);
    EXPECT_EQ (label ("preset_cnt"), "");
}
}

namespace vexa::test
{
// Two passes through the rename dialog: a cancel with nothing typed keeps PIANO, and OK with
// "pad?*" renames it to PAD once the field has dropped ? and *.
TEST_F (PresetUixTest, RenameDialogTakesOnlyAllowedCharactersInUpperCaseAndCancelChangesNothing)
{
    ASSERT_TRUE (atoms_at_start);
    struct Case { const char* typed; int result; const char* expected_file; };
    const Case cases[] = { { "", -1, "PIANO.ombrex" }, { "pad?*", 1, "PAD.ombrex" } };
    // current follows the file across cases, so the second menu is built for whatever file the
    // first case left.
    auto current = piano;
    for (const auto& c : cases)
    {
        juce::String title, offered, shown;
        answer_modal_alert ([&] (juce::AlertWindow& window)
        {
            title = window.getName();
            auto* field = window.getTextEditor ("PATCH_NAME");
            ASSERT_NE (field, nullptr);
            offered = field->getText();
            field->clear();
            type (*field, c.typed);
            shown = field->getText();
            window.exitModalState (c.result);
        });
        auto menu = uix->make_preset_menu (read_preset_info (current));
        choose (menu, "RENAME PATCH");
        EXPECT_EQ (title, "CHANGE PATCH NAME");
        EXPECT_EQ (offered, current.getFileNameWithoutExtension());
        // The shown text is what the field's filter let through: upper case with ? and * removed.
        EXPECT_EQ (shown, juce::String (c.typed).toUpperCase().removeCharacters ("?*"));
        current = piano.getSiblingFile (c.expected_file);
        EXPECT_TRUE (current.existsAsFile()) << c.expected_file;
    }
    EXPECT_FALSE (piano.exists());
}
}

namespace vexa::test
{
// DEEP is in SET 4 and is renamed onto SUB in each case; cancel keeps DEEP, versionize moves it to
// SUB 2, and either way the resulting file keeps SET 4 and SUB is untouched.
TEST_F (PresetUixTest, RenamingOntoATakenNameAsksTheFileExistsQuestion)
{
    collection ("SET 4").set_member (deep, true);
    struct Case { const char* button; const char* result; bool moved; };
    const Case cases[] = { { "cancel", "DEEP.ombrex", false }, { "versionize", "SUB 2.ombrex", true } };
    for (const auto& c : cases)
    {
        uix->rename_preset (read_preset_info (deep), "sub");
        auto* dialog = editor->file_exists_dialog.get();
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (dialog->is_shown()) << c.button;
        // Emits the button's mouse-down signal directly instead of building a mouse event.
        dynamic_cast<Layoutable*> (dialog->kit.get (c.button))->observer._on_mouse_down.emit();
        const auto result = deep.getSiblingFile (c.result);
        EXPECT_TRUE (result.existsAsFile()) << c.button;
        // Only versionize moves the file, so DEEP exists exactly when moved is false.
        EXPECT_EQ (deep.existsAsFile(), ! c.moved) << c.button;
        EXPECT_TRUE (collection ("SET 4").contains (result)) << c.button;
        EXPECT_TRUE (sub.existsAsFile()) << c.button;
    }
}
}
