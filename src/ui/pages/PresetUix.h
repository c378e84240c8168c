#pragma once

#include "presets/PresetInfo.h"
#include "ui/pages/TheUixBase.h"

#include <functional>

// The preset browser page: forwards the user's clicks on the filter columns, the search field and
// its switches, the sort switches, the favourites switch and the preset list to the model's
// browser and mirrors the browser's state after every re-filter; also the menus of a preset row,
// the BROWSE tab button, a column heading and the INIT button. The browser owns all browsing
// state, so a reopened editor shows the same page. Message thread only.
namespace vexa
{
class PresetBrowser;
struct PresetCollection;

class PresetUix : public TheUixBase
{
public:
    PresetUix (PluginUi* editor, TheModel* model);

    void init_respond_to_pluginstate() override;
    void init_respond_to_ui_state() override;
    void init_respond_to_useractions() override;
    void init_the_ui() override;

    void init_respond_to_browser_toggle (int slot);
    void update_preset_list();
    void update_filter_columns();
    void update_fav_icon();

    void show_preset_menu (const PresetInfo& preset, int row);
    void show_browse_tab_menu (const juce::String& target_id);
    void show_click_to_add_menu (int slot);
    void show_init_menu();

    // The menus as shown; empty when none is to be shown.
    juce::PopupMenu make_preset_menu (const PresetInfo& preset);
    juce::PopupMenu make_browse_tab_menu();
    juce::PopupMenu make_click_to_add_menu (int slot);
    juce::PopupMenu make_init_menu();

    // The row menu's actions. Each reports a failed file operation and then leaves the
    // collections as they were.
    void rename_preset (const PresetInfo& preset, const juce::String& typed_name);
    void delete_preset (const juce::String& path);
    void make_init_patch (const juce::String& path);
    void add_shown_to_collection (int collection_index);
    void remove_shown_from_collection (int collection_index);

    // The file of the current sound, or "" when it has none.
    juce::String current_preset_path() const;

    PresetBrowser* browser() const;
    std::shared_ptr<PresetCollection> favourites() const;

    // Seams to the rest of the editor and the desktop; each default does the real thing.
    std::function<void (const juce::String& path)> load_preset;
    std::function<void (const juce::String& path)> load_and_locate;
    std::function<void (const juce::String& path, std::function<void (juce::File)> on_choice)> show_file_exists;
    std::function<bool()> alternate_click { &TheUixBase::is_alternate_click };
    // Runs the rename dialog; false when it was cancelled, else the typed text.
    std::function<bool (const PresetInfo& preset, juce::String& typed)> ask_new_name;
    std::function<bool (const juce::File& from, const juce::File& to)> move_file;
    std::function<bool (const juce::File& file)> delete_file;
    std::function<void (const juce::File& file)> reveal_file;

private:
    bool _run_rename_dialog (const PresetInfo& preset, juce::String& typed);
    void _move_and_rename (const juce::File& from, const juce::File& to);
    static bool _is_existing_file (const juce::String& path);
};
}
