/*
 * Tests the button widgets in three ways: by rendering them to images and probing pixels, by
 * calling their mouse hooks with synthetic events, and by reading their signals, captions and
 * tooltips. The helpers in the anonymous namespace build a white SVG square for the symbol buttons
 * to recolour, make a left-button press at a component's centre, look up named colours and test
 * pixels for any alpha. Signal lambdas are connected through an Owner receiver, which unlinks them
 * before their captured locals are destroyed. The last test feeds a layout script to a
 * LayoutReader and checks the registered factory names and what the built kit holds.
 */
#include "core/InstanceLog.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/TheUi.h"
#include "ui/framework/UiKit.h"
#include "ui/widgets/Buttons.h"

#include "support/TestEnvironment.h"

#include <functional>

namespace vexa::test
{
namespace
{
// Receiver that unlinks all its connections when it is destroyed; tests that reuse one across loop
// iterations also unlink it by hand.
struct Owner : Receiver
{
    ~Owner() override { unlink_all(); }
};

// A 10 x 10 square that is all white, so the pixel at a symbol button's centre shows the state
// colour the button paints over white parts. Each call parses the SVG again, so every button gets
// its own drawable.
std::shared_ptr<juce::Drawable> white_square()
{
    const char* svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ffffff"/></svg>)svg";
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromImageData (svg, strlen (svg)));
}

// The event's position and its mouse-down position are both the centre, with the same time and a
// click count of 1, so it reads as a press with no drag. The event targets c itself.
juce::MouseEvent press_at (juce::Component& c)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> centre ((float) c.getWidth() / 2.0f, (float) c.getHeight() / 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre, now, 1, false);
}

// A press and a release in the middle, through the component's public mouse hooks.
void click (juce::Component& c)
{
    // Calling the hooks directly skips the desktop's mouse dispatch, so the component needs no
    // window or screen.
    c.mouseDown (press_at (c));
    c.mouseUp (press_at (c));
}

// Expectations resolve names through NamedColour, so they follow the colour file rather than fixed
// numbers.
juce::Colour named (const char* name)
{
    return NamedColour (name).get();
}

// Any non-zero alpha counts as drawn, so antialiased edge pixels count too.
bool drawn_at (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() > 0;
}

// Stops at the first drawn pixel; an image with no pixels counts as nothing drawn.
bool nothing_drawn (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (drawn_at (image, x, y))
                return false;
    return true;
}
}

using ButtonsTest = EditorTest;

TEST_F (ButtonsTest, SymbolButtonRecoloursItsWhitePartsPerState)
{
    // The colour file's grey of an off symbol and JUCE's brighter (0.4) of it, truncated.
    EXPECT_EQ (named ("symb_off").getARGB(), 0xff909090u);
    EXPECT_EQ (brighter_of (named ("symb_off")).getARGB(), 0xffafafafu);

    // Each case sets the toggle state, the button state and whether the button is enabled. A
    // pressed button shows the brighter form of the colour it is about to switch to: off and down
    // gives the brighter symb_on, and on and down gives the brighter symb_off.
    struct Case
    {
        bool on;
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour expected;
    };
    const Case cases[] = {
        { false, juce::Button::buttonNormal, true, named ("symb_off") },
        { false, juce::Button::buttonOver, true, brighter_of (named ("symb_off")) },
        { false, juce::Button::buttonDown, true, brighter_of (named ("symb_on")) },
        { true, juce::Button::buttonNormal, true, named ("symb_on") },
        { true, juce::Button::buttonOver, true, brighter_of (named ("symb_on")) },
        { true, juce::Button::buttonDown, true, brighter_of (named ("symb_off")) },
        { false, juce::Button::buttonNormal, false, named ("symb_disabled") },
        { true, juce::Button::buttonNormal, false, named ("symb_disabled") },
    };
    // Numbers the screenshots so that each case keeps its own file.
    int n = 0;
    for (const auto& c : cases)
    {
        SvgActionButton button (nullptr, white_square());
        button.setBounds (0, 0, 40, 40);
        button.setVisible (true);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        // setState is only called on enabled buttons, so the disabled cases render in
        // buttonNormal. Both disabled cases expect symb_disabled, whatever the toggle state.
        if (c.enabled)
            button.setState (c.state);
        const auto image = render (button);
        save_screenshot (image, "svg_action_button_" + juce::String (n++));
        // (20, 20) is the centre of the 40 x 40 button, inside the scaled white square.
        EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), c.expected.getARGB()) << "on " << c.on << " state " << (int) c.state;
    }
}

TEST_F (ButtonsTest, PowerSymbolIsARingAroundADisc)
{
    PowerButton power (nullptr);
    power.setBounds (0, 0, 100, 100);
    power.setVisible (true);
    const auto image = render (power);
    save_screenshot (image, "power_button");
    ASSERT_NE (power.symbol, nullptr);
    // From the centre to the right edge: the disc, the gap, the ring and the outside.
    EXPECT_EQ (image.getPixelAt (50, 50).getARGB(), named ("symb_off").getARGB());
    // Collapses the row into its changes between drawn and not drawn, so the widths do not matter.
    // For example, drawn pixels T T F F F T T F give true, false, true, false.
    juce::Array<bool> runs;
    for (int x = 50; x < 100; ++x)
        if (runs.isEmpty() || runs.getLast() != drawn_at (image, x, 50))
            runs.add (drawn_at (image, x, 50));
    EXPECT_EQ (runs, juce::Array<bool> ({ true, false, true, false }));
}

TEST_F (ButtonsTest, PressSignalsCarryTheStateBeforeAndAfter)
{
    Owner owner;
    struct Case
    {
        bool toggle;
        bool after;
    };
    // A power button toggles, so its state after the click is true; a plain SvgActionButton stays
    // off.
    for (const auto c : { Case { true, true }, Case { false, false } })
    {
        std::unique_ptr<SvgActionButton> button;
        if (c.toggle)
            button = std::make_unique<PowerButton> (nullptr);
        else
            button = std::make_unique<SvgActionButton> (nullptr, white_square());
        button->setBounds (0, 0, 20, 20);
        button->setVisible (true);
        juce::Array<bool> before, after, changes;
        button->on_click.add_connection (&owner, [&] (bool s, const juce::MouseEvent&) { before.add (s); });
        button->after_click.add_connection (&owner, [&] (bool s) { after.add (s); });
        button->on_toggle_state_change.add_connection (&owner, [&] (bool s) { changes.add (s); });
        // Only mouseDown is sent, so both signals must already fire at the press. on_click reports
        // false in both cases, because both buttons start off.
        button->mouseDown (press_at (*button));
        EXPECT_EQ (before, juce::Array<bool> { false });
        EXPECT_EQ (after, juce::Array<bool> { c.after });
        // A power button switches at the press, not at the release.
        EXPECT_EQ (button->getToggleState(), c.after);
        EXPECT_EQ (changes.getLast(), c.after);
        // Drops the lambdas before this iteration's arrays and button are destroyed.
        owner.unlink_all();
    }
}

TEST_F (ButtonsTest, HelpTextFollowsTheOffTooltipAndTheCaption)
{
    SvgActionButton symbol (nullptr, white_square());
    symbol.set_tooltip ("Symbol help");
    EXPECT_EQ (symbol.get_tooltip(), "Symbol help");
    // tooltip_off is shown only while the button is off; switching it on brings back the
    // set_tooltip text.
    symbol.tooltip_off = "Switched off";
    EXPECT_EQ (symbol.get_tooltip(), "Switched off");
    symbol.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (symbol.get_tooltip(), "Symbol help");

    // Without a text property, a TextToggleButton's caption shows its state as OFF or ON, and its
    // tooltip names that state.
    TextToggleButton text (nullptr);
    text.setBounds (0, 0, 60, 20);
    text.setVisible (true);
    EXPECT_EQ (text.getButtonText(), "OFF");
    EXPECT_EQ (text.get_tooltip(), "Button state is set to: OFF");
    click (text);
    EXPECT_TRUE (text.getToggleState());
    EXPECT_EQ (text.getButtonText(), "ON");
    EXPECT_EQ (text.get_tooltip(), "Button state is set to: ON");

    // update_text takes the caption from the text property, and a fixed text replaces ON and OFF
    // while the button is on.
    text.set_property ("text", "SYNC");
    text.update_text();
    EXPECT_EQ (text.getButtonText(), "SYNC");
}

TEST_F (ButtonsTest, StateKeyOnlySwitchesOnAndGroupsActAsRadio)
{
    juce::Component parent;
    TextToggleButton a (nullptr), b (nullptr);
    for (auto* button : { &a, &b })
    {
        parent.addAndMakeVisible (*button);
        // Both buttons share group 3, which makes them a radio pair.
        button->group_id = 3.0f;
        button->setBounds (0, 0, 40, 20);
        button->resized();
    }
    // The state key switches a button on when it reads "on". An "off" on a button that is already
    // off leaves it off.
    b.set_property ("state", "off");
    b.on_params_applied();
    EXPECT_FALSE (b.getToggleState());
    a.set_property ("state", "on");
    a.on_params_applied();
    EXPECT_TRUE (a.getToggleState());

    // Switching b on with a notification turns a off, as in a radio group.
    b.setToggleState (true, juce::sendNotification);
    EXPECT_FALSE (a.getToggleState());
    // Clicking the one that is on leaves it on.
    click (b);
    EXPECT_TRUE (b.getToggleState());
    EXPECT_FALSE (a.getToggleState());
}

TEST_F (ButtonsTest, DrawingsLandWhereTheirGeometrySaysAndDisabledOnesDrawNothing)
{
    struct Probe
    {
        int x, y;
        bool drawn;
    };
    struct Case
    {
        const char* name;
        // Each case builds a fresh button in its configured state, so the disabled render cannot
        // affect the next case.
        std::function<std::unique_ptr<juce::Button>()> make;
        int w, h;
        std::vector<Probe> probes;
        // Of the three cases, only the circle toggle still draws something when disabled.
        bool draws_when_disabled;
    };
    // Burger trace: 30 px bars centred in a 60 px width span x 15 to 44, so x 14 and x 45 are
    // empty. The 6 px bars at y 0, 12 and 24 leave y 9 and 21 in the gaps. Cross trace: the 20 x
    // 20 square centred in 40 x 20 spans x 10 to 29, so x 5 and x 35 fall outside it.
    const std::vector<Case> cases = {
        // Ring of diameter 18 at (1, 1) 1 px thick, dot of 12.6 in its middle, caption from x 22.
        { "circle_toggle",
          []
          {
              auto b = std::make_unique<TextToggleButton> (nullptr);
              b->draw_circle = 1.0f;
              b->setToggleState (true, juce::dontSendNotification);
              return b;
          },
          60, 20,
          { { 10, 10, true }, { 4, 10, true }, { 2, 10, false }, { 1, 10, true }, { 18, 10, true }, { 20, 10, false }, { 21, 10, false } },
          true },
        // A cross in the centred 20 x 20 square, 4 px lines.
        { "remove_button", [] { return std::make_unique<RemoveActionButton> (nullptr); }, 40, 20,
          { { 20, 10, true }, { 18, 10, true }, { 22, 10, true }, { 15, 10, false }, { 25, 10, false }, { 11, 1, true }, { 5, 10, false }, { 35, 10, false } },
          false },
        // Three 30 x 6 bars at 0, 12 and 24.
        { "burger_button", [] { return std::make_unique<BurgerMenuButton> (nullptr); }, 60, 30,
          { { 30, 3, true }, { 30, 9, false }, { 30, 15, true }, { 30, 21, false }, { 30, 27, true }, { 14, 3, false }, { 15, 3, true }, { 44, 3, true }, { 45, 3, false } },
          false },
    };
    // Ring trace: a diameter of 18 from x 1 puts the ring's edges at x 1 and near x 18. A 12.6 px
    // dot centred at 10 spans about 3.7 to 16.3, so x 4 is drawn, x 2 is the gap, and x 20 and 21
    // lie past the ring.
    for (const auto& c : cases)
    {
        auto button = c.make();
        button->setBounds (0, 0, c.w, c.h);
        button->setVisible (true);
        const auto image = render (*button);
        save_screenshot (image, c.name);
        for (const auto& p : c.probes)
            EXPECT_EQ (drawn_at (image, p.x, p.y), p.drawn) << c.name << " at " << p.x << ", " << p.y;
        button->setEnabled (false);
        // Compares "something was drawn" with the case's flag, so both kinds of case are checked
        // by one line.
        EXPECT_EQ (! nothing_drawn (render (*button)), c.draws_when_disabled) << c.name;
    }

    // The circle's caption starts right of the ring's square.
    TextToggleButton circle (nullptr);
    circle.draw_circle = 1.0f;
    circle.setBounds (0, 0, 60, 20);
    const auto image = render (circle);
    bool caption = false;
    // Scans from x 22, where the caption starts, across every row.
    for (int x = 22; x < 60; ++x)
        for (int y = 0; y < 20; ++y)
            caption = caption || drawn_at (image, x, y);
    EXPECT_TRUE (caption);
}

TEST_F (ButtonsTest, UnderlineAndPillShowOnlyWhileOn)
{
    TextToggleButton underlined (nullptr);
    underlined.underline = 1.0f;
    underlined.set_property ("text", "AB");
    underlined.update_text();
    underlined.setBounds (0, 0, 100, 20);
    RoundedTextButton rounded (nullptr);
    rounded.set_property ("text", "AB");
    rounded.update_text();
    rounded.setBounds (0, 0, 100, 20);
    // While off, neither the underline bar nor the pill may reach its probe pixel; while on, both
    // must.
    for (bool on : { false, true })
    {
        underlined.setToggleState (on, juce::dontSendNotification);
        rounded.setToggleState (on, juce::dontSendNotification);
        // The bar fills the bottom 10 % under the centre; the pill fills the corners' inside.
        EXPECT_EQ (drawn_at (render (underlined), 50, 19), on);
        EXPECT_EQ (drawn_at (render (rounded), 12, 10), on);
    }
    save_screenshot (render (rounded), "rounded_button_on");
}

TEST_F (ButtonsTest, ImageButtonWithoutOnImageKeepsTheOffOverlay)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    // A single image, with the opacities for normal, over and down in that order.
    ImageActionButton button (nullptr, image, 0.8f, 0.9f, 1.0f);
    button.set_property ("on_clr", "dialog_red");
    button.set_property ("off_clr", "dialog_green");
    button.setBounds (0, 0, 8, 8);
    button.setToggleState (true, juce::dontSendNotification);
    // With no image for the on state, the overlay stays off_clr even while the button is on.
    button.update_images();
    EXPECT_EQ (button.last_overlay, named ("dialog_green").getARGB());

    // With a separate on image, the on state takes on_clr.
    ImageActionButton two (nullptr, image, image.createCopy(), 0.8f, 0.9f, 1.0f);
    two.set_property ("on_clr", "dialog_red");
    two.setToggleState (true, juce::dontSendNotification);
    two.update_images();
    EXPECT_EQ (two.last_overlay, named ("dialog_red").getARGB());
}

TEST_F (ButtonsTest, FactoryRegistersItsKindsInOrderAndTheScriptBuildsThem)
{
    InstanceLog log;
    // NL=blk opens the block. Each indented line gives a kind, the id the kit stores the widget
    // under, and optional key="value" properties.
    LayoutReader reader (nullptr, log.owner,
                         "NL=blk\n"
                         "    Gear=gear\n"
                         "    Power=power\n"
                         "    TextButton=sync state=\"on\" text=\"SYNC\"\n"
                         "    TextActionBtn=undo text=\"UNDO\"\n"
                         "    Choice=choice\n"
                         "    LED=led\n");
    UiFactory::add_factories (reader, nullptr);
    // The registration order is fixed; the test compares the whole list as one string.
    EXPECT_EQ (reader.factory_names.joinIntoString (","), "Burger,CircleBtn,RectBtn,Power,RoundedBtn,ModStrip,ModSrcValue,RemoveBtn,Freeze,Gear");
    // Every registered factory must make a component; the unique_ptr deletes each one straight
    // away.
    for (auto& make : reader.factories)
        EXPECT_NE (std::unique_ptr<juce::Component> (make()), nullptr);

    UiKit kit ("blk");
    TestWidget block;
    kit.add ("blk", &block, false);
    // Builds the script's widgets into the kit under their ids.
    reader.add (kit);
    auto* gear = dynamic_cast<ImageActionButton*> (kit.get ("gear"));
    ASSERT_NE (gear, nullptr);
    EXPECT_TRUE (gear->image.isValid());
    // The gear receives the same 0.8, 0.9 and 1.0 opacities that the direct construction above
    // passes.
    EXPECT_FLOAT_EQ (gear->opacity_normal, 0.8f);
    EXPECT_FLOAT_EQ (gear->opacity_over, 0.9f);
    EXPECT_FLOAT_EQ (gear->opacity_down, 1.0f);
    EXPECT_NE (dynamic_cast<PowerButton*> (kit.get ("power")), nullptr);
    auto* sync = dynamic_cast<TextToggleButton*> (kit.get ("sync"));
    ASSERT_NE (sync, nullptr);
    EXPECT_TRUE (sync->getToggleState());
    EXPECT_EQ (sync->getButtonText(), "SYNC");
    auto* undo = dynamic_cast<TextActionButton*> (kit.get ("undo"));
    ASSERT_NE (undo, nullptr);
    // resized runs before the caption is read.
    undo->resized();
    EXPECT_EQ (undo->getButtonText(), "UNDO");
    EXPECT_NE (kit.get ("choice"), nullptr);
    EXPECT_NE (kit.get ("led"), nullptr);
}
}
