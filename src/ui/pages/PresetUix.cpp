/*
 * Connects the preset browser page to the model's PresetBrowser. Clicks on the filter columns, the
 * search and sort switches, the favourites controls and the preset list change the browser's state
 * or the favourites collection, then re-run its filters. The browser's change signal, patch-file
 * changes and collection changes then refresh the list, the columns and the favourite icon.
 * Loading, dialogs and file operations go through the std::function members set in the
 * constructor. Each menu action looks the browser up again when it runs.
 */
#include "ui/pages/PresetUix.h"

#include "core/FileHelpers.h"
#include "core/TheState.h"
#include "ids/SettingsKeys.h"
#include "model/TheModel.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetCollection.h"
#include "processor/PluginProcessor.h"
#include "ui/pages/PresetNameDialog.h"
#include "ui/widgets/Buttons.h"
#include "ui/widgets/ListBoxes.h"
#include "ui/widgets/PresetList.h"
#include "ui/widgets/TextLabel.h"

namespace vexa
{
namespace
{
const char* const search_switch_ids[] = { "use_name_switch", "use_notes_switch", "use_author_switch", "use_tags_switch" };
const char* const sort_switch_ids[] = { "sort_by_fav", "sort_by_pack", "sort_by_subfolder", "sort_by_name" };
}

// Gives each seam a default that calls this page's own method or the juce::File operation;
// replacing a member changes only that one step.
PresetUix::PresetUix (PluginUi* e, TheModel* m) : TheUixBase (e, m)
{
    // Passes an empty second argument, so a plain list click loads without the locating step that
    // load_and_locate adds.
    load_preset = [this] (const juce::String& path) { load_preset_file (path, {}); };
    load_and_locate = [this] (const juce::String& path) { load_and_locate_preset (path); };
    show_file_exists = [this] (const juce::String& path, std::function<void (juce::File)> on_choice)
    {
        show_file_exists_dialog (path, std::move (on_choice));
    };
    // The default runs the blocking rename dialog; its result decides whether rename_preset runs
    // at all.
    ask_new_name = [this] (const PresetInfo& preset, juce::String& typed) { return _run_rename_dialog (preset, typed); };
    // Returns the success flag of moveFileTo, which _move_and_rename checks before touching the
    // collections.
    move_file = [] (const juce::File& from, const juce::File& to) { return from.moveFileTo (to); };
    delete_file = [] (const juce::File& file) { return file.deleteFile(); };
    reveal_file = [] (const juce::File& file) { file.revealToUser(); };
}

PresetBrowser* PresetUix::browser() const
{
    // Null when there is no model; every caller checks the result before use.
    return model != nullptr ? model->preset_browser.get() : nullptr;
}

// Null when the model or its collection group is missing; otherwise whatever get_collection
// returns for "FAVED".
std::shared_ptr<PresetCollection> PresetUix::favourites() const
{
    if (model == nullptr || model->collection_group == nullptr)
        return nullptr;
    return model->collection_group->get_collection ("FAVED");
}

juce::String PresetUix::current_preset_path() const
{
    if (model == nullptr || model->state == nullptr)
        return {};
    const auto path = model->state->get_patch_filename();
    // An empty or relative filename gives "", which callers turn into juce::File(), so no preset
    // matches it as current or favourite.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return juce::File (path).getFullPathName();
}

bool PresetUix::_is_existing_file (const juce::String& path)
{
    // The absolute-path test comes before building a juce::File, because juce::File expects an
    // absolute path.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

// ----------------------------------------------------------------------------------------------
// Start-up steps

void PresetUix::init_respond_to_pluginstate()
{
    if (model == nullptr)
        return;
    // Two connections on the same signal: the list moves its current-preset mark and the favourite
    // icon re-reads membership for the new file.
    on_patch_filename_changed (this, [this] { update_preset_list(); });
    on_patch_filename_changed (this, [this] { update_fav_icon(); });
    if (model->collection_group != nullptr)
        model->collection_group->_on_collection_changed.add_connection (this, [this] (juce::String)
        {
            if (auto* b = browser())
                b->apply_filters();
            update_fav_icon();
        });
}

void PresetUix::init_respond_to_ui_state()
{
    // Every apply_filters call made by the click handlers below becomes visible through this
    // connection, which refreshes both the list and the columns.
    if (auto* b = browser())
        b->_on_change.add_connection (this, [this]
        {
            update_preset_list();
            update_filter_columns();
        });
}

void PresetUix::init_respond_to_useractions()
{
    auto* b = browser();
    if (b == nullptr)
        return;

    for (int slot = 0; slot < b->slots.size(); ++slot)
        init_respond_to_browser_toggle (slot);
    for (int slot = 0; slot < b->slots.size(); ++slot)
    {
        // The heading always opens the menu; a click on the frame opens it only while the slot has
        // no filter.
        on_click ("browse_label_" + juce::String (slot), [this, slot] { show_click_to_add_menu (slot); });
        on_click ("browse_frame_" + juce::String (slot), [this, slot]
        {
            if (auto* br = browser(); br != nullptr && br->is_slot_empty (slot))
                show_click_to_add_menu (slot);
        });
    }

    if (auto* list = get<PresetListWidget> ("preset_list"))
    {
        list->_on_preset_clicked.add_connection (this, [this] (PresetInfo preset, int)
        {
            // The row index is unused; loading goes through the load_preset seam.
            load_preset (preset->file.getFullPathName());
        });
        list->_on_preset_right_clicked.add_connection (this, [this] (PresetInfo preset, int row) { show_preset_menu (preset, row); });
        list->_on_favourite_clicked.add_connection (this, [this] (PresetInfo preset, int)
        {
            // Flips the clicked preset's membership in the favourites collection; nothing happens
            // when that collection is missing.
            if (auto faved = favourites())
                faved->set_member (preset->file, ! faved->contains (preset->file));
        });
    }

    // Pointers into the browser's own flags, so each switch flips the stored flag directly before
    // the filters are re-run.
    bool* search_switches[] = { &b->text_filter.in_name, &b->text_filter.in_notes, &b->text_filter.in_author, &b->text_filter.in_tags };
    for (int i = 0; i < 4; ++i)
        on_click (search_switch_ids[i], [this, flag = search_switches[i]]
        {
            *flag = ! *flag;
            if (auto* br = browser())
                br->apply_filters();
        });

    if (auto* word = get<TextLabel> ("search_word"))
        word->on_text_changing.add_connection (this, [this] (juce::String text)
        {
            if (auto* br = browser())
                br->set_search_text (text);
        });
    on_click ("clear_search_word", [this]
    {
        auto* br = browser();
        if (br == nullptr)
            return;
        // Clears the filter text, re-filters, then writes the now-empty text back into the label
        // so the field matches the filter.
        br->text_filter.set_text ({});
        br->apply_filters();
        set_label_text ("search_word", br->text_filter.text);
    });

    auto& sort = b->sort_options;
    bool* sort_switches[] = { &sort.sort_by_fav, &sort.sort_by_pack, &sort.sort_by_subfolder, &sort.sort_by_name };
    for (int i = 0; i < 4; ++i)
        on_click (sort_switch_ids[i], [this, flag = sort_switches[i]]
        {
            *flag = ! *flag;
            if (auto* br = browser())
                br->apply_filters();
        });

    on_mouse_up ("fav_icon", this, [this]
    {
        // The button's toggle state at mouse-up becomes the new membership of the current preset's
        // file.
        auto faved = favourites();
        auto* button = get<juce::Button> ("fav_icon");
        if (faved != nullptr && button != nullptr)
            faved->set_member (juce::File (current_preset_path()), button->getToggleState());
    });
    // The switch and its label both toggle favourites-only.
    for (auto* id : { "fav_only", "fav_only_label" })
        on_mouse_up (id, this, [this]
        {
            if (auto* br = browser())
                br->toggle_favourites_only();
        });

    on_right_mouse_down ("browse_btn", [this] { show_browse_tab_menu ("browse_btn"); });
    on_right_mouse_down ("init", [this] { show_init_menu(); });
}

void PresetUix::init_the_ui()
{
    // Pulls the browser's state into the widgets once at start; later refreshes come from the
    // signals connected above.
    update_preset_list();
    update_filter_columns();
    update_fav_icon();
    if (auto* b = browser())
        set_label_text ("search_word", b->text_filter.text);
}

void PresetUix::init_respond_to_browser_toggle (int slot)
{
    auto* column = get<TagListWidget> ("browse_col_" + juce::String (slot));
    if (column == nullptr)
        return;
    // The boolean from the widget is ignored; only the row's text is passed on.
    column->_on_tag_toggled.add_connection (this, [this, column, slot] (int row, bool)
    {
        auto* b = browser();
        if (b == nullptr)
            return;
        // The widget has flipped the tick already; the browser decides what is selected.
        const auto value = column->get_tag_text (row);
        // An alternate click makes this value the only selection; a plain click adds or removes
        // it.
        if (alternate_click())
            b->set_filter_values (slot, value);
        else
            b->toggle_filter_value (slot, value);
    });
}

// ----------------------------------------------------------------------------------------------
// Refreshes

void PresetUix::update_preset_list()
{
    auto* b = browser();
    auto* list = get<PresetListWidget> ("preset_list");
    if (b == nullptr || list == nullptr)
        return;
    // Marks the current preset before the new result set is handed to the list.
    list->set_current_preset (juce::File (current_preset_path()));
    list->set_presets (b->get_result());

    const int n = b->get_result().size();
    // 12 results give "12 PRESETS SELECTED"; 0 results give an empty label.
    set_label_text ("preset_cnt", n > 0 ? juce::String (n) + " PRESETS SELECTED" : juce::String());
}

void PresetUix::update_filter_columns()
{
    auto* b = browser();
    if (b == nullptr)
        return;

    for (int slot = 0; slot < b->slots.size(); ++slot)
    {
        const auto n = juce::String (slot);
        auto* column = get<TagListWidget> ("browse_col_" + n);
        // Every column is emptied first, so a slot without a filter shows no tags.
        if (column != nullptr)
            column->clear();
        if (auto filter = b->get_filter_in_slot (slot))
        {
            set_label_text ("browse_label_" + n, filter->name);
            set_label_colour ("browse_label_" + n, "filter_label");
            set_grayed_out ("browse_frame_" + n, false);
            if (column != nullptr)
            {
                for (auto& value : filter->values)
                    column->add_tag (value, filter->selected.contains (value));
                column->repaint();
            }
        }
        else
        {
            set_label_text ("browse_label_" + n, "CLICK TO ADD");
            set_label_colour ("browse_label_" + n, "empty_filter_slot");
            set_grayed_out ("browse_frame_" + n, true);
        }
    }

    const auto& text = b->text_filter;
    const bool search_on[] = { text.in_name, text.in_notes, text.in_author, text.in_tags };
    for (int i = 0; i < 4; ++i)
        set_label_colour (search_switch_ids[i], search_on[i] ? "text_search_on" : "text_search_off");
    // The search area is greyed out while the text filter is not active.
    set_grayed_out ("search_field_area", ! text.is_active());
    const bool has_word = text.text.isNotEmpty();
    // Frame and cross take accent colours only while a search word is typed.
    set_layout_property ("search_word_frame", "frame_clr", has_word ? "acc_2" : "shade5");
    set_layout_property ("clear_search_word", "cross_clr", has_word ? "remove_cross_active" : "shade5");

    const auto& sort = b->sort_options;
    const bool sort_on[] = { sort.sort_by_fav, sort.sort_by_pack, sort.sort_by_subfolder, sort.sort_by_name };
    for (int i = 0; i < 4; ++i)
        set_label_colour (sort_switch_ids[i], sort_on[i] ? "text_search_on" : "text_search_off");

    // Favourites-only counts as on when collection index 0 is among the selected collections.
    const bool fav_only = b->collection_filter.selected_collections.contains (0);
    if (auto* button = get<juce::Button> ("fav_only"))
        button->setToggleState (fav_only, juce::dontSendNotification);
    set_label_colour ("fav_only_label", fav_only ? "fav_icon" : "fav_icon_off");
}

void PresetUix::update_fav_icon()
{
    auto faved = favourites();
    auto* button = get<juce::Button> ("fav_icon");
    if (faved == nullptr || button == nullptr)
        return;
    // Compares against juce::File() when there is no current file, which leaves the icon off.
    button->setToggleState (faved->contains (juce::File (current_preset_path())), juce::sendNotification);
}

// ----------------------------------------------------------------------------------------------
// Menus

juce::PopupMenu PresetUix::make_preset_menu (const PresetInfo& preset)
{
    // An empty menu means show_preset_menu shows nothing; a missing file is logged instead.
    juce::PopupMenu menu;
    const auto path = preset->file.getFullPathName();
    if (! _is_existing_file (path))
    {
        log_instance_error ("Can't load patch " + path + " as file not exists.");
        return menu;
    }

    menu.addItem ("LOAD", [this, path] { load_and_locate (path); });
    menu.addSeparator();
    menu.addItem ("REVEAL IN DIR", [this, path]
    {
        // The file is checked again at click time because it may have gone while the menu was
        // open.
        if (_is_existing_file (path))
            reveal_file (juce::File (path));
    });
    menu.addItem ("MAKE THIS THE INIT PATCH", [this, path] { make_init_patch (path); });
    // Rename and delete are offered only for presets whose pack is "USER".
    if (preset->pack == "USER")
    {
        menu.addItem ("RENAME PATCH", [this, preset]
        {
            // Taken before the blocking dialog so that, if this page is destroyed while the dialog
            // runs, the handler returns without using it.
            juce::WeakReference<Receiver> alive (this);
            juce::String typed;
            const bool confirmed = ask_new_name (preset, typed);
            // The host may have closed the editor while the dialog ran.
            if (alive.get() == nullptr || ! confirmed)
                return;
            rename_preset (preset, typed);
        });
        menu.addSeparator();
        menu.addItem ("DELETE PATCH", [this, path] { delete_preset (path); });
    }
    return menu;
}

void PresetUix::show_preset_menu (const PresetInfo& preset, int row)
{
    auto menu = make_preset_menu (preset);
    if (menu.getNumItems() == 0)
        return;
    auto* list = get<PresetListWidget> ("preset_list");
    // Anchored to the clicked row when the list exists, else shown with no target.
    run_popup (menu, list != nullptr ? list->get_row_component (row) : nullptr, 1);
}

void PresetUix::make_init_patch (const juce::String& path)
{
    // Needs an existing file and an editor with a processor; otherwise the setting is left
    // unchanged.
    if (! _is_existing_file (path) || editor == nullptr || editor->processor == nullptr)
        return;
    auto& settings = editor->processor->get_settings();
    settings.setValue (SettingsKeys::INIT_PATCH, path);
    // The value is set first, then the settings are saved while their lock is held.
    const juce::ScopedLock lock (settings.getLock());
    settings.saveIfNeeded();
}

void PresetUix::delete_preset (const juce::String& path)
{
    const juce::File file (path);
    // delete_file runs only for an existing file; on failure the error is shown and the
    // collections are left unchanged.
    if (! file.existsAsFile() || ! delete_file (file))
    {
        show_error_message ("Can't delete patch " + path);
        return;
    }
    if (model != nullptr && model->collection_group != nullptr)
        model->collection_group->remove_from_all (file);
}

void PresetUix::rename_preset (const PresetInfo& preset, const juce::String& typed_name)
{
    const auto old_file = preset->file;
    // The typed name is upper-cased before make_legal_file_name, which also receives the preset's
    // current name.
    const auto name = make_legal_file_name (typed_name.toUpperCase(), preset->name);
    // Same folder and extension as the old file; an empty result or the unchanged file ends the
    // rename with nothing done.
    const auto new_file = safe_child_file (old_file.getParentDirectory(), name, old_file.getFileExtension());
    if (new_file == juce::File() || new_file == old_file)
        return;

    // A free name is moved at once; a taken name goes to show_file_exists, whose callback gives
    // the file to move to.
    if (! new_file.exists())
    {
        _move_and_rename (old_file, new_file);
        return;
    }
    juce::WeakReference<Receiver> alive (this);
    // The choice may come after this page is gone, so the weak reference is checked before moving.
    show_file_exists (new_file.getFullPathName(), [this, alive, old_file] (juce::File chosen)
    {
        if (alive.get() != nullptr)
            _move_and_rename (old_file, chosen);
    });
}

void PresetUix::_move_and_rename (const juce::File& from, const juce::File& to)
{
    // Moving a file onto itself would end with the file deleted by the overwrite.
    if (to == juce::File() || to == from)
        return;
    // The source must still exist; a failed move shows an error and leaves collection entries
    // under the old file.
    if (! from.existsAsFile() || ! move_file (from, to))
    {
        show_error_message ("Can't move patch " + from.getFullPathName() + " to " + to.getFullPathName());
        return;
    }
    if (model != nullptr && model->collection_group != nullptr)
        model->collection_group->rename_in_all (from, to);
}

bool PresetUix::_run_rename_dialog (const PresetInfo& preset, juce::String& typed)
{
    juce::AlertWindow window ("CHANGE PATCH NAME", "ENTER NEW NAME:", juce::MessageBoxIconType::QuestionIcon);
    // The same colours as the sub-preset dialog.
    apply_alert_colours (window, juce::LookAndFeel::getDefaultLookAndFeel(), sub_preset_alert_colours);
    window.addTextEditor ("PATCH_NAME", preset->name, {});
    if (auto* field = window.getTextEditor ("PATCH_NAME"))
        field->setInputFilter (new UpperCaseFilter (preset_name_max_length, preset_name_characters), true);
    // OK returns 1 and answers the Return key; CANCEL returns -1.
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("CANCEL", -1);
    if (auto* list = get<juce::Component> ("preset_list"))
        window.setCentrePosition (list->getScreenBounds().getCentre());
#if JUCE_MODAL_LOOPS_PERMITTED
    const int result = window.runModalLoop();
#else
    // Without modal loops the dialog counts as cancelled, so no rename can happen.
    const int result = -1;
#endif
    // Only -1 counts as a cancel; any other result reads the typed text.
    if (result == -1)
        return false;
    auto* field = window.getTextEditor ("PATCH_NAME");
    typed = field != nullptr ? field->getText() : juce::String();
    return true;
}

juce::PopupMenu PresetUix::make_browse_tab_menu()
{
    juce::PopupMenu menu;
    if (model == nullptr || model->collection_group == nullptr)
        return menu;
    const auto& collections = model->collection_group->collections;
    // Items hold the collection's position, and the action looks the collection up again by that
    // index when it runs.
    for (int i = 0; i < collections.size(); ++i)
        menu.addItem ("REMOVE FROM " + collections[i]->name, [this, i] { remove_shown_from_collection (i); });
    menu.addSeparator();
    for (int i = 0; i < collections.size(); ++i)
        menu.addItem ("ADD TO " + collections[i]->name, [this, i] { add_shown_to_collection (i); });
    return menu;
}

void PresetUix::show_browse_tab_menu (const juce::String& target_id)
{
    auto menu = make_browse_tab_menu();
    run_popup_at (menu, target_id, 1);
}

void PresetUix::add_shown_to_collection (int collection_index)
{
    auto* b = browser();
    auto collection = model != nullptr && model->collection_group != nullptr ? model->collection_group->get_collection_at (collection_index)
                                                                             : nullptr;
    if (b == nullptr || collection == nullptr)
        return;
    const auto shown = b->get_result();
    // The second argument is false for each add, then one save follows the loop; 40 shown presets
    // give 40 adds and a single save.
    for (const auto& preset : shown)
        collection->add (preset->file, false);
    collection->save();
    log ("added " + juce::String (shown.size()) + " many presets from collection " + collection->name);
}

void PresetUix::remove_shown_from_collection (int collection_index)
{
    auto* b = browser();
    auto collection = model != nullptr && model->collection_group != nullptr ? model->collection_group->get_collection_at (collection_index)
                                                                             : nullptr;
    if (b == nullptr || collection == nullptr)
        return;
    const auto shown = b->get_result();
    // Same pattern as adding: one save after all removals.
    for (const auto& preset : shown)
        collection->remove (preset->file, false);
    collection->save();
    log ("removed " + juce::String (shown.size()) + " many presets from collection " + collection->name);
}

juce::PopupMenu PresetUix::make_click_to_add_menu (int slot)
{
    juce::PopupMenu menu;
    auto* b = browser();
    // A negative slot gives an empty menu.
    if (b == nullptr || slot < 0)
        return menu;
    // A slot past the end counts as occupied, so it still offers select and deselect.
    const bool occupied = slot >= b->slots.size() || ! b->is_slot_empty (slot);
    if (occupied)
    {
        menu.addItem ("SELECT ALL", [this, slot] { if (auto* br = browser()) br->select_all_filter_values (slot); });
        menu.addItem ("DESELECT ALL", [this, slot] { if (auto* br = browser()) br->clear_filter_values (slot); });
        // Slots 0 and 1 can only have values selected or cleared; removing or choosing a filter is
        // offered from slot 2 on.
        if (slot >= 2)
        {
            menu.addSeparator();
            menu.addItem ("NO FILTER", [this, slot] { if (auto* br = browser()) br->clear_slot (slot); });
            menu.addSeparator();
        }
    }
    // For example, an empty slot 1 gets no items at all, while an empty slot 3 gets only the
    // unused filter names.
    if (slot >= 2)
        for (auto& name : b->get_unused_filter_names())
            menu.addItem (name, [this, slot, name] { if (auto* br = browser()) br->set_filter_slot (slot, name); });
    return menu;
}

void PresetUix::show_click_to_add_menu (int slot)
{
    auto menu = make_click_to_add_menu (slot);
    // An empty menu is never shown.
    if (menu.getNumItems() > 0)
        run_popup (menu, nullptr, 1);
}

juce::PopupMenu PresetUix::make_init_menu()
{
    juce::PopupMenu menu;
    menu.addItem ("MAKE CURRENT PATCH THE INIT PRESET", [this]
    {
        // Saving the init preset is left to the model.
        if (model != nullptr)
            model->save_user_init_patch();
    });
    return menu;
}

void PresetUix::show_init_menu()
{
    auto menu = make_init_menu();
    run_popup_at (menu, "init", 1);
}

}
