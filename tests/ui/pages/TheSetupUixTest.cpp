/*
 * Tests the setup page's controller. Its value menus write the chosen entry into the setup model
 * and relabel the matching widget, and the CPU label takes a colour from the mode. Expression
 * source names are shortened, and the setup menu saves, loads and marks unsaved edits. Each test
 * starts from an empty user setups folder, so no saved setup or most recent file leaks between
 * tests. Any value change rewrites "MOST RECENT.synsetup" as a serialised value tree, and only a
 * real save clears the asterisk after the name.
 */
#include "ui/pages/PageTestKit.h"
#include "ui/MenuTestKit.h"

#include "core/Paths.h"
#include "core/TheSetup.h"
#include "core/UserMessage.h"
#include "modulation/ModSrcMidi.h"
#include "ui/framework/layouts/TabbedLayout.h"
#include "ui/pages/TheSetupUix.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
// Runs make_window_manager_atoms once during static initialisation, before any test; the bool only
// exists to force that call.
const bool atoms_at_start = make_window_manager_atoms();

class TheSetupUixTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Deleting and then recreating leaves the folder present but empty, so saves in the tests
        // have somewhere to go.
        get_user_setups_dir().deleteRecursively();
        get_user_setups_dir().createDirectory();
    }

    // Dereferenced unchecked: the editor must already hold a TheSetupUix.
    TheSetupUix& uix() { return *editor->uixs->get<TheSetupUix>(); }
    TheSetup& setup() { return *model().the_setup; }
    juce::String label (const juce::String& id) { return widget<TextLabel> (id)->text; }
    juce::File most_recent() { return get_user_setups_dir().getChildFile ("MOST RECENT.synsetup"); }
};
}

TEST_F (TheSetupUixTest, ValueMenusOfferTheirTablesAndWriteTheChosenValue)
{
    // One value menu: how to build it, its expected entry count, first and last entries, the entry
    // to pick, the label that shows it, and how to read back the stored value.
    struct Case
    {
        std::function<juce::PopupMenu()> make;
        int count;
        const char* first;
        const char* last;
        const char* pick;
        const char* label_id;
        std::function<double()> stored;
        double expected;
    };
    // Master tune lists one entry per integer, 410 to 469, which gives 60. For the CPU menu the
    // stored value is the entry's index, so "HIGH", third of ECO SMART HIGH ULTRA, stores 2.0.
    const Case cases[] = {
        { [&] { return uix().make_mastertune_menu(); }, 60, "410", "469", "432", "master_pitch", [&] { return setup().master_tune.value; }, 432.0 },
        { [&] { return uix().make_glide_range_menu(); }, 18, "0", "60", "36", "glide_range", [&] { return setup().glide_range.value; }, 36.0 },
        { [&] { return uix().make_pb_range_menu(); }, 17, "0", "48", "12", "pb_range", [&] { return setup().pb_range.value; }, 12.0 },
        { [&] { return uix().make_cpu_menu(); }, 4, "ECO", "ULTRA", "HIGH", "cpu_value", [&] { return setup().cpu_mode.value; }, 2.0 },
    };
    for (auto& c : cases)
    {
        const auto texts = menu_texts (c.make(), "---");
        EXPECT_EQ (texts.size(), c.count) << c.label_id;
        EXPECT_EQ (texts[0], c.first) << c.label_id;
        EXPECT_EQ (texts[texts.size() - 1], c.last) << c.label_id;
        // A fresh menu is built for each choice, as a real popup would be.
        choose (c.make(), c.pick, true);
        EXPECT_EQ (c.stored(), c.expected) << c.label_id;
        // The label shows exactly the chosen entry's text.
        EXPECT_EQ (label (c.label_id), c.pick);
    }
    // Glide range steps by 1 up to 12, then jumps to 18, 24, 36, 48 and 60: 13 plus 5 gives the 18
    // entries counted above.
    EXPECT_EQ (menu_texts (uix().make_glide_range_menu(), "---").joinIntoString (" "), "0 1 2 3 4 5 6 7 8 9 10 11 12 18 24 36 48 60");
    EXPECT_EQ (menu_texts (uix().make_cpu_menu(), "---").joinIntoString (" "), "ECO SMART HIGH ULTRA");
}

TEST_F (TheSetupUixTest, CpuQualityIsShownInItsColourAndAnUnknownModeShowsNothing)
{
    // Modes 0 to 3 each have a named text colour.
    const std::pair<double, const char*> cases[] = { { 0.0, "eco_clr" }, { 1.0, "smart_clr" }, { 2.0, "high_clr" }, { 3.0, "ultra_clr" } };
    for (auto [mode, colour] : cases)
    {
        setup().setup->set_value ("CpuMode", mode);
        EXPECT_EQ (widget<TextLabel> ("cpu_value")->text_clr.name, colour) << mode;
    }
    // A mode outside the table blanks the label instead of keeping the old text.
    setup().setup->set_value ("CpuMode", 7.0);
    EXPECT_EQ (label ("cpu_value"), "");
}

TEST_F (TheSetupUixTest, LabelsShowValuesAsSetElsewhereWithoutNeedlessDecimals)
{
    setup().setup->set_value ("MasterTune", 442.5);
    // The half is kept, but a whole 400.0 drops its ".0".
    EXPECT_EQ (label ("master_pitch"), "442.5");
    setup().setup->set_value ("MasterTune", 400.0);
    EXPECT_EQ (label ("master_pitch"), "400");
}

TEST_F (TheSetupUixTest, ExpressionSourceNamesAreShortened)
{
    // Only known names are shortened. "CC 74 (Brightness)" keeps the space before the bracket,
    // unknown names such as SLIDE pass through, and empty stays empty.
    const std::pair<const char*, const char*> cases[] = {
        { "PRESSURE", "PRESS" }, { "MODWHEEL", "MODW" }, { "VELOCITY", "VELO" },
        { "CC 74 (Brightness)", "CC 74 " }, { "SLIDE", "SLIDE" }, { "", "" },
    };
    for (auto [in, out] : cases)
        EXPECT_EQ (TheSetupUix::abbreviate_source_name (in), out) << in;
}

TEST_F (TheSetupUixTest, ExpressionMenuWritesTheKindAndKeepsTheControllerWhenNoneComes)
{
    // The controller number is set first, so the test can check that choosing a kind without a
    // controller leaves 74 in place.
    setup().setup->set_value ("E2CC", 74);
    auto menu = uix().make_exp_menu (2);
    ASSERT_TRUE (menu_texts (menu, "---").contains ("PRESSURE"));
    choose (menu, "PRESSURE", true);
    EXPECT_EQ (setup().e2_cc.value, 74);
    // The label is the shortened name built from the new mode and the kept controller.
    EXPECT_EQ (label ("exp2_source"), TheSetupUix::abbreviate_source_name (ModSrcMidiBase::get_src_name (setup().e2_mode.value, 74)));
    EXPECT_EQ (label ("exp2_source"), "PRESS");
}

TEST_F (TheSetupUixTest, EveryChangeMarksTheNameAndRewritesTheMostRecentSetupUntilSaved)
{
    most_recent().deleteFile();
    // No setup file of this name exists yet, so the menu offers SAVE; after a save it offers
    // OVERWRITE instead.
    EXPECT_EQ (label ("setup_name"), "DEFAULT");
    EXPECT_EQ (menu_texts (uix().make_setup_menu(), "---")[0], "SAVE");

    // Acts as if the user typed a name: the label shows it upper-cased with an asterisk for
    // unsaved.
    widget<TextLabel> ("setup_name")->on_text_edited.emit ("my rig");
    EXPECT_EQ (label ("setup_name"), "MY RIG*");
    // Any value change rewrites the most recent file at once.
    choose (uix().make_pb_range_menu(), "7", true);
    ASSERT_TRUE (most_recent().existsAsFile());
    {
        juce::MemoryBlock block;
        most_recent().loadFileAsData (block);
        // The file holds a serialised value tree whose PBRange property carries the new value.
        const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
        EXPECT_EQ ((double) tree.getProperty ("PBRange"), 7.0);
    }
    EXPECT_EQ (label ("setup_name"), "MY RIG*") << "rewriting the most recent setup is no save";

    choose (uix().make_setup_menu(), "SAVE", true);
    EXPECT_EQ (label ("setup_name"), "MY RIG");
    // The file takes the name as typed, lower case, while the label shows it upper-cased.
    EXPECT_TRUE (get_user_setups_dir().getChildFile ("my rig.synsetup").existsAsFile());
    EXPECT_EQ (menu_texts (uix().make_setup_menu(), "---")[0], "OVERWRITE");

    // The user block lists the saved setup but never the most recent one.
    const auto texts = menu_texts (uix().make_setup_menu(), "---");
    EXPECT_TRUE (texts.contains ("my rig"));
    EXPECT_FALSE (texts.contains ("MOST RECENT"));
    EXPECT_EQ (texts[texts.size() - 1], "REVEAL SETUP DIR");

    // An edit after saving sets the mark again; loading the saved setup then brings back 7 and
    // clears it.
    choose (uix().make_pb_range_menu(), "3", true);
    EXPECT_EQ (label ("setup_name"), "MY RIG*");
    choose (uix().make_setup_menu(), "my rig", true);
    EXPECT_EQ (setup().pb_range.value, 7.0);
    EXPECT_EQ (label ("setup_name"), "MY RIG");
    EXPECT_EQ (label ("pb_range"), "7");
}

TEST_F (TheSetupUixTest, WithOnlyTheMostRecentSetupTheMenuHoldsSaveAndRevealOnly)
{
    choose (uix().make_pb_range_menu(), "5", true);
    ASSERT_TRUE (most_recent().existsAsFile());
    auto texts = menu_texts (uix().make_setup_menu(), "---");
    // Factory setups may exist on this machine: only the user block is checked.
    texts.removeRange (1, texts.size() - 3);
    EXPECT_EQ (texts.joinIntoString ("|"), "SAVE|---|REVEAL SETUP DIR");
}

TEST_F (TheSetupUixTest, AFailedSaveIsShownToTheUserAndKeepsTheMark)
{
    choose (uix().make_pb_range_menu(), "9", true);
    // A folder where the file should go: nothing can replace it.
    get_user_setups_dir().getChildFile ("DEFAULT.synsetup").createDirectory();
    choose (uix().make_setup_menu(), "SAVE", true);
    // The failure reaches the user through the processor's user message, which names the file.
    auto message = processor->get_user_message();
    ASSERT_NE (message, nullptr);
    EXPECT_TRUE (message->error_text.contains ("DEFAULT.synsetup")) << message->error_text;
    // The asterisk stays because nothing was saved.
    EXPECT_EQ (label ("setup_name"), "DEFAULT*");
}

TEST_F (TheSetupUixTest, SetupPanelScreenshot)
{
    // The editor goes on the desktop so isShowing can be true, and it is taken off at the end.
    editor->addToDesktop (0);
    editor->setVisible (true);
    press ("midi_btn");
    setup().setup->set_value ("CpuMode", 1.0);
    save_screenshot (render (*editor), "setup_page");
    EXPECT_TRUE (widget ("setup_panel")->isShowing());
    editor->removeFromDesktop();
}
}
