/*
 * Tests the preset file actions of TheUixBase: stepping to the previous or next preset in the
 * browser's filtered list with wrap-around, reporting a failed load, the load chooser's arguments,
 * export with a free suggested name, and keeping the shown modulation source across a load. Each
 * test builds a TheUixBase over the page-test editor and saves sounds into the user preset folder.
 * It then resets the browser's cached list so the new files are seen. The file chooser is replaced
 * through the static run_file_chooser hook, which TearDown clears along with the user preset
 * folder.
 */
#include "ui/pages/PageTestKit.h"

#include "core/Paths.h"
#include "core/TheState.h"
#include "core/UserMessage.h"
#include "modulation/ModStripState.h"
#include "presets/PresetBrowser.h"
#include "ui/framework/layouts/BoxLayouts.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/modulation/ModSysUix.h"
#include "ui/pages/TheUixBase.h"
#include "ui/widgets/StripWidget.h"

namespace vexa::test
{
namespace
{
// Initialised at namespace scope, so the call is made once for this file rather than once per
// test.
const bool atoms_at_start = make_window_manager_atoms();

class PresetFileActionsTest : public PageTest
{
protected:
    // The base SetUp must run first because TheUixBase is built over the editor it creates; user
    // is the folder under which every save_preset writes.
    void SetUp() override
    {
        PageTest::SetUp();
        uix = std::make_unique<TheUixBase> (editor.get());
        user = get_user_presets_dir();
    }
    // Clears the static chooser hook first so a lambda capturing a finished test's locals is not
    // kept, destroys uix before the base teardown removes the editor it was built on, and deletes
    // the user preset folder so no preset reaches the next test.
    void TearDown() override
    {
        TheUixBase::run_file_chooser = nullptr;
        uix.reset();
        user.deleteRecursively();
        PageTest::TearDown();
    }

    // Writes the current sound as the file and lets the browser list every user preset.
    juce::File save_preset (const juce::String& relative)
    {
        const auto file = user.getChildFile (relative);
        // Creates any sub-folders named in a relative path such as "BASS/X.ombrex" before saving
        // into them.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (model().state->save_to_file (file, false));
        return file;
    }
    void refresh_browser()
    {
        // Dropping the cached list before apply_filters lets get_result include files saved since
        // the browser last filled it.
        model().preset_browser->all_presets.reset();
        model().preset_browser->apply_filters();
    }
    // Name and extension only, e.g. "B.ombrex", so the cases compare without the folder part.
    juce::String current_file() { return juce::File (model().state->get_patch_filename()).getFileName(); }

    std::unique_ptr<TheUixBase> uix;
    juce::File user;
};
}

// Saves A, B and C into the user folder and X outside it; from each start the step must land on
// the neighbour, wrapping from C forward to A and from A back to C.
TEST_F (PresetFileActionsTest, PreviousAndNextStepThroughTheBrowserListAndWrapAround)
{
    for (auto* name : { "A.ombrex", "B.ombrex", "C.ombrex" })
        save_preset (name);
    // Under the product folder but not the user preset folder, so the browser leaves it out and
    // the size check below expects 3.
    const auto outside = get_user_product_dir().getChildFile ("elsewhere/X.ombrex");
    outside.getParentDirectory().createDirectory();
    ASSERT_TRUE (model().state->save_to_file (outside, false));
    refresh_browser();
    ASSERT_EQ (model().preset_browser->get_result().size(), 3);

    // current null means start from the outside file; next chooses load_next_preset over
    // load_previous_preset.
    struct Case { const char* current; bool next; const char* expected; };
    const Case cases[] = {
        { "A.ombrex", true, "B.ombrex" },
        { "C.ombrex", true, "A.ombrex" },
        { "A.ombrex", false, "C.ombrex" },
        { "B.ombrex", false, "A.ombrex" },
        // A sound outside the list starts at either end.
        { nullptr, true, "A.ombrex" },
        { nullptr, false, "C.ombrex" },
    };
    for (auto& c : cases)
    {
        // Loads the starting file first so each step begins from a known place in the list.
        uix->load_preset_file (c.current != nullptr ? user.getChildFile (c.current).getFullPathName() : outside.getFullPathName(), {});
        if (c.next)
            uix->load_next_preset();
        else
            uix->load_previous_preset();
        EXPECT_EQ (current_file(), c.expected) << (c.current != nullptr ? c.current : "outside") << (c.next ? " next" : " previous");
        // The patch name is the file name up to its first dot, e.g. "B.ombrex" gives "B".
        EXPECT_EQ (model().state->get_patch_name(), juce::String (c.expected).upToFirstOccurrenceOf (".", false, false));
    }

    // An empty list loads nothing.
    model().preset_browser->set_search_text ("NO SUCH NAME");
    // set_search_text filters at once, so no rescan is needed before checking for an empty result.
    ASSERT_EQ (model().preset_browser->get_result().size(), 0);
    const auto before = current_file();
    uix->load_next_preset();
    uix->load_previous_preset();
    EXPECT_EQ (current_file(), before);
}

// Keeps KEEP loaded, then tries a nonexistent absolute path and a bare relative name; each must
// return false, put an error naming the path in the user message and the log, and keep the loaded
// file and patch name.
TEST_F (PresetFileActionsTest, AFailedLoadReportsTheFileAndLeavesTheSound)
{
    const auto file = save_preset ("KEEP.ombrex");
    uix->load_preset_file (file.getFullPathName(), {});
    juce::StringArray shown;
    Receiver listener;
    // Collects only error messages; listener lives on the stack, so its connection is unlinked at
    // the end of the test.
    processor->get_user_message()->_on_message.add_connection (&listener, [&] (UserMessage::Msg m) { if (m.is_error) shown.add (m.text); });

    for (auto path : { user.getChildFile ("MISSING.ombrex").getFullPathName(), juce::String ("relative.ombrex") })
    {
        EXPECT_FALSE (uix->load_preset_file (path, {}));
        EXPECT_TRUE (shown.contains ("Can't load file " + path)) << path;
        EXPECT_TRUE (log_texts (processor->get_instance_id()).joinIntoString ("\n").contains ("ERROR - Can't load file " + path));
        EXPECT_EQ (current_file(), "KEEP.ombrex");
        EXPECT_EQ (model().state->get_patch_name(), "KEEP");
    }
    listener.unlink_all();
}

// The chooser is answered three ways: cancelled with an empty File, a .bak copy of a real preset,
// and a real preset; only the last changes the loaded file.
TEST_F (PresetFileActionsTest, TheLoadChooserOffersPresetsAndLoadsOnlyAPresetExtension)
{
    const auto good = save_preset ("GOOD.ombrex");
    const auto backup = user.getChildFile ("OLD.ombrex.bak");
    good.copyFileTo (backup);
    uix->load_preset_file (save_preset ("FIRST.ombrex").getFullPathName(), {});

    juce::File answer;
    juce::StringArray asked;
    // Records every argument so each case can check the title, start folder, pattern and open mode
    // in one string.
    TheUixBase::run_file_chooser = [&] (const juce::String& title, const juce::File& start, const juce::String& patterns, bool save)
    {
        asked = { title, start.getFullPathName(), patterns, save ? "save" : "open" };
        return answer;
    };

    struct Case { juce::File chosen; const char* loaded; };
    // A default juce::File loads nothing; the backup holds valid preset content but lacks the
    // .ombrex extension, so it loads nothing either.
    const Case cases[] = { { juce::File(), "FIRST.ombrex" }, { backup, "FIRST.ombrex" }, { good, "GOOD.ombrex" } };
    for (auto& c : cases)
    {
        answer = c.chosen;
        uix->show_load_preset_chooser ({});
        EXPECT_EQ (asked.joinIntoString ("|"), "Load Preset|" + user.getFullPathName() + "|*.ombrex|open");
        EXPECT_EQ (current_file(), c.loaded) << c.chosen.getFileName();
    }
}

// Exports twice with the patch named WIDE into save_folder; the chooser accepts each suggestion
// unchanged, so the second suggestion must avoid the file the first export wrote.
TEST_F (PresetFileActionsTest, ExportSuggestsAFreeNameWritesTheFileAndStartsTheNextChooserThere)
{
    const auto folder = get_user_product_dir().getChildFile ("exports");
    folder.createDirectory();
    model().save_folder.set (folder);
    model().state->set_patch_name ("WIDE", false);

    juce::StringArray suggestions, titles;
    TheUixBase::run_file_chooser = [&] (const juce::String& title, const juce::File& suggested, const juce::String& patterns, bool save)
    {
        EXPECT_TRUE (save);
        EXPECT_EQ (patterns, "*.ombrex");
        titles.add (title);
        suggestions.add (suggested.getFileName());
        // Returning the suggestion unchanged makes export write exactly that file.
        return suggested;
    };
    uix->export_preset();
    uix->export_preset();
    EXPECT_EQ (titles.joinIntoString ("|"), "Save Patch WIDE|Save Patch WIDE");
    // JUCE numbers a taken name without a blank before the bracket.
    EXPECT_EQ (suggestions.joinIntoString ("|"), "WIDE.ombrex|WIDE(2).ombrex");
    EXPECT_TRUE (folder.getChildFile ("WIDE(2).ombrex").existsAsFile());
    EXPECT_TRUE (log_texts (processor->get_instance_id())
                     .contains ("Current state has been exported as file '" + folder.getChildFile ("WIDE.ombrex").getFullPathName() + "'"));

    // Exporting into another folder makes it the start of the next chooser.
    const auto other = get_user_product_dir().getChildFile ("other");
    other.createDirectory();
    // This chooser ignores the suggestion and picks a file in another folder.
    TheUixBase::run_file_chooser = [&] (const juce::String&, const juce::File&, const juce::String&, bool) { return other.getChildFile ("X.ombrex"); };
    uix->export_preset();
    EXPECT_EQ (model().save_folder.value, other);
}

// Adds a CFO and an ADSR source, saves them, and checks the selected source after a reload, first
// with no source pages and then once ModSysUix has made them.
TEST_F (PresetFileActionsTest, ALoadKeepsTheShownModulationSourceWhenTheNewSoundHasIt)
{
    auto& strip = *model().mod_strip_state;
    const auto first = get_object_id (strip.add_mod_src ("CFO"));
    strip.add_mod_src ("ADSR");
    // An empty id would make the later contains and equality checks meaningless.
    ASSERT_TRUE (first.isNotEmpty());
    const auto file = save_preset ("MODS.ombrex");
    auto* tabs = widget<TabbedLayout> ("mod_tab");
    ASSERT_NE (tabs, nullptr);

    // Without a page for it the selection follows the model, which selects the last source it adds.
    strip._selected_mod_src_uuid->set (first);
    uix->load_preset_file (file.getFullPathName(), {});
    EXPECT_NE (strip._selected_mod_src_uuid->value, first);

    // The strip controller gives every source its page once it can make the sources' items.
    editor->kit.add ("mod_strip", new StripWidget (editor.get(), 7, {}), true);
    ModSysUix pages (editor.get(), &model());
    // An empty vertical layout is enough for a source's tab page to exist.
    pages.parts.make_item = [] (PluginUi* e, const juce::ValueTree&) { return std::make_unique<V_Layout> (e, LayoutGeometry {}); };
    pages.init_respond_to_pluginstate();
    // This load, after init_respond_to_pluginstate, creates the tabs; the selection is then set
    // and checked on a second load.
    uix->load_preset_file (file.getFullPathName(), {});
    ASSERT_TRUE (tabs->get_tab_names().contains (first));
    strip._selected_mod_src_uuid->set (first);
    uix->load_preset_file (file.getFullPathName(), {});
    EXPECT_EQ (strip._selected_mod_src_uuid->value, first);
}
}
