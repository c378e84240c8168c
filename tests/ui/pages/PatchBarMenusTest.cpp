/*
 * Tests the patch bar's menus: the main menu with preset roots, packs and settings, creating and
 * installing packs, and the presets menu grouped by root and folder. entries flattens one menu
 * level into marked strings so that a whole level can be compared as one array, and find_item
 * searches submenus as well. Presets are made by saving the current model state into the user,
 * factory and pack folders. The file chooser, the reveal call and the URL opener are lambdas on
 * the menus object, and the tests replace them before using the entries that call them.
 */
#include "ui/pages/PageTestKit.h"

#include "core/Paths.h"
#include "core/TheState.h"
#include "core/UserMessage.h"
#include "ids/SettingsKeys.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetPacks.h"
#include "ui/pages/PatchBarMenus.h"
#include "ui/pages/PresetUix.h"

namespace vexa::test
{
namespace
{
// Headers as "# TEXT", separators as "-", submenus as "TEXT >", ticked items as "TEXT *".
juce::StringArray entries (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // The iterator is built without its recursive flag, so a submenu shows as one "TEXT >" entry
    // and must be passed to its own call.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            texts.add ("-");
        else if (item.isSectionHeader)
            texts.add ("# " + item.text);
        else
            texts.add (item.text + (item.subMenu != nullptr ? " >" : "") + (item.isTicked ? " *" : ""));
    }
    return texts;
}

const juce::PopupMenu::Item* find_item (const juce::PopupMenu& menu, const juce::String& text)
{
    // The recursive flag makes the search enter submenus; the first match in iteration order wins,
    // and the pointer is valid only while the searched menu lives.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

class PatchBarMenusTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        uix = editor->uixs->get<PresetUix>();
        // The menus are built on the page controller owned by the editor, which is why TearDown
        // resets them before the base teardown destroys the editor.
        menus = std::make_unique<PatchBarMenus> (*uix);
    }
    void TearDown() override
    {
        menus.reset();
        PageTest::TearDown();
    }

    juce::File save_preset (const juce::File& root, const juce::String& path)
    {
        // The parent folder is created first, so a nested path such as "01_BASS/MORE" can be saved
        // in one call.
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (model().state->save_to_file (file, false)) << path;
        return file;
    }

    juce::PropertiesFile& settings() { return processor->get_settings(); }

    PresetUix* uix = nullptr;
    std::unique_ptr<PatchBarMenus> menus;
};
}

TEST_F (PatchBarMenusTest, MainMenuListsTheRootsByFolderAndFollowsTheSettings)
{
    save_preset (get_user_presets_dir(), "01_BASS/DEEP.ombrex");
    save_preset (get_user_presets_dir(), "01_BASS/MORE/DEEPER.ombrex");
    const auto loose = save_preset (get_user_presets_dir(), "LOOSE.ombrex");
    save_preset (get_factory_presets_dir(), "LEADS/LEAD.ombrex");

    auto main = menus->make_main_menu();
    auto top = entries (main);
    EXPECT_EQ (top[0], "# PRESETS & PACKS");
    EXPECT_EQ (top[1], "USER PRESETS >");
    EXPECT_EQ (top[2], "FACTORY >");
    EXPECT_EQ (top[3], "-");
    EXPECT_EQ (top[4], "LOAD PRESET ...");

    // Sub-folders first (prefix stripped, searched recursively), then the root's own presets.
    auto* user = find_item (main, "USER PRESETS");
    ASSERT_NE (user, nullptr);
    // The "01_" prefix is stripped, and DEEPER from the nested MORE folder is listed flat under
    // BASS next to DEEP.
    EXPECT_EQ (entries (*user->subMenu), juce::StringArray ({ "BASS >", "LOOSE" }));
    EXPECT_EQ (entries (*find_item (*user->subMenu, "BASS")->subMenu), juce::StringArray ({ "DEEP", "DEEPER" }));

    // A pack comes after a separator.
    get_packs_dir().getChildFile ("CINEMA").createDirectory();
    save_preset (get_packs_dir(), "CINEMA/PAD.ombrex");
    top = entries (menus->make_main_menu());
    // Each pack folder gets its own entry between two separators, before "LOAD PRESET ...".
    EXPECT_EQ (top.joinIntoString ("|").upToFirstOccurrenceOf ("|LOAD", false, false), "# PRESETS & PACKS|USER PRESETS >|FACTORY >|-|CINEMA >|-");

    // Choosing a preset loads it and shows its place in the browser.
    find_item (main, "LOOSE")->action();
    EXPECT_EQ (juce::File (model().state->get_patch_filename()), loose);
    EXPECT_EQ (model().preset_browser->filters[0]->selected, juce::StringArray ({ "USER" }));

    struct Case { const char* stored; bool ticked; };
    // The entry is ticked only for a stored "0". A missing key and a stored "1" both leave it
    // unticked.
    const Case gl_cases[] = { { nullptr, false }, { "0", true }, { "1", false } };
    for (const auto& c : gl_cases)
    {
        if (c.stored == nullptr)
            settings().removeValue (SettingsKeys::DISABLE_OPEN_GL);
        else
            settings().setValue (SettingsKeys::DISABLE_OPEN_GL, c.stored);
        auto menu = menus->make_main_menu();
        EXPECT_EQ (find_item (menu, "USE OPENGL")->isTicked, c.ticked) << (c.stored != nullptr ? c.stored : "missing");
    }
    find_item (menus->make_main_menu(), "USE OPENGL")->action();
    // The last stored value is "1", so the action flips it and the key now reads false.
    EXPECT_FALSE (settings().getBoolValue (SettingsKeys::DISABLE_OPEN_GL, true));

    // Switching the size memory off puts the stored scale back to 1; on stores the current one.
    settings().setValue (SettingsKeys::DEFAULT_UI_SCALE, 1.3);
    auto menu = menus->make_main_menu();
    EXPECT_TRUE (find_item (menu, "REMEMBER UI DIMENSIONS")->isTicked);
    find_item (menu, "REMEMBER UI DIMENSIONS")->action();
    EXPECT_DOUBLE_EQ (settings().getDoubleValue (SettingsKeys::DEFAULT_UI_SCALE), 1.0);
    EXPECT_FALSE (settings().getBoolValue (SettingsKeys::REMEMBER_UI_DIMENSIONS, true));
    menu = menus->make_main_menu();
    EXPECT_FALSE (find_item (menu, "REMEMBER UI DIMENSIONS")->isTicked);
    editor->setSize (editor->getWidth(), 400);
    find_item (menu, "REMEMBER UI DIMENSIONS")->action();
    // Turning the memory back on stores the current height over 800, so a 400 pixel tall editor
    // stores 0.5.
    EXPECT_NEAR (settings().getDoubleValue (SettingsKeys::DEFAULT_UI_SCALE), 400.0 / 800.0, 1.0e-9);

    // The reveal entries name the program's places.
    juce::File revealed;
    menus->reveal_file = [&] (const juce::File& f) { revealed = f; };
    find_item (menu, "PACKS DIR")->action();
    EXPECT_EQ (revealed, get_packs_dir());
    juce::String opened;
    menus->open_url = [&] (const juce::String& url) { opened = url; };
    find_item (menu, "QUILLMAR WEBSITE")->action();
    EXPECT_EQ (opened, menus->maker_url);
}

TEST_F (PatchBarMenusTest, PacksAreCreatedAndInstalledWithTheirReports)
{
    save_preset (get_user_presets_dir(), "DRONES/LOW.ombrex");
    save_preset (get_user_presets_dir(), "DRONES/HIGH.ombrex");
    const auto desk = folders().root().getChildFile ("desk");
    desk.createDirectory();
    const auto target = desk.getChildFile ("DRONES.OmbrexPack");

    juce::StringArray titles;
    juce::Array<juce::File> answers { get_user_presets_dir().getChildFile ("DRONES"), target };
    // The answers are handed out in order, first the source folder and then the pack target; once
    // the list is empty an empty File is returned.
    menus->choose_file = [&] (const juce::String& title, const juce::File&, const juce::String&, int)
    {
        titles.add (title);
        return answers.isEmpty() ? juce::File() : answers.removeAndReturn (0);
    };
    auto& message = *processor->get_user_message();

    menus->choose_and_create_pack();
    EXPECT_EQ (titles, juce::StringArray ({ "Select a directory containing the presets.", "Select a location to store the pack." }));
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (message.info_text, "Successfully created pack DRONES.OmbrexPack");

    answers = { target };
    menus->choose_and_install_pack();
    EXPECT_EQ (titles[2], "Select a .OmbrexPack file.");
    EXPECT_EQ (message.info_text, "Installed pack - access via main patch menu.");
    EXPECT_TRUE (get_packs_dir().getChildFile ("DRONES").isDirectory());

    // A damaged pack and a folder without presets are reported as errors.
    const auto broken = desk.getChildFile ("BROKEN.OmbrexPack");
    broken.replaceWithText ("not a zip");
    // A file with the pack extension that is not a zip must set an error text. The error is
    // cleared afterwards, so the next check stands on its own.
    menus->install_pack (broken);
    EXPECT_NE (message.error_text, "");
    message.error_text = {};
    const auto empty = desk.getChildFile ("EMPTY");
    empty.createDirectory();
    answers = { empty };
    // A folder without presets must also set an error.
    menus->choose_and_create_pack();
    EXPECT_NE (message.error_text, "");
}

TEST_F (PatchBarMenusTest, PresetsMenuGroupsByRootAndFolderAndTicksTheCurrentFile)
{
    save_preset (get_user_presets_dir(), "BASS/DEEP.ombrex");
    const auto keys = save_preset (get_user_presets_dir(), "KEYS/PIANO.ombrex");
    save_preset (get_user_presets_dir(), "2024 SOUNDS/NEW.ombrex");
    save_preset (get_factory_presets_dir(), "02_LEADS/MONO/LEAD.ombrex");
    save_preset (get_factory_presets_dir(), "PADS/A/B/TOO DEEP.ombrex");
    model().state->current_preset_file = keys;

    juce::File chosen;
    auto menu = menus->make_presets_menu ([&] (juce::File f) { chosen = f; });
    // One header per root and per first-level folder. "02_LEADS/MONO/LEAD" is listed under
    // "FACTORY/LEADS", but "PADS/A/B/TOO DEEP" and its folder are missing. The current file
    // carries the tick. The numeric folder keeps only what is left after three leading characters
    // are cut.
    EXPECT_EQ (entries (menu), juce::StringArray ({ "# USER", "# USER/4 SOUNDS", "NEW", "# USER/BASS", "DEEP", "# USER/KEYS", "PIANO *",
                                                    "# FACTORY", "# FACTORY/LEADS", "LEAD" }));
    find_item (menu, "DEEP")->action();
    EXPECT_EQ (chosen, get_user_presets_dir().getChildFile ("BASS/DEEP.ombrex"));

    // Presets right in a root come first under the root's own name; the file just saved is the
    // sound's file now, so it carries the tick.
    save_preset (get_user_presets_dir(), "LOOSE.ombrex");
    // Loose presets come first under the root's own name, and the file saved last carries the tick
    // because saving made it the current file.
    EXPECT_EQ (entries (menus->make_presets_menu ([] (juce::File) {})).joinIntoString ("|").upToFirstOccurrenceOf ("|# USER/4", false, false),
               "# USER PRESETS|LOOSE *|# USER");
}
}
