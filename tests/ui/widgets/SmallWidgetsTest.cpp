/*
 * Renders small editor widgets to images and checks their pixels and text. It covers the LED
 * lamp's geometry and shading, the help line, which draws only when the SHOW_TOOLTIPS setting
 * allows and follows the tooltip of the hovered widget, and the message line, which colours its
 * text by message kind.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/SmallWidgets.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
bool anything_drawn (const juce::Image& image)
{
    // Scans row by row and stops at the first pixel with any alpha.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

// The most opaque pixel: the core of a glyph.
juce::Colour strongest (const juce::Image& image)
{
    juce::Colour best = juce::Colours::transparentBlack;
    // Replaces best only on a strictly higher alpha, so among equally opaque pixels the first in
    // row order wins.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

struct HelpfulWidget : TestWidget
{
    explicit HelpfulWidget (const juce::String& help) { set_tooltip (help); }
};
}

using SmallWidgetsTest = EditorTest;

TEST_F (SmallWidgetsTest, LedLampSitsInTheCentredSquareInsetByOnePixel)
{
    SimpleLed led (nullptr);
    // 30 x 20 bounds give a centred 20 x 20 square at x 5. Insetting it by one pixel leaves the
    // lamp box at 6, 1, 18 x 18.
    led.setBounds (0, 0, 30, 20);
    // With no 3D shading, the lamp's centre must be exactly the named on colour.
    led.pseudo_3D = 0.0f;
    auto image = render (led);
    save_screenshot (image, "led_flat");
    // Lamp box (6, 1, 18, 18): flat lamp colour inside, the rim on its edge, nothing outside.
    EXPECT_EQ (image.getPixelAt (15, 10).getARGB(), NamedColour ("led_on_clr").get().getARGB());
    EXPECT_TRUE (image.getPixelAt (6, 10).getAlpha() > 0);
    // x 4 and 25 lie outside the lamp box on either side, and the corners are outside too, so all
    // four must be fully transparent.
    for (auto [x, y] : { std::pair { 4, 10 }, std::pair { 25, 10 }, std::pair { 4, 0 }, std::pair { 25, 19 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    led.pseudo_3D = 1.0f;
    image = render (led);
    save_screenshot (image, "led_3d");
    // The gradient darkens toward the bottom right.
    EXPECT_GT (image.getPixelAt (10, 5).getBrightness(), image.getPixelAt (20, 15).getBrightness());
}

TEST_F (SmallWidgetsTest, HelpLineDrawsOnlyWhatTheTooltipSwitchAllows)
{
    // A throwaway properties file lets each case set or remove SHOW_TOOLTIPS without touching real
    // settings.
    auto file = juce::File::createTempFile ("settings");
    juce::PropertiesFile settings (file, juce::PropertiesFile::Options());
    ToolTipWidget help (nullptr, &settings);
    // The timer is stopped, so the text changes only through the test's calls.
    help.stopTimer();
    help.setBounds (0, 0, 200, 20);
    help.setVisible (true);
    struct Case
    {
        const char* show;
        const char* text;
        bool drawn;
    };
    const Case cases[] = {
        { nullptr, "Some help", true },      { "1", "Some help", true },          { "0", "Some help", false },
        { "0", "Show tooltips again", true }, { "0", "", false },                  { "1", "", false },
    };
    for (const auto& c : cases)
    {
        if (c.show == nullptr)
            settings.removeValue ("SHOW_TOOLTIPS");
        else
            settings.setValue ("SHOW_TOOLTIPS", juce::String (c.show) == "1");
        help.set_text (c.text);
        EXPECT_EQ (anything_drawn (render (help)), c.drawn) << c.text << " " << (c.show ? c.show : "missing");
    }
    // Removes the temporary file created for the settings.
    file.deleteFile();
}

TEST_F (SmallWidgetsTest, HelpLineFollowsTheHoveredWidget)
{
    juce::Component window, other_window;
    ToolTipWidget help (nullptr, nullptr);
    help.stopTimer();
    help.is_foreground = [] { return true; };
    HelpfulWidget slider ("Slider help"), knob ("Knob help");
    juce::Component plain;
    // The help line and the hovered widgets share one parent window. elsewhere sits in a different
    // window.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &help, &slider, &knob, &plain })
        window.addAndMakeVisible (c);
    juce::Component elsewhere;
    other_window.addAndMakeVisible (elsewhere);

    // The second argument says a mouse button is held.
    help.update_from (&slider, false);
    EXPECT_EQ (help.getText(), "Slider help");
    // Another window leaves the text; a held button keeps it unless a refresh was asked for.
    help.update_from (&elsewhere, false);
    EXPECT_EQ (help.getText(), "Slider help");
    help.update_from (&knob, true);
    EXPECT_EQ (help.getText(), "Slider help");
    slider.set_tooltip ("Slider dragged");
    help.update_requested = true;
    help.update_from (&knob, true);
    // A requested refresh takes the text of the widget the line was following, slider, rather than
    // knob, which is under the mouse. The request is cleared once used.
    EXPECT_EQ (help.getText(), "Slider dragged");
    EXPECT_FALSE (help.update_requested);
    // Not in front: nothing changes.
    help.is_foreground = [] { return false; };
    help.update_from (&knob, false);
    EXPECT_EQ (help.getText(), "Slider dragged");
    help.is_foreground = [] { return true; };
    help.update_from (&plain, false);
    // A widget without a tooltip clears the text, and so does a null widget.
    EXPECT_EQ (help.getText(), "");
    help.update_from (&knob, false);
    help.update_from (nullptr, false);
    EXPECT_EQ (help.getText(), "");
}

TEST_F (SmallWidgetsTest, MessageLinePaintsErrorsRedAndInfoGreen)
{
    auto message = std::make_shared<UserMessage>();
    UserMessageWidget line (nullptr);
    line.setBounds (0, 0, 200, 20);
    line.setVisible (true);
    line.connect (message);

    message->show_error ("LOAD FAILED");
    EXPECT_EQ (line.getText(), "LOAD FAILED");
    auto image = render (line);
    save_screenshot (image, "user_message_error");
    // The most opaque pixel is a glyph core, so it carries the exact text colour.
    EXPECT_EQ (strongest (image).getARGB(), NamedColour ("dialog_red").get().getARGB());

    message->_on_message.emit (UserMessage::Msg ("SAVED", false));
    EXPECT_EQ (strongest (render (line)).getARGB(), NamedColour ("dialog_green").get().getARGB());

    // An empty message clears the text and keeps the colour name of the last message.
    message->_on_message.emit (UserMessage::Msg ({}, true));
    EXPECT_EQ (line.getText(), "");
    EXPECT_EQ (line.text_clr.name, "dialog_green");
}
}
