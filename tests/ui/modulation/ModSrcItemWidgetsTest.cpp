/*
 * Checks the modulation source item widgets. The value bar fills by polarity and repaints only on
 * a new value, and the bevel frame draws where expected. Item labels follow the source type, index
 * and controller settings, and highlight and button visibility follow the selection and the item
 * state. The expression items carry their help texts. FixedSource is a modulation source whose
 * value and polarity the test sets directly. source_node builds the state node an item is made
 * from, and label_text and label_colour read the item's "label" widget.
 */
#include "ids/StateIds.h"
#include "ui/EditorTestKit.h"
#include "ui/modulation/ModSrcItemWidgets.h"
#include "ui/modulation/ModSrcValueWidget.h"
#include "ui/pages/PageTestKit.h"
#include "ui/widgets/TextLabel.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
// A source whose global value and polarity are plain fields, so a test can set them before each
// timer tick.
struct FixedSource : IModSrc
{
    FixedSource() : IModSrc ("fixed", nullptr) {}
    juce::String get_type_name() override { return "FIXED"; }
    float get_global_value() override { return value; }
    bool is_bipolar() override { return bipolar; }
    float value = 0.0f;
    bool bipolar = false;
};

juce::ValueTree source_node (const char* type, int number)
{
    // The node's type names the source kind, and MOD_SRC_INDEX gives its number.
    juce::ValueTree node { juce::Identifier (type) };
    node.setProperty (StateIds::MOD_SRC_INDEX, number, nullptr);
    return node;
}

juce::String label_text (ModSrcWidget& item)
{
    auto* label = dynamic_cast<TextLabel*> (item.kit.get ("label"));
    // A missing label shows up as "<no label>" in the failure output instead of being dereferenced
    // as null.
    return label != nullptr ? label->text : juce::String ("<no label>");
}

juce::String label_colour (UiKit& kit)
{
    auto* label = dynamic_cast<TextLabel*> (kit.get ("label"));
    return label != nullptr ? label->text_clr.name : juce::String ("<no label>");
}
}

using ModSrcValueWidgetTest = EditorTest;

TEST_F (ModSrcValueWidgetTest, FillsFromTheLeftOrFromTheMiddleByTheSourcesPolarity)
{
    struct Case { bool bipolar; float fact, value; juce::Rectangle<int> bar; };
    // Bar width 100. A unipolar bar fills from the left: 0.25 gives 25 px, and 1.3 and -0.2 clamp
    // to 100 and 0. A bipolar bar fills from the middle at 50: -1 gives x 0 width 50, and 0.5
    // gives x 50 width 25. With bipolar_fact 2, 0.25 also gives 25 px, and 0.8 is clamped to the
    // full right half of 50 px.
    const Case cases[] = {
        { false, 1.0f, 0.25f, { 0, 0, 25, 10 } },
        { false, 1.0f, 1.3f, { 0, 0, 100, 10 } },
        { false, 1.0f, -0.2f, { 0, 0, 0, 10 } },
        { true, 1.0f, -1.0f, { 0, 0, 50, 10 } },
        { true, 1.0f, 0.5f, { 50, 0, 25, 10 } },
        { true, 2.0f, 0.25f, { 50, 0, 25, 10 } },
        { true, 2.0f, 0.8f, { 50, 0, 50, 10 } },
    };
    auto source = std::make_shared<FixedSource>();
    ModSrcValueWidget bar (nullptr, source);
    bar.setBounds (0, 0, 100, 10);
    for (const auto& c : cases)
    {
        source->value = c.value;
        source->bipolar = c.bipolar;
        bar.bipolar_fact = c.fact;
        // The timer tick pulls the value and polarity from the source before the bar is measured
        // and drawn.
        bar.timerCallback();
        EXPECT_EQ (bar.bar_bounds (100, 10), c.bar) << c.value << (c.bipolar ? " bipolar" : "");
        const auto image = render (bar);
        if (c.bar.getWidth() > 0)
        {
            // The bar's centre has the mod_src_value colour, and the pixels just past each end
            // stay transparent.
            EXPECT_EQ (argb_at (image, c.bar.getCentreX(), 5), NamedColour ("mod_src_value").get().getARGB()) << c.value;
        }
        if (c.bar.getX() > 0)
        {
            EXPECT_EQ (image.getPixelAt (c.bar.getX() - 1, 5).getAlpha(), 0) << c.value;
        }
        if (c.bar.getRight() < 100)
        {
            EXPECT_EQ (image.getPixelAt (c.bar.getRight(), 5).getAlpha(), 0) << c.value;
        }
    }
}

TEST_F (ModSrcValueWidgetTest, RepaintsOnlyForANewValue)
{
    auto source = std::make_shared<FixedSource>();
    ModSrcValueWidget bar (nullptr, nullptr);
    bar.setBounds (0, 0, 40, 8);
    // A bar with no source still paints on its first tick. After a render, with no source, nothing
    // is marked as changed.
    EXPECT_TRUE (bar.has_unpainted_change()) << "the first tick paints";
    render (bar);
    EXPECT_FALSE (bar.has_unpainted_change()) << "no source keeps the last value";

    bar.source = source;
    source->value = 0.4f;
    bar.timerCallback();
    EXPECT_TRUE (bar.has_unpainted_change());
    render (bar);
    source->bipolar = true;
    bar.timerCallback();
    EXPECT_TRUE (bar.bipolar);
    // A change of polarity alone updates bipolar but does not mark the bar for repainting.
    EXPECT_FALSE (bar.has_unpainted_change()) << "the polarity alone does not repaint";
    source->value = std::numeric_limits<float>::quiet_NaN();
    bar.timerCallback();
    // NaN counts as a new value, since it never compares equal to the last one.
    EXPECT_TRUE (bar.has_unpainted_change());
}

TEST_F (ModSrcValueWidgetTest, BevelFrameLinesLieInsideAndTheOuterLinesBelowAndRight)
{
    juce::Image image (juce::Image::ARGB, 30, 20, true);
    juce::Graphics g (image);
    const juce::Colour outer (0xffff0000), frame (0xff0000ff);
    draw_bevel_frame (g, { 2.0f, 2.0f, 20.0f, 10.0f }, outer, frame);
    // Frame lines 2 px thick centred on y 2, y 11, x 2 and x 21; outer lines 1 px on y 12 and x 22.
    EXPECT_EQ (argb_at (image, 10, 2), frame.getARGB());
    EXPECT_EQ (argb_at (image, 10, 10), frame.getARGB());
    EXPECT_EQ (argb_at (image, 2, 6), frame.getARGB());
    EXPECT_EQ (argb_at (image, 20, 6), frame.getARGB());
    // The 1 px outer lines are only checked for some red, not for an exact colour.
    EXPECT_GT (image.getPixelAt (10, 12).getRed(), 0);
    EXPECT_GT (image.getPixelAt (22, 6).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (10, 6).getAlpha(), 0) << "the inside stays untouched";
    EXPECT_EQ (image.getPixelAt (10, 14).getAlpha(), 0);
}

using ModSrcItemTest = PageTest;

TEST_F (ModSrcItemTest, LabelsNameTheSourceAndFollowItsControllerChoice)
{
    struct Case { const char* type; int number; const char* expected; };
    // Type and index make the label: CFO 3 reads "LFO 3", MAIN_ADSR reads "MAIN ADSR", KEYTRACK
    // shows no number, and STRIKE reads "VELOCITY".
    const Case cases[] = {
        { "MAIN_ADSR", 0, "MAIN ADSR" }, { "CFO", 3, "LFO 3" }, { "ADSR", 1, "ADSR 1" },
        { "KEYTRACK", 1, "KEYTRACK" },   { "STRIKE", 0, "VELOCITY" }, { "MATH", 2, "MATH 2" },
    };
    for (const auto& c : cases)
    {
        ModSrcWidget item (editor.get(), "mod_item", source_node (c.type, c.number));
        EXPECT_EQ (label_text (item), c.expected) << c.type;
    }

    auto cc = source_node ("CC", 1);
    cc.setProperty (StateIds::CC_NUM, 1, nullptr);
    ModSrcWidget cc_item (editor.get(), "mod_item", cc);
    // A CC label follows CC_NUM on the same node without rebuilding the item: 1 reads MODWHEEL, 2
    // reads "CC 2 (BREATH)", and 0 reads "INVALID CC".
    EXPECT_EQ (label_text (cc_item), "MODWHEEL");
    cc.setProperty (StateIds::CC_NUM, 2, nullptr);
    EXPECT_EQ (label_text (cc_item), "CC 2 (BREATH)");
    cc.setProperty (StateIds::CC_NUM, 0, nullptr);
    EXPECT_EQ (label_text (cc_item), "INVALID CC");

    struct MidiCase { int kind, cc; const char* expected; };
    // The MIDI label is the source number followed by a suffix chosen by MIDI_SRC. Kind 6 also
    // uses the CC number (1 reads MODW, 2 reads "CC 2"), and kind -1 leaves the suffix empty.
    const MidiCase midi_cases[] = {
        { 1, 1, "MIDI 2 - VEL" }, { 0, 1, "MIDI 2 - PRESS" }, { 4, 1, "MIDI 2 - PB" }, { 6, 1, "MIDI 2 - MODW" },
        { 6, 2, "MIDI 2 - CC 2" }, { 5, 1, "MIDI 2 - LIFT" }, { -1, 1, "MIDI 2 - " },
    };
    auto midi = source_node ("MIDI", 2);
    ModSrcWidget midi_item (editor.get(), "mod_item", midi);
    for (const auto& c : midi_cases)
    {
        midi.setProperty (StateIds::CC_NUM, c.cc, nullptr);
        midi.setProperty (StateIds::MIDI_SRC, c.kind, nullptr);
        EXPECT_EQ (label_text (midi_item), c.expected) << c.kind << " " << c.cc;
    }
}

TEST_F (ModSrcItemTest, HighlightAndButtonsFollowTheSelectionAndTheItemState)
{
    ModSrcWidget a (editor.get(), "mod_item", source_node ("CFO", 1));
    ModSrcWidget b (editor.get(), "mod_item", source_node ("ADSR", 1));
    for (auto* item : { &a, &b })
    {
        item->setBounds (0, 0, 200, 50);
        EXPECT_FALSE (item->kit.get ("buttons")->isVisible()) << "the buttons column starts hidden";
    }
    auto* exp1 = dynamic_cast<ModSrcExpItemWidget*> (editor->kit.get ("exp1"));
    ASSERT_NE (exp1, nullptr);
    // The strip controller gives the item the state of the main tabs; here the test drives it.
    exp1->set_item_state (0);

    // Each step selects one item, sets a's state, then checks which labels are lit and which
    // button columns show.
    struct Step { ModSrcItemWidgetBase* select; int state_of_a; bool a_lit, a_buttons, b_lit, b_buttons, exp_lit; };
    const Step steps[] = {
        { &a, 0, true, true, false, false, false },
        { &b, 0, false, false, true, true, false },
        { exp1, 0, false, false, false, false, true },
        { &a, 1, false, true, false, false, false },
        { &a, 0, true, true, false, false, false },
    };
    // Selecting a lights it and shows its buttons, and selecting another item clears both. In
    // state 1, a selected a is not lit but still shows its buttons.
    for (const auto& s : steps)
    {
        s.select->get_svl()->select();
        a.set_item_state (s.state_of_a);
        // The step's index in the table, printed with each failure.
        const int step = (int) (&s - steps);
        EXPECT_EQ (label_colour (a.kit), s.a_lit ? "mod_sel" : "mod_normal") << step;
        EXPECT_EQ (a.get_svl()->sel_indicator_clr.name, s.a_lit ? "mod_sel" : "invisible") << step;
        EXPECT_EQ (a.kit.get ("buttons")->isVisible(), s.a_buttons) << step;
        EXPECT_EQ (label_colour (b.kit), s.b_lit ? "mod_sel" : "mod_normal") << step;
        EXPECT_EQ (b.kit.get ("buttons")->isVisible(), s.b_buttons) << step;
        EXPECT_EQ (label_colour (exp1->kit), s.exp_lit ? "mod_sel" : "mod_normal") << step;
    }

    exp1->get_svl()->select();
    exp1->set_item_state (1);
    EXPECT_EQ (label_colour (exp1->kit), "mod_normal") << "an item in state 1 is never lit";

    a.get_svl()->select();
    auto source = std::make_shared<FixedSource>();
    source->value = 0.3f;
    source->bipolar = true;
    // A bipolar value of 0.3 is set on a's value bar so the screenshot shows a filled bar.
    dynamic_cast<ModSrcValueWidget*> (a.kit.get ("value"))->source = source;
    dynamic_cast<ModSrcValueWidget*> (a.kit.get ("value"))->timerCallback();
    a.setBounds (0, 0, 240, 60);
    a.layout_tree();
    save_screenshot (render (a), "mod_src_item_selected");
    // The remove button sits inside the buttons column.
    EXPECT_EQ (a.kit.get ("remove_btn")->getParentComponent(), a.kit.get ("buttons"));
    EXPECT_GT (a.kit.get ("value")->getWidth(), 0);
}

TEST_F (ModSrcItemTest, ExpressionItemsCarryTheirHelpTexts)
{
    struct Case { const char* id; const char* name; const char* tooltip; };
    // Each expression item has a short label, a tooltip, an ATV dial and a value bar.
    const Case cases[] = {
        { "exp1", "E1", "Expression 1 - this is modulation source for NOTE-ONSET - usually set to midi-velocity." },
        { "exp2", "E2", "Expression 2 - this is modulation source for INTENSITY - eg modwheel or MPE-pressure." },
        { "exp3", "E3", "Expression 3 - this is modulation source for TIMBRE - eg CC11 or MPE-slide." },
    };
    for (const auto& c : cases)
    {
        auto* item = dynamic_cast<ModSrcExpItemWidget*> (editor->kit.get (c.id));
        ASSERT_NE (item, nullptr) << c.id;
        auto* label = dynamic_cast<TextLabel*> (item->kit.get ("label"));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->text, c.name);
        EXPECT_EQ (label->get_tooltip(), c.tooltip);
        EXPECT_NE (item->get_atv(), nullptr);
        EXPECT_NE (dynamic_cast<ModSrcValueWidget*> (item->kit.get ("value")), nullptr);
    }
    auto* item = dynamic_cast<ModSrcExpItemWidget*> (editor->kit.get ("exp2"));
    item->setBounds (0, 0, 200, 50);
    item->layout_tree();
    item->get_svl()->select();
    save_screenshot (render (*item), "mod_src_exp_item_selected");
}
}
