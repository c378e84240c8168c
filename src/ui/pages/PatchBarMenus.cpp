/*
 * Builds the patch bar's popup menus from the preset folders on disk and the editor's settings,
 * and runs the pack, guide and reveal actions behind their items. Every action that touches files,
 * choosers, the desktop or the web goes through the std::function members the constructor fills,
 * so those can be replaced before a menu is made. Menu items capture this and call those members
 * only when chosen. Loading a preset from a menu also asks the model's browser to show that file.
 * Results reach the user through the owning controller's info and error messages.
 */
#include "ui/pages/PatchBarMenus.h"

#include "core/FileHelpers.h"
#include "core/Paths.h"
#include "core/PluginLog.h"
#include "core/TheState.h"
#include "ids/SettingsKeys.h"
#include "model/TheModel.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetLocation.h"
#include "presets/PresetPacks.h"
#include "processor/PluginProcessor.h"
#include "ui/pages/TheUixBase.h"

namespace vexa
{
namespace
{
// Preset files are found by this extension and packs are chosen by the other; both also build the
// chooser patterns, e.g. "*" + pack_extension.
const juce::String preset_extension (".ombrex");
const juce::String pack_extension (".OmbrexPack");

// A menu item's label is the bare file name in capitals, so "warm pad.ombrex" shows as "WARM PAD".
juce::String item_text (const juce::File& file)
{
    return file.getFileNameWithoutExtension().toUpperCase();
}
}

PatchBarMenus::PatchBarMenus (TheUixBase& owner) : uix (owner)
{
    // Each default forwards to the owning controller with no parameter ids to keep.
    load_preset_file = [this] (const juce::String& path) { uix.load_preset_file (path, {}); };
    show_load_preset_chooser = [this] { uix.show_load_preset_chooser ({}); };
    do_save = [this] { uix.do_save(); };
    export_preset = [this] { uix.export_preset(); };
    // The default chooser runs modally: mode 0 opens a file, 1 picks a folder, and any other value
    // saves with an overwrite warning. Where modal loops are not permitted, it returns an empty
    // File at once, which every caller treats as a cancel.
    choose_file = [] (const juce::String& title, const juce::File& start, const juce::String& patterns, int mode)
    {
#if JUCE_MODAL_LOOPS_PERMITTED
        juce::FileChooser chooser (title, start, patterns);
        const bool chosen = mode == 0 ? chooser.browseForFileToOpen() : mode == 1 ? chooser.browseForDirectory() : chooser.browseForFileToSave (true);
        return chosen ? chooser.getResult() : juce::File();
#else
        juce::ignoreUnused (title, start, patterns, mode);
        return juce::File();
#endif
    };
    reveal_file = [] (const juce::File& file) { file.revealToUser(); };
    // startAsProcess reports whether the system could open the file; open_user_guide reveals the
    // file instead when it could not.
    open_file = [] (const juce::File& file) { return file.startAsProcess(); };
    open_url = [] (const juce::String& url) { juce::URL (url).launchInDefaultBrowser(); };
}

// ----------------------------------------------------------------------------------------------
// Main menu

juce::PopupMenu PatchBarMenus::make_main_menu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("PRESETS & PACKS");
    // The roots come in the order get_preset_roots gives them; a separator goes before the third,
    // so the first two form their own group.
    const auto roots = get_preset_roots (false);
    for (int i = 0; i < roots.size(); ++i)
    {
        if (i == 2)
            menu.addSeparator();
        auto sub = build_root_submenu (roots[i]);
        // A root with no items still shows, greyed out, so the list of roots keeps its shape.
        const bool has_items = sub.getNumItems() > 0;
        menu.addSubMenu (roots[i].getFileName().toUpperCase(), sub, has_items);
    }
    menu.addSeparator();
    menu.addItem ("LOAD PRESET ...", [this] { show_load_preset_chooser(); });
    menu.addItem ("LOAD INIT PRESET", [this]
    {
        if (uix.model != nullptr)
            uix.model->load_init_patch ({});
    });
    menu.addItem ("MAKE CURRENT PATCH THE INIT PRESET", [this]
    {
        if (uix.model != nullptr)
            uix.model->save_user_init_patch();
    });
    menu.addSeparator();
    menu.addItem ("SAVE", [this] { do_save(); });
    menu.addItem ("SAVE PRESET AS ...", [this] { export_preset(); });
    menu.addSeparator();
    menu.addItem ("INSTALL PACK ...", [this] { choose_and_install_pack(); });
    menu.addItem ("CREATE PACK ...", [this] { choose_and_create_pack(); });

    menu.addSectionHeader ("LOCATIONS");
    menu.addItem ("OPEN USER GUIDE", [this] { open_user_guide(); });
    menu.addSeparator();
    juce::PopupMenu reveal;
    // Each REVEAL item holds a function, not a File, so the path is looked up only when the item
    // is chosen.
    const auto reveal_item = [this, &reveal] (const juce::String& text, std::function<juce::File()> file)
    {
        reveal.addItem (text, [this, file] { reveal_file (file()); });
    };
    reveal_item ("LOGFILE", [] { return plugin_log().get_log_file(); });
    reveal.addSeparator();
    reveal_item ("USER PRESET DIR", [] { return get_user_presets_dir(); });
    reveal_item ("FACTORY DIR", [] { return get_factory_presets_dir(); });
    reveal_item ("PACKS DIR", [] { return get_packs_dir(); });
    reveal_item ("RENDERS DIR", [] { return get_rendered_wavs_dir(); });
    reveal_item ("CHANGELOG", [] { return get_common_product_dir().getChildFile ("_CHANGELOG.txt"); });
    menu.addSubMenu ("REVEAL...", reveal);

    menu.addSectionHeader ("USER INTERFACE");
    // The capture scale = scale copies the structured binding into the lambda; before C++20 a
    // structured binding cannot be captured by name.
    for (auto [text, scale] : { std::pair<const char*, float> { "SCALE UI SMALL", 0.7f }, { "SCALE UI NORMAL", 1.0f }, { "SCALE UI BIG", 1.3f } })
        menu.addItem (text, [this, scale = scale]
        {
            if (uix.editor != nullptr)
                uix.editor->set_ui_scale (scale);
        });
    menu.addSeparator();
    if (uix.editor != nullptr && uix.editor->processor != nullptr)
    {
        auto& settings = uix.editor->processor->get_settings();
        // Both switches are read once, when the menu is built; the tick shows that value and a
        // click writes its opposite.
        const bool remember = settings.getBoolValue (SettingsKeys::REMEMBER_UI_DIMENSIONS, true);
        menu.addItem ("REMEMBER UI DIMENSIONS", true, remember, [this, remember]
        {
            auto* editor = uix.editor;
            if (editor == nullptr)
                return;
            // Turning remembering off resets the stored scale to 1.0; turning it on first stores
            // the editor's current size, so the present size is what is remembered.
            if (remember)
                editor->store_ui_scale (1.0);
            else
                editor->store_crt_ui_dimensions();
            auto& s = editor->processor->get_settings();
            s.setValue (SettingsKeys::REMEMBER_UI_DIMENSIONS, ! remember);
            // saveIfNeeded writes the settings file at once, under the settings' own lock.
            const juce::ScopedLock lock (s.getLock());
            s.saveIfNeeded();
        });
        // The setting stores the opposite of the tick: DISABLE_OPEN_GL defaults to true, so OpenGL
        // shows unticked until the user turns it on.
        const bool gl_disabled = settings.getBoolValue (SettingsKeys::DISABLE_OPEN_GL, true);
        menu.addItem ("USE OPENGL", true, ! gl_disabled, [this, gl_disabled]
        {
            if (uix.editor == nullptr)
                return;
            auto& s = uix.editor->processor->get_settings();
            s.setValue (SettingsKeys::DISABLE_OPEN_GL, ! gl_disabled);
            const juce::ScopedLock lock (s.getLock());
            s.saveIfNeeded();
        });
    }

    menu.addSectionHeader ("WWW");
    menu.addItem ("QUILLMAR VILLAGE (DISCORD)", [this] { open_url (community_url); });
    menu.addItem ("QUILLMAR WEBSITE", [this] { open_url (maker_url); });
    menu.addItem ("HARBORWAY WEBSITE", [this] { open_url (seller_url); });
    return menu;
}

void PatchBarMenus::show_main_menu()
{
    auto menu = make_main_menu();
    uix.run_popup_at (menu, "patch_burger", 1);
}

// Each subfolder becomes a submenu with every preset below it, at any depth; presets lying
// directly in the root follow after them as plain items.
juce::PopupMenu PatchBarMenus::build_root_submenu (const juce::File& root)
{
    juce::PopupMenu menu;
    if (! root.isDirectory())
        return menu;
    auto folders = list_subfolders (root, false);
    // Sorting by full path gives the same folder order on every system, whatever order
    // list_subfolders returns.
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
    for (const auto& folder : folders)
    {
        // A fresh menu is used per folder, since add_patch_submenu_for_dir adds to the menu it is
        // given and returns a copy of it.
        juce::PopupMenu fresh;
        auto sub = add_patch_submenu_for_dir (fresh, folder, true);
        menu.addSubMenu (strip_number_prefix (folder.getFileName().toUpperCase()), sub, sub.getNumItems() > 0);
    }
    // The root's own files are added straight to the returned menu without recursion, so files
    // inside subfolders are not listed a second time.
    add_patch_submenu_for_dir (menu, root, false);
    return menu;
}

juce::PopupMenu PatchBarMenus::add_patch_submenu_for_dir (juce::PopupMenu& menu, const juce::File& folder, bool recursive)
{
    if (folder.isDirectory())
    {
        for (const auto& file : find_files_with_extensions (folder, recursive, { "*" + preset_extension }))
        {
            const auto path = file.getFullPathName();
            // The item keeps the path as text; choosing it loads that file and then has the
            // browser show it with both flags set, unlike stepping to the previous or next preset.
            menu.addItem (item_text (file), [this, path]
            {
                load_preset_file (path);
                if (uix.model != nullptr && uix.model->preset_browser != nullptr)
                    uix.model->preset_browser->show_location (juce::File (path), true, true);
            });
        }
    }
    return menu;
}

void PatchBarMenus::install_pack (const juce::File& pack)
{
    // import_pack returns an empty string on success, or otherwise the text to show.
    const auto error = import_pack (pack);
    if (error.isEmpty())
        uix.show_info_message ("Installed pack - access via main patch menu.");
    else
        uix.show_error_message (error);
}

void PatchBarMenus::choose_and_install_pack()
{
    // The chooser starts in the downloads folder and lists only pack files.
    const auto chosen = choose_file ("Select a " + pack_extension + " file.", get_downloads_dir(), "*" + pack_extension, 0);
    if (chosen != juce::File())
        install_pack (chosen);
}

void PatchBarMenus::choose_and_create_pack()
{
    const auto folder = choose_file ("Select a directory containing the presets.", get_user_presets_dir(), {}, 1);
    if (folder == juce::File())
        return;
    // create_pack builds the pack file itself; the user then picks where it goes, with the desktop
    // and the pack's own file name suggested.
    const auto result = create_pack (folder);
    if (result.error.isNotEmpty())
    {
        uix.show_error_message (result.error);
        return;
    }
    const auto suggested = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile (result.pack_file.getFileName());
    const auto target = choose_file ("Select a location to store the pack.", suggested, "*" + pack_extension, 2);
    if (target == juce::File())
        return;
    // Copying a file onto itself and then deleting the source would lose the pack.
    if (target == result.pack_file)
    {
        uix.show_info_message ("Successfully created pack " + result.pack_file.getFileName());
        return;
    }
    // An existing target is removed first, so copyFileTo does not meet a file already there; the
    // built pack is then deleted, so only the copy is kept.
    if (target.exists())
        target.deleteRecursively();
    const bool copied = result.pack_file.copyFileTo (target);
    result.pack_file.deleteRecursively();
    if (copied)
        uix.show_info_message ("Successfully created pack " + result.pack_file.getFileName());
    else
        uix.show_error_message ("Can't copy " + result.pack_file.getFileName() + " to " + target.getFullPathName());
}

void PatchBarMenus::open_user_guide()
{
    // Nothing happens when the guide file is absent.
    const auto file = get_manual_file();
    if (! file.existsAsFile())
        return;
    if (! open_file (file))
        reveal_file (file);
}

// ----------------------------------------------------------------------------------------------
// Presets menu

juce::PopupMenu PatchBarMenus::make_presets_menu (std::function<void (juce::File)> on_choose)
{
    juce::PopupMenu menu;
    // The path of the loaded preset is used to tick its item; it is empty without a model or
    // state, so then no item is ticked.
    const auto current = uix.model != nullptr && uix.model->state != nullptr ? uix.model->state->current_preset_file.getFullPathName()
                                                                             : juce::String();
    const auto roots = get_preset_roots (true);
    const auto user = get_user_presets_dir();
    const auto factory = get_factory_presets_dir();
    const auto packs = get_packs_dir();

    juce::String group;
    // Folders come in get_preset_folders' order, and the headers depend on it: a USER, FACTORY or
    // pack header is added only when the group changes, followed by a header for the folder
    // itself.
    for (const auto& folder : get_preset_folders())
    {
        auto title = strip_number_prefix (folder.getFileName().toUpperCase());
        // Folders that are roots list only their direct presets, since their subfolders appear as
        // folders of their own; other folders are searched at any depth. Empty folders get no
        // header.
        const auto presets = find_preset_files (folder, ! roots.contains (folder));
        if (presets.isEmpty())
            continue;

        const auto parent = folder.getParentDirectory();
        const auto enter_group = [&menu, &group] (const juce::String& name)
        {
            if (group != name)
            {
                menu.addSectionHeader (name);
                group = name;
            }
        };
        // For a folder BASS inside a pack named KEYS, the group header is KEYS and the folder's
        // header is KEYS/BASS; the next folder of the same pack adds only its own header.
        if (parent.isAChildOf (packs))
        {
            const auto pack = parent.getFileName().toUpperCase();
            enter_group (pack);
            title = pack + "/" + title;
        }
        if (folder.isAChildOf (user))
        {
            enter_group ("USER");
            title = "USER/" + title;
        }
        if (folder.isAChildOf (factory))
        {
            enter_group ("FACTORY");
            title = "FACTORY/" + title;
        }
        menu.addSectionHeader (title);
        // A title without a group prefix starts a group of its own, so a USER folder that follows
        // it gets a fresh USER header.
        if (! title.containsChar ('/'))
            group = title;

        for (const auto& preset : presets)
            menu.addItem (item_text (preset), true, preset.getFullPathName() == current, [on_choose, preset] { on_choose (preset); });
    }
    return menu;
}

void PatchBarMenus::show_presets_menu (std::function<void (juce::File)> on_choose)
{
    auto menu = make_presets_menu (std::move (on_choose));
    uix.run_popup_at (menu, "presets_burger", 2);
}
}
