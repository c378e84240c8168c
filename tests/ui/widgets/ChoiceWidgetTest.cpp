/*
 * Tests ChoiceWidget against a live processor. The fixture builds a processor, takes its parameter
 * registry and undo manager, and records the name of each new undo transaction through an Owner
 * receiver. param_with_choices binds tests to whichever registered parameter first has the wanted
 * number of choices. Tests drive the widget by setting juce::ModifierKeys::currentModifiers and
 * calling on_click, or by rendering it and probing pixels. TearDown clears the modifiers and any
 * open popup menu before the processor is released, because both are process-wide.
 */
#include "core/VexaUndoManager.h"
#include "engine/Model.h"
#include "params/ParamRegistry.h"
#include "processor/ProcessorTestKit.h"
#include "ui/EditorTestKit.h"
#include "ui/widgets/ChoiceWidget.h"

namespace vexa::test
{
namespace
{
struct Owner : Receiver
{
    ~Owner() override { unlink_all(); }
};

class ChoiceWidgetTest : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        reset_editor_globals();
        processor = make_processor();
        registry = processor->model->param_registry.get();
        undo = processor->undo_manager;
        undo->_on_new_transaction.add_connection (&owner, [this] (juce::String name) { transactions.add (name); });
    }
    void TearDown() override
    {
        // Without this reset, a later test would start with a mouse button still held in the
        // static modifiers.
        juce::ModifierKeys::currentModifiers = {};
        juce::PopupMenu::dismissAllActiveMenus();
        owner.unlink_all();
        processor.reset();
        reset_editor_globals();
        ProcessorTest::TearDown();
    }

    // Returns the first match in the registry's iteration order, or null when no parameter has n
    // choices; callers assert on null.
    std::shared_ptr<PluginParam> param_with_choices (int n) const
    {
        for (auto& [id, param] : *registry->get_params())
            if (param->description.choices.size() == n)
                return param;
        return nullptr;
    }

    Owner owner;
    std::unique_ptr<TheProcessor> processor;
    ParamRegistry* registry = nullptr;
    VexaUndoManager* undo = nullptr;
    juce::StringArray transactions;
};
}

TEST_F (ChoiceWidgetTest, LeftClickStepsAroundInOneTransactionAndRightClickOnlyOpensTheMenu)
{
    auto param = param_with_choices (3);
    ASSERT_NE (param, nullptr);
    ChoiceWidget choice (nullptr);
    choice.setBounds (0, 0, 100, 50);
    choice.sync_to (param, undo);
    int changes = 0;
    choice.changed.add_connection (&owner, [&] { ++changes; });

    // A value of 1.0 on three choices gives index 2, the last. A left click then wraps to 0, with
    // one change and one transaction.
    param->float_value->set_value01 (1.0f);
    ASSERT_EQ (choice.get_choice(), 2);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    choice.on_click();
    EXPECT_EQ (choice.get_choice(), 0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (transactions.size(), 1);

    // A right click opens the menu but changes no value and starts no transaction.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    choice.on_click();
    EXPECT_EQ (choice.get_choice(), 0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (transactions.size(), 1);

    // Unbound: clicks do nothing.
    ChoiceWidget unbound (nullptr);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    unbound.on_click();
    EXPECT_EQ (transactions.size(), 1);
}

TEST_F (ChoiceWidgetTest, DotsSitInCentredCellsBelowTheText)
{
    auto param = param_with_choices (3);
    ASSERT_NE (param, nullptr);
    ChoiceWidget choice (nullptr);
    choice.setBounds (0, 0, 100, 50);
    choice.sync_to (param, undo);
    // A value of 0.5 on three choices gives the middle index, 1.
    param->float_value->set_value01 (0.5f);
    ASSERT_EQ (choice.get_choice(), 1);
    const auto image = render (choice);
    save_screenshot (image, "choice_widget");
    // Cells of 10 px from x 35, y 40; dots of 5 px in their middle.
    EXPECT_EQ (image.getPixelAt (40, 45).getARGB(), NamedColour ("dot_off_clr").get().getARGB());
    EXPECT_EQ (image.getPixelAt (50, 45).getARGB(), NamedColour ("dot_on_clr").get().getARGB());
    EXPECT_EQ (image.getPixelAt (60, 45).getARGB(), NamedColour ("dot_off_clr").get().getARGB());
    // With dots of 5 px centred at 40, 50 and 60, x 34 lies left of the cells, x 36 is in the
    // first cell but off its dot, x 44 lies between dots, and x 66 lies past the last cell.
    for (auto x : { 34, 36, 44, 66 })
        EXPECT_EQ (image.getPixelAt (x, 45).getAlpha(), 0) << x;

    // Unbound: "???" and no dots.
    ChoiceWidget unbound (nullptr);
    unbound.setBounds (0, 0, 100, 50);
    const auto empty = render (unbound);
    bool text = false, dots = false;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            (y < 40 ? text : dots) |= empty.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (text);
    EXPECT_FALSE (dots);
}

TEST_F (ChoiceWidgetTest, SwitchModeShowsOnlyTheWordInTheStateColour)
{
    auto param = param_with_choices (2);
    ASSERT_NE (param, nullptr);
    ChoiceWidget choice (nullptr);
    choice.as_switch = 1.0f;
    choice.set_property ("text_clr", "dialog_red");
    choice.set_property ("text_off_clr", "dialog_green");
    choice.setBounds (0, 0, 100, 50);
    choice.sync_to (param, undo);
    EXPECT_TRUE (choice.in_switch_mode());
    for (bool on : { false, true })
    {
        param->float_value->set_value01 (on ? 1.0f : 0.0f);
        const auto image = render (choice);
        // Keeps the most opaque pixel, which is taken as the colour of the word.
        juce::Colour best = juce::Colours::transparentBlack;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                    best = image.getPixelAt (x, y);
        // Value 1 is on and shows text_clr; value 0 is off and shows text_off_clr.
        EXPECT_EQ (best.getARGB(), NamedColour (on ? "dialog_red" : "dialog_green").get().getARGB());
    }
    // A three-choice parameter keeps its dots.
    choice.sync_to (param_with_choices (3), undo);
    EXPECT_FALSE (choice.in_switch_mode());
}
}
