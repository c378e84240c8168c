/*
 * Drives the save-preset dialog through the editor's TheUixBase as a user would. Each test opens
 * the dialog with do_save or show_save_dialog, finds its widgets by id in the dialog's kit, and
 * then checks the sound's name and file, the files written under the user presets folder, and the
 * undo descriptions. SetUp creates that folder and TearDown deletes it recursively, so every test
 * starts with an empty user folder. The uix is built on the editor and is reset before
 * PageTest::TearDown runs. Text is typed through the label's own text editor, and the message loop
 * is pumped so the dialog can react before assertions read it.
 */
#include "ui/pages/PageTestKit.h"

#include "core/PathText.h"
#include "core/Paths.h"
#include "core/ThePluginState.h"
#include "core/TheSetup.h"
#include "core/TheState.h"
#include "core/UserMessage.h"
#include "core/VexaUndoManager.h"
#include "ids/SettingsKeys.h"
#include "presets/TagGroups.h"
#include "ui/pages/AuthorUix.h"
#include "ui/pages/OtherUix.h"
#include "ui/pages/SavePresetDialog.h"
#include "ui/pages/TagsUix.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
// Evaluated once at static initialisation, before any test of this file runs; the result is kept
// in a constant.
const bool atoms_at_start = make_window_manager_atoms();

class SavePresetDialogTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // A fresh TheUixBase for each test, bound to the editor. This must follow PageTest::SetUp,
        // because the editor only exists once the base fixture has run.
        uix = std::make_unique<TheUixBase> (editor.get());
        user = get_user_presets_dir();
        // The saves and subfolder cases below write into this folder, so it has to exist before
        // any dialog opens.
        user.createDirectory();
    }
    void TearDown() override
    {
        uix.reset();
        // Deleting recursively also removes the subfolders and versioned files the tests write, so
        // no test sees another test's presets.
        user.deleteRecursively();
        PageTest::TearDown();
    }

    SavePresetDialog& open()
    {
        // do_save opens the dialog for the current sound; the reference returned points at the
        // dialog the editor holds.
        uix->do_save();
        return *editor->save_preset_dialog;
    }
    template <typename T = juce::Component>
    T* in_dialog (const juce::String& id) { return dynamic_cast<T*> (editor->save_preset_dialog->kit.get (id)); }
    // Emits the observer's mouse-down signal directly, which is enough to trigger the dialog's
    // buttons without building a mouse event.
    void press_in_dialog (const juce::String& id) { in_dialog<Layoutable> (id)->observer._on_mouse_down.emit(); }
    // The caption shows which action the button will take: SAVE for a free name, VERSIONIZE when a
    // file of that name already exists.
    juce::String save_text() { return in_dialog<TextActionButton> ("save")->getButtonText(); }
    bool overwrite_shown() { return in_dialog ("overwrite")->isVisible(); }
    juce::String directory() { return in_dialog<TextLabel> ("directory")->getText(); }

    // Types into the label's own editor as a user does; the edit stays open.
    juce::TextEditor& type_into (const juce::String& id, const juce::String& text)
    {
        auto* label = in_dialog<TextLabel> (id);
        label->showEditor();
        auto* ed = label->getCurrentTextEditor();
        // Selecting everything first makes the insert replace the current text instead of adding
        // to it.
        ed->setHighlightedRegion ({ 0, ed->getTotalNumChars() });
        ed->insertTextAtCaret (text);
        // Pumping lets the dialog handle the text change before the caller asserts on the buttons.
        pump_message_loop (30);
        return *ed;
    }

    // Reads the whole plugin log file back so a test can search it for one logged line.
    juce::String static_log() { return plugin_log().get_log_file().loadFileAsString(); }

    std::unique_ptr<TheUixBase> uix;
    juce::File user;
};
}

TEST_F (SavePresetDialogTest, SavesANewNameOrTheNextFreeVersionOfAnExistingOne)
{
    // Files for the bare name, two numbered versions and a name with a digit glued on. Their
    // content "old" lets the test prove later that none of them was overwritten.
    for (auto* name : { "PAD.ombrex", "PAD 2.ombrex", "PAD 7.ombrex", "PAD7.ombrex" })
        user.getChildFile (name).replaceWithText ("old");

    struct Case { const char* name; const char* button; const char* written; };
    // Traced in loop order: PAD has no trailing number, and PAD 2 exists, so it becomes PAD 3. PAD
    // 7 counts on to PAD 8. PAD7 has no space and is its own base, so it becomes PAD8. FRESH has
    // no file, so the button stays SAVE.
    const Case cases[] = {
        { "PAD", "VERSIONIZE", "PAD 3.ombrex" },
        { "PAD 7", "VERSIONIZE", "PAD 8.ombrex" },
        { "PAD7", "VERSIONIZE", "PAD8.ombrex" },
        // The text after the last dot gives way to the extension.
        { "PAD 1.5", "SAVE", "PAD 1.ombrex" },
        { "FRESH", "SAVE", "FRESH.ombrex" },
    };
    for (auto& c : cases)
    {
        // The name is set before opening, since the dialog reads the current name when it opens.
        model().state->set_patch_name (c.name, false);
        auto& dialog = open();
        EXPECT_TRUE (dialog.is_shown()) << c.name;
        EXPECT_EQ (save_text(), c.button) << c.name;
        // OVERWRITE is visible exactly when the button offers VERSIONIZE, that is, when the name's
        // file exists.
        EXPECT_EQ (overwrite_shown(), juce::String (c.button) == "VERSIONIZE") << c.name;
        press_in_dialog ("save");
        // A successful save closes the dialog.
        EXPECT_FALSE (editor->save_preset_dialog->is_shown()) << c.name;
        EXPECT_TRUE (user.getChildFile (c.written).existsAsFile()) << c.name;
        // The sound's filename follows the file actually written, not the file of the typed name.
        EXPECT_EQ (model().state->get_patch_filename(), user.getChildFile (c.written).getFullPathName()) << c.name;
    }
    // None of the pre-existing files changed, because versioning writes beside them.
    for (auto* name : { "PAD.ombrex", "PAD 2.ombrex", "PAD 7.ombrex", "PAD7.ombrex" })
        EXPECT_EQ (user.getChildFile (name).loadFileAsString(), "old") << name;

    // OVERWRITE replaces the file of the name itself.
    model().state->set_patch_name ("PAD", false);
    open();
    press_in_dialog ("overwrite");
    // OVERWRITE writes PAD.ombrex itself and creates no versioned file next to it.
    EXPECT_NE (user.getChildFile ("PAD.ombrex").loadFileAsString(), "old");
    EXPECT_FALSE (user.getChildFile ("PAD 9.ombrex").exists());
}

TEST_F (SavePresetDialogTest, TypingAnExistingNameShowsOverwriteBeforeTheEditEnds)
{
    // Only PAD exists, so the dialog opens for OTHER with a plain SAVE.
    user.getChildFile ("PAD.ombrex").replaceWithText ("old");
    model().state->set_patch_name ("OTHER", false);
    open();
    EXPECT_EQ (save_text(), "SAVE");
    EXPECT_FALSE (overwrite_shown());

    // The lower-case "pad" already matches PAD.ombrex while the edit is still open. The sound
    // keeps the name OTHER until the edit ends.
    auto& ed = type_into ("preset", "pad");
    EXPECT_EQ (save_text(), "VERSIONIZE");
    EXPECT_TRUE (overwrite_shown());
    EXPECT_EQ (model().state->get_patch_name(), "OTHER");

    // Three backspaces remove the three typed characters; an empty name matches no file, so SAVE
    // returns.
    for (int i = 0; i < 3; ++i)
        ed.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    pump_message_loop (30);
    EXPECT_EQ (save_text(), "SAVE");
    EXPECT_FALSE (overwrite_shown());

    // Ending the edit names the sound.
    ed.insertTextAtCaret ("bright one");
    // hideEditor(false) ends the edit and keeps its text. The text goes into the patch name
    // upper-cased, as one undoable change.
    in_dialog<TextLabel> ("preset")->hideEditor (false);
    EXPECT_EQ (model().state->get_patch_name(), "BRIGHT ONE");
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Change patchname");
}

TEST_F (SavePresetDialogTest, OpensInTheSoundsUserFolderOrTheLastOneUsed)
{
    auto& settings = model().get_settings();
    // With an empty remembered subfolder, the dialog opens at the root of the user folder, shown
    // as an empty directory.
    settings.setValue (SettingsKeys::LAST_USER_PRESET_SUBDIR, "");
    // The comma operator opens the dialog first and then reads its directory field.
    EXPECT_EQ ((open(), directory()), "");

    settings.setValue (SettingsKeys::LAST_USER_PRESET_SUBDIR, "LEADS");
    struct Case { juce::File file; const char* directory; };
    // Each case traces one rule. A file directly in the user folder gives the root, and one folder
    // down gives that folder. A deeper file, a file outside the user folder, or no file at all
    // falls back to the remembered LEADS.
    const Case cases[] = {
        { juce::File(), "LEADS" },
        { user.getChildFile ("TOP.ombrex"), "" },
        { user.getChildFile ("BASS/LOW.ombrex"), "BASS" },
        { user.getChildFile ("BASS/DEEP/LOW.ombrex"), "LEADS" },
        { get_factory_presets_dir().getChildFile ("F.ombrex"), "LEADS" },
        { get_packs_dir().getChildFile ("PACK1/P.ombrex"), "LEADS" },
    };
    for (auto& c : cases)
    {
        // Any callback is enough to open the dialog; each call reopens it for the new file without
        // closing it between cases.
        uix->show_save_dialog (c.file.getFullPathName(), [] (juce::File) {});
        EXPECT_EQ (directory(), c.directory) << c.file.getFullPathName();
    }

    // Without a callback nothing opens.
    editor->save_preset_dialog->close();
    uix->show_save_dialog ({}, {});
    EXPECT_FALSE (editor->save_preset_dialog->is_shown());
}

TEST_F (SavePresetDialogTest, TheFolderMenuOffersTheFirstLevelFoldersAndANewFolderIsCreatedOnSave)
{
    // Bass/deep is one level too deep to be listed. The lower-case folder names should appear
    // upper-cased in the menu.
    for (auto* folder : { "Bass", "pads", "Bass/deep" })
        user.getChildFile (folder).createDirectory();
    model().state->set_patch_name ("X", false);
    auto& dialog = open();

    juce::StringArray items;
    // Flattens the menu into its item texts, with "-" for separators, so the whole layout can be
    // compared in one string.
    const auto menu = dialog.make_subdir_menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    EXPECT_EQ (items.joinIntoString ("|"), "USER PRESETS/|BASS|PADS|-|REVEAL USER PRESETS DIR");
    // Running the BASS item's action does what clicking it in the menu would do.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "BASS")
            it.getItem().action();
    EXPECT_EQ (directory(), "BASS");

    // The field refuses dots and stops at 30 characters; the name stops at 36.
    auto& folder_editor = type_into ("directory", "new.folder");
    // As the text is typed, the dot is dropped and the rest is upper-cased.
    EXPECT_EQ (folder_editor.getText(), "NEWFOLDER");
    folder_editor.setText ({});
    folder_editor.insertTextAtCaret (juce::String::repeatedString ("a", 40));
    EXPECT_EQ (folder_editor.getText().length(), 30);
    folder_editor.setText ("new one");
    // Committing "new one" makes NEW ONE the subfolder for the save below, which creates it.
    in_dialog<TextLabel> ("directory")->hideEditor (false);
    EXPECT_EQ (type_into ("preset", juce::String::repeatedString ("b", 40)).getText().length(), 36);
    // In JUCE, hideEditor(true) discards the edit, so the 40 b's are dropped and the name stays X,
    // which is why X.ombrex is expected.
    in_dialog<TextLabel> ("preset")->hideEditor (true);

    press_in_dialog ("save");
    const auto created = user.getChildFile ("NEW ONE");
    EXPECT_TRUE (created.getChildFile ("X.ombrex").existsAsFile());
    // Creating the folder is logged with its full path.
    EXPECT_TRUE (static_log().contains ("Create subdir in User Presets: " + created.getFullPathName()));
}

TEST_F (SavePresetDialogTest, AFailedSaveShowsAnErrorAndKeepsTheSoundsNameAndFile)
{
    model().state->set_patch_name ("PAD", false);
    const auto before = model().state->get_patch_filename();
    const auto blocker = user.getChildFile ("BLOCKED");
    // A plain file named BLOCKED sits where the subfolder would go, so writing BLOCKED/PAD.ombrex
    // has to fail.
    blocker.replaceWithText ("not a folder");
    juce::StringArray errors;
    Receiver listener;
    // Collects only error messages. The lambda captures errors by reference, so the connection is
    // unlinked before the test ends.
    processor->get_user_message()->_on_message.add_connection (&listener, [&] (UserMessage::Msg m) { if (m.is_error) errors.add (m.text); });

    // set_subdir chooses the folder directly, without going through the menu.
    open().set_subdir ("BLOCKED");
    press_in_dialog ("save");
    const auto target = blocker.getChildFile ("PAD.ombrex").getFullPathName();
    // The error names the full target path; if the message is missing, the failure prints every
    // error that was reported.
    EXPECT_TRUE (errors.contains ("Save failed - no permission to access the file " + target)) << errors.joinIntoString ("\n");
    EXPECT_EQ (model().state->get_patch_name(), "PAD");
    // After the failed write, the name and the filename are unchanged, and the blocking file keeps
    // its content.
    EXPECT_EQ (model().state->get_patch_filename(), before);
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    // Unlinking stops the lambda from being called after errors goes out of scope.
    listener.unlink_all();
}

TEST_F (SavePresetDialogTest, NamesAndFoldersFromAnySourceStayInsideTheUserPresets)
{
    auto& dialog = open();
    struct Case { const char* name; const char* subdir; };
    // Traversal names, absolute paths and dot-only names, given once as the name and once as the
    // subfolder.
    const Case cases[] = {
        { "../../EVIL", "" }, { "..", "" }, { "...", "" }, { "/etc/passwd", "" },
        { "A", ".." }, { "A", "../.." }, { "A", "/tmp" }, { "A", "..." }, { "A", "x/../.." },
    };
    for (auto& c : cases)
    {
        const auto target = dialog.target_file (c.name, c.subdir);
        // target_file may refuse with an empty File; any other result must lie below the user
        // folder.
        EXPECT_TRUE (target == juce::File() || lies_below (target, user)) << c.name << " in " << c.subdir << ": " << target.getFullPathName();
        // No case may give a file name beginning with a dot. An empty File has an empty name,
        // which also passes.
        EXPECT_FALSE (file_name (target.getFullPathName()).startsWith (".")) << c.name << " in " << c.subdir;
    }
}

TEST_F (SavePresetDialogTest, TagListsSetTagsAddRemoveOrSoloInAGroupWithUndo)
{
    auto& tags_state = *model().plugin_state;
    // BASS belongs to the TYPE group and DARK to another group, so a solo in TYPE must leave DARK
    // alone.
    tags_state._store_tags ({ "BASS", "DARK" });
    auto& dialog = open();
    auto* type_list = in_dialog<TagListWidget> ("tags0");
    ASSERT_NE (type_list, nullptr);
    EXPECT_EQ (in_dialog<TextLabel> ("tags0_label")->getText(), "TYPE");
    EXPECT_EQ (in_dialog<TextLabel> ("tags6_label")->getText(), "SHAPE");
    // Row indices in the TYPE list: ATMO is row 0, BASS row 1 and PAD row 9. The ASSERT below
    // stops the test if PAD is no longer at that index.
    const int bass = 1, pad = 9;
    ASSERT_EQ (type_list->get_tag_text (pad), "PAD");
    EXPECT_TRUE (type_list->is_tag_selected (bass));

    const auto type_tags = model().tag_groups->groups[0].tags;
    // With both flags true, PAD becomes the only tag of its group. BASS goes, DARK stays, and PAD
    // is appended at the end.
    dialog.tags_uix->on_tag_toggled ("tags0", type_tags, pad, true, true);
    EXPECT_EQ (tags_state.get_tags(), juce::StringArray ({ "DARK", "PAD" }));
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Set tag 'PAD' as only tag in group ");
    EXPECT_FALSE (type_list->is_tag_selected (bass));
    EXPECT_TRUE (type_list->is_tag_selected (pad));

    // Plain clicks on a row as the list reports them.
    const int atmo = 0;
    // A plain click toggles the tag. The first click appends ATMO and the second removes it, each
    // as its own undo step.
    type_list->_on_row_clicked.emit (atmo);
    EXPECT_EQ (tags_state.get_tags(), juce::StringArray ({ "DARK", "PAD", "ATMO" }));
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Add tag ATMO to tags");
    type_list->_on_row_clicked.emit (atmo);
    EXPECT_EQ (tags_state.get_tags(), juce::StringArray ({ "DARK", "PAD" }));
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Remove tag ATMO from tags");

    // Undo of the solo brings BASS back into the list.
    editor->undo_manager->undo();
    editor->undo_manager->undo();
    editor->undo_manager->undo();
    pump_message_loop (50);
    EXPECT_EQ (tags_state.get_tags(), juce::StringArray ({ "BASS", "DARK" }));
    EXPECT_TRUE (type_list->is_tag_selected (bass));
    EXPECT_FALSE (type_list->is_tag_selected (pad));
}

TEST_F (SavePresetDialogTest, TheAuthorTypedIsStoredRememberedAndOfferedBack)
{
    auto& dialog = open();
    // Typed in lower case, the name is stored upper-cased in the plugin state and in the
    // remembered author setting, and shown upper-cased in the field.
    type_into ("author", "joe");
    in_dialog<TextLabel> ("author")->hideEditor (false);
    EXPECT_EQ (model().plugin_state->get_author_name(), "JOE");
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Set author name.");
    EXPECT_EQ (get_author_name_setting (*model().author_properties), "JOE");
    EXPECT_EQ (in_dialog<TextLabel> ("author")->getText(), "JOE");

    // Offered only while the field shows another name.
    EXPECT_EQ (dialog.author_uix->make_author_menu().getNumItems(), 0);
    // Once the field shows another author, the remembered JOE is worth offering.
    model().plugin_state->set_author_name ("ANNA", true);
    const auto menu = dialog.author_uix->make_author_menu();
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ("CHANGE TO: JOE"));
    juce::PopupMenu::MenuItemIterator it (menu);
    it.next();
    // Running the single item brings the remembered name back.
    it.getItem().action();
    EXPECT_EQ (model().plugin_state->get_author_name(), "JOE");
}

TEST_F (SavePresetDialogTest, NameProposalsAreFifteenShortNamesAndAKeepEntry)
{
    // Counts callback calls; the keep entry must not trigger one.
    int chosen = 0;
    const auto menu = OtherUix::get_new_name_popup ([&] (juce::String) { ++chosen; });
    juce::StringArray names;
    bool separator_before_last = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
        {
            // A separator is only counted as "before the last" when exactly fifteen names came
            // before it.
            separator_before_last = names.size() == 15;
            continue;
        }
        names.add (item.text);
        EXPECT_TRUE (item.isEnabled);
        if (names.size() <= 15)
        {
            // A proposal may be longer than 25 characters only if it is a single word.
            EXPECT_TRUE (item.text.length() <= 25 || ! item.text.containsChar (' ')) << item.text;
        }
        // The keep entry's action runs here, so the final check on chosen proves it does not call
        // back.
        if (item.text == "NO, THX, I KEEP THE NAME")
            item.action();
    }
    EXPECT_EQ (names.size(), 16);
    EXPECT_TRUE (separator_before_last);
    EXPECT_EQ (names[15], "NO, THX, I KEEP THE NAME");
    EXPECT_EQ (chosen, 0);

    // The name button takes one proposal at once.
    model().state->set_patch_name ("OLD", false);
    // invent_name applies one proposal right away, and the name label shows it too.
    open().invent_name (false);
    EXPECT_NE (model().state->get_patch_name(), "OLD");
    EXPECT_EQ (in_dialog<TextLabel> ("preset")->getText(), model().state->get_patch_name());
}

TEST_F (SavePresetDialogTest, NotesAreStoredWhenTheirFieldLosesFocusAndARebuildKeepsTheDialogShown)
{
    model().plugin_state->set_preset_notes ("FIRST");
    auto& dialog = open();
    auto* notes = in_dialog<TextEdit> ("preset_notes");
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getText(), "FIRST");
    // The focus-lost signal carries the text to store. Notes keep their case, unlike names.
    notes->on_focus_lost.emit ("warm and slow");
    EXPECT_EQ (model().plugin_state->get_preset_notes(), "warm and slow");
    EXPECT_EQ (editor->undo_manager->getUndoDescription(), "Set Preset-Notes");

    // Adding the dialog's kit to the layout reader again rebuilds it. An open dialog stays open
    // and a closed one stays closed.
    editor->layout_reader.add (dialog.kit);
    EXPECT_TRUE (dialog.is_shown());
    dialog.close();
    editor->layout_reader.add (dialog.kit);
    EXPECT_FALSE (dialog.is_shown());
}

TEST_F (SavePresetDialogTest, LooksLikeAFormOverTheEditor)
{
    model().plugin_state->_store_tags ({ "PAD", "WARM" });
    model().state->set_patch_name ("GLASS CHOIR", false);
    open();
    save_screenshot (render (*editor), "save_preset_dialog");
    // The dialog's bounds equal the local bounds of ogl_master, so the form covers that whole
    // area.
    EXPECT_EQ (editor->save_preset_dialog->getBounds(), editor->kit.get ("ogl_master")->getLocalBounds());
}
}

namespace vexa::test
{
// The script's thirteen rows leave room for a fourteenth, so the longest group, TYPE, shows
// every tag without scrolling, at the default and at the smallest size.
TEST_F (SavePresetDialogTest, EveryTagOfEveryGroupShowsWithoutScrolling)
{
    open();
    const auto& groups = model().tag_groups->groups;
    ASSERT_EQ (groups.size(), 7);
    // Checked at 800 and again at the smaller 400 square. layout_tree reapplies the layout after
    // each resize, before the lists are measured.
    for (int side : { 800, 400 })
    {
        editor->setSize (side, side);
        dynamic_cast<Layoutable*> (editor->kit.get ("ogl_master"))->layout_tree();
        for (int g = 0; g < groups.size(); ++g)
        {
            auto* list = in_dialog<TagListWidget> ("tags" + juce::String (g));
            ASSERT_NE (list, nullptr);
            // Each list holds every tag of its group, and the rows' total height fits inside the
            // viewport.
            EXPECT_EQ ((int) list->tags.size(), groups[g].tags.size()) << groups[g].name;
            EXPECT_LE ((int) list->tags.size() * list->box.getRowHeight(), list->box.getViewport()->getHeight())
                << groups[g].name << " at " << side;
        }
    }
}
}
