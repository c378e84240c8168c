#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The two menus of the patch bar's burgers: the main menu (the preset library by folders, loading,
// saving, packs, the program's files, the editor's size and OpenGL switch, web links) and the
// presets menu (every preset in two columns under headers by root and folder). Both are built
// anew at each click, so they show the disk and the settings of that moment. The patch bar's
// controller owns one and opens the menus through it. Message thread only.
namespace vexa
{
class TheUixBase;

class PatchBarMenus
{
public:
    explicit PatchBarMenus (TheUixBase& owner);

    juce::PopupMenu make_main_menu();
    void show_main_menu();
    juce::PopupMenu build_root_submenu (const juce::File& root);
    // Adds one item per preset file of the folder and returns a copy of the menu.
    juce::PopupMenu add_patch_submenu_for_dir (juce::PopupMenu& menu, const juce::File& folder, bool recursive);
    void install_pack (const juce::File& pack);
    void choose_and_install_pack();
    void choose_and_create_pack();
    void open_user_guide();

    juce::PopupMenu make_presets_menu (std::function<void (juce::File)> on_choose);
    void show_presets_menu (std::function<void (juce::File)> on_choose);

    // The web links; addresses of our own choosing.
    juce::String community_url { "https://quillmar.example/village" };
    juce::String maker_url { "https://quillmar.example" };
    juce::String seller_url { "https://harborway.example/korv" };

    // Seams to the preset file actions and the desktop; each default does the real thing.
    std::function<void (const juce::String& path)> load_preset_file;
    std::function<void()> show_load_preset_chooser;
    std::function<void()> do_save;
    std::function<void()> export_preset;
    // A modal chooser: mode 0 opens a file, 1 a folder, 2 saves a file; an empty File when cancelled.
    std::function<juce::File (const juce::String& title, const juce::File& start, const juce::String& patterns, int mode)> choose_file;
    std::function<void (const juce::File& file)> reveal_file;
    std::function<bool (const juce::File& file)> open_file;
    std::function<void (const juce::String& url)> open_url;

private:
    TheUixBase& uix;
};
}
