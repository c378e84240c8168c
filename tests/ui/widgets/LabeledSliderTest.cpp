/*
 * Tests LabeledSlider, a slider with a text label built from layout script lines. Style keys
 * choose and configure a look, label keys share the height between slider and label, and selection
 * and greying pick the label colour. sync_to binds a PluginParam whose names feed the label and
 * tooltip. The fixture builds a UiKit under a block named blk through LayoutReader, logging into a
 * fresh InstanceLog, and resets editor globals around each test. TearDown frees the kit before the
 * log whose owner the reader was given.
 */
#include "ui/widgets/LabeledSlider.h"

#include "core/InstanceLog.h"
#include "core/ReleasePool.h"
#include "params/PluginParam.h"
#include "processor/TestProcessor.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/UiKit.h"
#include "ui/widgets/styles/SliderStyles.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
class LabeledSliderTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        reset_editor_globals();
        instance_log = std::make_unique<InstanceLog>();
    }
    void TearDown() override
    {
        kit.reset();
        instance_log.reset();
        reset_editor_globals();
        UserFoldersTest::TearDown();
    }

    // Builds the script's lines below a block "blk" and returns the named slider.
    LabeledSlider* build (const juce::String& lines, const juce::String& id)
    {
        // The script is prefixed with a block line named blk so that the indented lines land under
        // the block the kit was given.
        LayoutReader reader (nullptr, instance_log->owner, "NL=blk\n" + lines);
        kit = std::make_unique<UiKit> ("blk");
        kit->add ("blk", &block, false);
        reader.add (*kit);
        // Gives nullptr when the id is unknown or names something other than a LabeledSlider.
        return dynamic_cast<LabeledSlider*> (kit->get (id));
    }

    juce::String log() const { return instance_log->texts().joinIntoString ("\n"); }

    std::unique_ptr<InstanceLog> instance_log;
    TestWidget block;
    std::unique_ptr<UiKit> kit;
};
}

TEST_F (LabeledSliderTest, StyleKeysCountOnlyAfterTheStyleAndAReplacedLookLeavesNoKeysBehind)
{
    // Slider a sets the dial style before its keys, b names dial_frac before the style, and c
    // spells the style with a capital letter.
    auto* s = build ("    Slider=a style=\"dial\" thick_back=0.3 dial_frac=0.5\n"
                     "    Slider=b dial_frac=0.5 style=\"dial\"\n"
                     "    NonSelectableSlider=c style=\"Dial\"\n",
                     "a");
    ASSERT_NE (s, nullptr);
    auto* dial = dynamic_cast<DialSliderStyle*> (s->slider->style.get());
    ASSERT_NE (dial, nullptr);
    EXPECT_FLOAT_EQ (dial->thick_back, 0.3f);
    EXPECT_FLOAT_EQ (dial->dial_frac, 0.5f);
    // The dial_frac given before the style is expected to be logged as invalid.
    EXPECT_TRUE (log().contains ("invalid parameter: 'dial_frac'"));

    // The same key keeps the look with its settings.
    s->set_string_param ("style", "dial");
    s->on_params_applied();
    // Setting the same style key keeps the very same look object.
    EXPECT_EQ (s->slider->style.get(), dial);

    // Another look drops the old look's keys before the old look is freed.
    s->set_string_param ("style", "bar");
    s->on_params_applied();
    EXPECT_EQ (s->slider->style->get_key(), "bar");
    // The bar look must not inherit the dial's keys.
    EXPECT_FALSE (s->has_float_param ("thick_back"));
    EXPECT_FALSE (s->has_float_param ("dial_frac"));
    s->set_string_param ("style", "elegant_dial");
    s->on_params_applied();
    // Each look brings its own keys; elegant_dial adds knob_alpha.
    EXPECT_TRUE (s->has_float_param ("knob_alpha"));

    // A wrong key leaves no look: the slider shows red.
    auto* c = dynamic_cast<LabeledSlider*> (kit->get ("c"));
    ASSERT_NE (c, nullptr);
    // An unknown style key, here differing only in case, leaves no look.
    EXPECT_EQ (c->slider->style, nullptr);
    c->setBounds (0, 0, 40, 40);
    // The pixel at (20, 5) of the 40-pixel square must be opaque red.
    EXPECT_EQ (argb_at (render (*c), 20, 5), 0xFFFF0000u);
}

TEST_F (LabeledSliderTest, TheLabelTakesItsShareOfTheHeightUnlessHidden)
{
    struct Case { const char* keys; int slider_h, label_h; bool label_visible; };
    // In a 100-pixel-high slider the label takes 30 pixels by default, or label_h of the height.
    // hide_label hides it at 1, where the slider takes all 100 pixels, while 0.99 still shows it.
    const Case cases[] = {
        { "", 70, 30, true },
        { "label_h=0.5", 50, 50, true },
        { "hide_label=1", 100, 0, false },
        { "hide_label=0.99", 70, 30, true },
    };
    for (const auto& c : cases)
    {
        auto* s = build (juce::String ("    Slider=s style=\"bar\" ") + c.keys + "\n", "s");
        ASSERT_NE (s, nullptr) << c.keys;
        s->setBounds (0, 0, 100, 100);
        EXPECT_EQ (s->slider->getHeight(), c.slider_h) << c.keys;
        EXPECT_EQ (s->label->isVisible(), c.label_visible) << c.keys;
        if (c.label_visible)
        {
            EXPECT_EQ (s->label->getHeight(), c.label_h) << c.keys;
        }
    }
}

TEST_F (LabeledSliderTest, ANameFollowsTheKnobsWidthAndIsNeverCut)
{
    // Tall knobs would give their names a font wider than the knob: the names of equal knobs keep
    // one size (a fifth of the width), a name too long even for that shrinks to fit, and a knob
    // with room keeps the size its label height asks for (0.3 x 100 x 0.75).
    struct Case { int w, h; const char* name; float font_h; };   // 0: shrunk to fit the width
    const Case cases[] = {
        { 80, 250, "RESO", 16.0f },
        { 80, 250, "CUTOFF", 16.0f },
        { 40, 250, "RESONANCE", 0.0f },
        { 300, 100, "CUTOFF", 22.5f },
    };
    for (const auto& c : cases)
    {
        // Every case uses label_h 0.3 and text_h 0.75, so 80 / 5 = 16 for the 80-wide knobs, and
        // the 40-wide knob must stay under 8.
        auto* s = build (juce::String ("    Slider=s style=\"dial\" label_h=0.3 text_h=0.75 name=\"") + c.name + "\"\n", "s");
        ASSERT_NE (s, nullptr) << c.name;
        s->setBounds (0, 0, c.w, c.h);
        const float used = s->label->font_height();
        if (c.font_h > 0.0f)
            EXPECT_NEAR (used, c.font_h, 0.01f) << c.w << " " << c.name;
        else
            EXPECT_LT (used, 0.2f * (float) c.w) << c.name;
        // Whatever font height is used, the name must fit within the label's width.
        EXPECT_LE (juce::Font (s->label->font).withHeight (used).getStringWidthFloat (c.name), (float) s->label->getWidth()) << c.name;
    }
    // A plain label keeps its height and may wrap or shorten.
    TextLabel plain (nullptr, "CUTOFF");
    plain.text_h = 0.75f;
    plain.setBounds (0, 0, 60, 60);
    // A plain TextLabel keeps text_h of its height: 0.75 × 60 = 45.
    EXPECT_FLOAT_EQ (plain.font_height(), 45.0f);
}

TEST_F (LabeledSliderTest, SelectionRecolorsTheLabelUnlessGreyedOutOrIgnored)
{
    struct Case { bool selected, greyed, ignore; const char* colour; };
    // Selection picks the selected text colour, greying out overrides selection, and ignore_sel
    // overrides both.
    const Case cases[] = {
        { true, false, false, "slider_selected_text" },
        { false, false, false, "slider_normal_text" },
        { true, true, false, "slider_normal_text" },
        { true, false, true, "bar_slider_val" },
        { false, false, true, "bar_slider_val" },
    };
    for (const auto& c : cases)
    {
        LabeledSlider s (nullptr, true);
        s.set_greyed_out (c.greyed);
        s.ignore_sel = c.ignore ? 1.0f : 0.0f;
        s.on_selection_changed (c.selected);
        EXPECT_EQ (s.slider->selected, c.selected);
        EXPECT_EQ (s.label->text_clr.name, c.colour) << c.selected << c.greyed << c.ignore;
        // Resizing must not reset the colour chosen by the selection.
        s.setBounds (0, 0, 50, 60);
        EXPECT_EQ (s.label->text_clr.name, c.colour) << "after a resize " << c.selected << c.greyed << c.ignore;
    }
}

TEST_F (LabeledSliderTest, BindingShowsTheShortNameAndTheDescription)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    OneHostParameter host { ParamDecl ("lsl_cut", "Cut", "Cutoff").with_description ("Where the filter starts") };
    OneHostParameter other_host { ParamDecl ("lsl_res", "Res", "Resonance") };
    // The label is expected to show the declaration's short name and the tooltip its description.
    auto param = std::make_shared<PluginParam> (*host.parameter, -1, 24);
    auto other = std::make_shared<PluginParam> (*other_host.parameter, -1, 24);

    LabeledSlider s (nullptr, false);
    s.sync_to (param, nullptr);
    EXPECT_EQ (s.param, param);
    EXPECT_EQ (s.slider->param, param);
    EXPECT_EQ (s.bound_id, "lsl_cut");
    EXPECT_EQ (s.label->text, "Cut");
    EXPECT_EQ (s.get_tooltip(), "Where the filter starts");

    auto* syncer = s.slider->syncer.get();
    // Binding the same parameter again keeps the existing syncer object.
    s.sync_to (param, nullptr);
    EXPECT_EQ (s.slider->syncer.get(), syncer) << "binding the same parameter again changes nothing";
    // Binding another parameter replaces the label text and the slider's parameter.
    s.sync_to (other, nullptr);
    EXPECT_EQ (s.label->text, "Res");
    EXPECT_EQ (s.slider->param, other);
}

// The editor finds a parameter's widget through its kit: the labeled slider bound to it.
TEST_F (LabeledSliderTest, TheKitFindsTheSliderBoundToAParameter)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    OneHostParameter cut_host { ParamDecl ("lsl_cut", "Cut", "Cutoff") };
    OneHostParameter res_host { ParamDecl ("lsl_res", "Res", "Resonance") };
    OneHostParameter free_host { ParamDecl ("lsl_free", "Free", "Unbound") };
    auto cut = std::make_shared<PluginParam> (*cut_host.parameter, -1, 24);
    auto res = std::make_shared<PluginParam> (*res_host.parameter, -1, 24);
    auto unbound = std::make_shared<PluginParam> (*free_host.parameter, -1, 24);

    // Two sliders in a row under the block, each bound below to its own parameter.
    ASSERT_NE (build ("    HL=row\n        Slider=a\n        Slider=b\n", "a"), nullptr);
    auto* a = dynamic_cast<LabeledSlider*> (kit->get ("a"));
    auto* b = dynamic_cast<LabeledSlider*> (kit->get ("b"));
    ASSERT_NE (b, nullptr);
    a->sync_to (cut, nullptr);
    b->sync_to (res, nullptr);

    EXPECT_EQ (kit->find_slider_for (cut), a);
    EXPECT_EQ (kit->find_slider_for (res), b);
    // A parameter bound to no slider and a null parameter both find nothing.
    EXPECT_EQ (kit->find_slider_for (unbound), nullptr);
    EXPECT_EQ (kit->find_slider_for (nullptr), nullptr);
    // The sliders hold the parameters, which refer to the hosts of this test: they go first.
    kit.reset();
}

// The labeled looks as the editor shows them, for a person to judge.
TEST_F (LabeledSliderTest, Screenshot)
{
    // One slider of each labeled look, elegant_dial, bar and tuning, each with a name.
    auto* s = build ("    HL=row\n"
                     "        Slider=k style=\"elegant_dial\" knob_size=0.67 knob_alpha=0.8 thick=0.12 grab_size=0.2 name=\"CUTOFF\"\n"
                     "        Slider=b style=\"bar\" hide_label=0 label_h=0.3 bar_margin_w=0.05 bar_margin_h=0.2 name=\"AMOUNT\"\n"
                     "        Slider=t style=\"tuning\" name=\"OCT\"\n",
                     "k");
    ASSERT_NE (s, nullptr);
    block.setBounds (0, 0, 360, 120);
    // The block is laid out first, then the row is given the block's whole area.
    block.resized();
    if (auto* row = dynamic_cast<juce::Component*> (kit->get ("row")))
        row->setBounds (block.getLocalBounds());
    if (auto* bar = dynamic_cast<LabeledSlider*> (kit->get ("b")))
        bar->slider->setValue (bar->slider->proportionOfLengthToValue (0.6), juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, block.getWidth(), block.getHeight(), true);
    juce::Graphics g (image);
    // A dark background sits under the widgets so their colours can be judged.
    g.fillAll (juce::Colour (0xff1f1f1fu));
    block.paintEntireComponent (g, true);
    save_screenshot (image, "labeled_sliders");
    // Nothing is asserted; the saved image is for a person to check.
    SUCCEED();
}
}
