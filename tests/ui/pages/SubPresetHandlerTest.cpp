/*
 * Tests SubPresetHandler on a small ADSR panel without a real editor. Six bound widgets sit in a
 * UiKit, their parameters sit on a ValueTree under the fixture's own undo manager, and two text
 * files in the temporary user folders serve as the factory and user libraries. Each test writes
 * those files, builds menus with make_menu and chooses entries by text, then checks the parameter
 * values, the recorded undo transaction names and what SubPresets reads back. SetUp creates the
 * parameters before the handler, and TearDown takes things down in reverse order.
 */
#include "ui/pages/SubPresetHandler.h"

#include "core/InstanceLog.h"
#include "params/ParamDecl.h"
#include "params/ParamDescription.h"
#include "support/TestEnvironment.h"
#include "ui/EditorTestKit.h"
#include "ui/MenuTestKit.h"
#include "ui/pages/ModalDialogTestKit.h"
#include "ui/widgets/ParamBinding.h"

namespace vexa
{
namespace
{
// When this setup fails, the save-dialog test skips, because its modal alert needs an X server.
const bool atoms_at_start = test::make_window_manager_atoms();

// A control of the panel bound to a parameter, as the sliders are.
struct BoundWidget : test::TestWidget, ParamBinding
{
    explicit BoundWidget (std::shared_ptr<PluginParam> p) : param (std::move (p)) {}
    std::shared_ptr<PluginParam> get_bound_param() const override { return param; }
    std::shared_ptr<PluginParam> param;
};

// The ids this panel's handler works on, in the order saved presets list them.
const juce::StringArray adsr_ids { "slider_A", "slider_D", "slider_S", "slider_R", "slider_ratio_A", "slider_ratio_DR" };

// An ADSR panel: its six controls bound to state-tree parameters under the instance's undo
// manager, with defaults that differ from the values the tests set.
class SubPresetHandlerTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        test::reset_editor_globals();
        log = std::make_unique<test::InstanceLog>();
        undo_holder = std::make_unique<VexaUndoManager> (log->id, 30000, 500);
        editor.setSize (900, 600);
        for (const auto& id : adsr_ids)
        {
            const auto type_id = "subpreset_test_" + id;
            // Range 0 to 10 with a normalised default of 0.5, so every control defaults to 5.0,
            // the value the tests expect after a reset.
            register_description (ParamDecl (type_id, id, "").with_range (0.0f, 10.0f).with_default01 (0.5f));
            auto node = make_dyn_param (type_id);
            state.appendChild (node, nullptr);
            params[id] = std::make_shared<PluginParam> (node, undo_holder.get(), 24);
            widgets.push_back (std::make_unique<BoundWidget> (params[id]));
            kit.add (id, widgets.back().get(), false);
        }
        // A widget with no parameter, used to check that saving and lookups skip it.
        kit.add ("unbound", &unbound, false);
        handler = std::make_unique<SubPresetHandler> (&editor, "ADSR", &kit, adsr_ids, user_file(), factory_file(), undo_holder.get());
        // Records each transaction name, so tests can assert how many undo steps an action opened.
        undo_holder->_on_new_transaction.add_connection (&receiver, [this] (juce::String name) { transactions.add (name); });
    }
    void TearDown() override
    {
        // Unlinked first, so the lambda, which captures this, is never called during teardown.
        receiver.unlink_all();
        handler.reset();
        params.clear();
        undo_holder.reset();
        log.reset();
        UserFoldersTest::TearDown();
    }

    juce::File user_file() const { return folders().root().getChildFile ("user_sub_presets.txt"); }
    juce::File factory_file() const { return folders().root().getChildFile ("factory_sub_presets.txt"); }
    void write (const juce::File& file, const juce::String& text) const { file.replaceWithText (text); }
    float value (const juce::String& id) { return params[id]->get_value(); }


    std::unique_ptr<test::InstanceLog> log;
    std::unique_ptr<VexaUndoManager> undo_holder;
    juce::ValueTree state { "ADSR_TEST" };
    std::map<juce::String, std::shared_ptr<PluginParam>> params;
    std::vector<std::unique_ptr<BoundWidget>> widgets;
    test::TestWidget unbound;
    UiKit kit { "adsr_page" };
    juce::Component editor;
    std::unique_ptr<SubPresetHandler> handler;
    Receiver receiver;
    juce::StringArray transactions;
};
}

TEST_F (SubPresetHandlerTest, MenuListsSaveThenFactoryThenUserPresetsOfTheGroup)
{
    // With no files, the menu holds only the save entry and its separator.
    EXPECT_EQ (test::menu_texts (handler->make_menu (&editor)), juce::StringArray ({ "SAVE SUB-PRESET AS ...", "-" }));

    // Only ADSR rows with a non-empty name are shown. The LFO row, the nameless row and the
    // lower-case "adsr" row are left out, so the group name is matched case-sensitively.
    write (factory_file(), R"([["ADSR", "PLUCK", "slider_A", 0], ["LFO", "ELSEWHERE", "slider_A", 1],
                               ["ADSR", "", "slider_A", 1], ["adsr", "LOWER", "slider_A", 1]])");
    write (user_file(), R"([["ADSR", "SOFT", "slider_A", 0.01], ["ADSR", "PLUCK", "slider_D", 2]])");
    // Factory presets come first, then a separator, then user presets; the same name may appear in
    // both.
    EXPECT_EQ (test::menu_texts (handler->make_menu (&editor)),
               juce::StringArray ({ "SAVE SUB-PRESET AS ...", "-", "PLUCK", "-", "SOFT", "PLUCK" }));

    // Without factory presets the user presets follow the one separator (a menu never shows two in a row).
    factory_file().deleteFile();
    EXPECT_EQ (test::menu_texts (handler->make_menu (&editor)), juce::StringArray ({ "SAVE SUB-PRESET AS ...", "-", "SOFT", "PLUCK" }));
}

TEST_F (SubPresetHandlerTest, ChoosingAPresetSetsItsControlsAndResetsTheOthersInOneUndoStep)
{
    // All six set to 9 and a new transaction opened, so the undo below has a clear state to return
    // to.
    for (const auto& id : adsr_ids)
        params[id]->set_value (9.0f);
    undo_holder->beginNewTransaction();
    // The preset also names an id that is not on this panel, and that id is ignored.
    write (user_file(), R"([["ADSR", "SOFT", "slider_A", 0.01, "not_on_this_panel", 3]])");

    test::choose (handler->make_menu (&editor), "SOFT");

    // One transaction covers setting slider_A and resetting the other five to their default 5.0,
    // so a single undo brings all six back to 9.
    EXPECT_EQ (transactions, juce::StringArray ("Used Subpreset from ADSR::SOFT"));
    EXPECT_NEAR (value ("slider_A"), 0.01f, 1e-6f);
    for (const auto& id : adsr_ids)
        if (id != "slider_A")
        {
            EXPECT_FLOAT_EQ (value (id), 5.0f) << id;
        }

    ASSERT_TRUE (undo_holder->undo());
    for (const auto& id : adsr_ids)
        EXPECT_FLOAT_EQ (value (id), 9.0f) << id;
}

TEST_F (SubPresetHandlerTest, MenuEntriesThatOutliveThePanelDoNothing)
{
    write (user_file(), R"([["ADSR", "SOFT", "slider_A", 0.01]])");
    const auto menu = handler->make_menu (&editor);
    // Destroys the handler while its menu still exists; the menu's items must then do nothing.
    handler.reset();

    test::choose (menu, "SOFT");
    test::choose (menu, "SAVE SUB-PRESET AS ...");
    EXPECT_FLOAT_EQ (value ("slider_A"), 5.0f);
    EXPECT_TRUE (transactions.isEmpty());
}

TEST_F (SubPresetHandlerTest, SaveStoresTheFoundControlsInTheirOwnRange)
{
    params["slider_A"]->set_value (0.25f);
    params["slider_R"]->set_value (7.5f);
    // "unbound" has no parameter and "missing" has no widget, so neither appears in the saved ids.
    handler->param_ids.add ("unbound");
    handler->param_ids.add ("missing");
    handler->save_as (handler->user_lib, "SOFT B");

    const auto saved = SubPresets (user_file()).read ("ADSR");
    ASSERT_EQ (saved.size(), 1);
    EXPECT_EQ (saved[0].name, "SOFT B");
    EXPECT_EQ (saved[0].param_ids, adsr_ids);
    // Values are stored in the parameter's own 0 to 10 range, not normalised; slider_D was never
    // set and keeps its default 5.
    EXPECT_DOUBLE_EQ (saved[0].values[0], 0.25);
    EXPECT_DOUBLE_EQ (saved[0].values[3], 7.5);
    EXPECT_DOUBLE_EQ (saved[0].values[1], 5.0);

    // Nothing is written without a name, nor for a panel whose controls are not found.
    handler->save_as (handler->user_lib, "");
    UiKit empty_kit ("empty");
    // ui_kit is a plain pointer, so the empty kit has to outlive this call.
    handler->ui_kit = &empty_kit;
    handler->save_as (handler->user_lib, "NOTHING FOUND");
    // The file still holds only the first preset.
    EXPECT_EQ (SubPresets (user_file()).read ("ADSR").size(), 1);
}

TEST_F (SubPresetHandlerTest, InstanceTextReplacesTheMarkInIds)
{
    BoundWidget numbered (params["slider_A"]);
    kit.add ("slider_A_2", &numbered, false);
    // find_param replaces the "#" mark with the instance text, so slider_A# looks up the widget
    // slider_A_2.
    handler->instance_text = "_2";
    EXPECT_EQ (handler->find_param ("slider_A#"), params["slider_A"]);
    EXPECT_EQ (handler->find_param ("unbound"), nullptr);
    EXPECT_EQ (handler->find_param ("missing"), nullptr);
}

TEST_F (SubPresetHandlerTest, SaveDialogStoresTheCleanedNameOnlyWhenConfirmed)
{
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";
    // Gives the alert window a default look, which is cleared again at the end.
    juce::LookAndFeel_V4 default_look;
    juce::LookAndFeel::setDefaultLookAndFeel (&default_look);

    struct Case { const char* what; const char* typed; int result; const char* stored; };
    const Case cases[] = {
        { "OK", "soft [b],", 1, "SOFT B" },
        { "Escape", "hard", -1, nullptr },
        { "only removed characters", "[.,]", 1, nullptr },
    };
    for (auto& c : cases)
    {
        // Each case starts without a user file, so the cases that store nothing can check that the
        // file is absent.
        user_file().deleteFile();
        juce::String title, proposed;
        // Answers the modal alert when it appears: it records the title and the proposed name,
        // types the case's text and closes with the case's result.
        test::answer_modal_alert ([&] (juce::AlertWindow& window) {
            title = window.getName();
            auto* editor = window.getTextEditor ("preset_name");
            proposed = editor->getText();
            editor->clear();
            test::type (*editor, c.typed);
            window.exitModalState (c.result);
        });
        handler->show_save_dialog (handler->user_lib, &editor);

        EXPECT_EQ (title, "ADSR") << c.what;
        EXPECT_EQ (proposed, "NEW PRESET") << c.what;
        const auto saved = SubPresets (user_file()).read ("ADSR");
        if (c.stored == nullptr)
        {
            EXPECT_FALSE (user_file().exists()) << c.what;
        }
        else
        {
            ASSERT_EQ (saved.size(), 1) << c.what;
            EXPECT_EQ (saved[0].name, c.stored) << c.what;
        }
    }

    // The host closes the editor, and with it the panel, while the dialog is open.
    user_file().deleteFile();
    test::answer_modal_alert ([&] (juce::AlertWindow& window) {
        // Destroys the handler from inside the modal loop, while the dialog is still open.
        handler.reset();
        window.exitModalState (1);
    });
    // A raw pointer is kept because handler is reset during the call; once the call returns,
    // nothing must have been written.
    auto* closing = handler.get();
    closing->show_save_dialog (closing->user_lib, &editor);
    EXPECT_EQ (handler, nullptr);
    EXPECT_FALSE (user_file().exists());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
}
