/*
 * Tests ATVSlider, a knob drawn as a dot and a ring with a pie whose side follows the sign of its
 * value, all greyed when disabled. A linked knob whose widget cannot be found draws greyed. A
 * double-click resets the value to 0 at once and announces itself. The value change is announced
 * only when the value actually moves.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/ATVSlider.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
struct Owner : Receiver
{
    // Unlinks every connection so no signal reaches a dead lambda.
    ~Owner() override { unlink_all(); }
};
}

using ATVSliderTest = EditorTest;

TEST_F (ATVSliderTest, DrawsDotRingAndAPieOnTheSideOfItsSign)
{
    ATVSlider knob (nullptr);
    knob.size = 0.8f;
    knob.setBounds (0, 0, 100, 50);
    // The drawing area is a centred square of size times the shorter side. Here 0.8 × 50 = 40,
    // placed at x (100 − 40) / 2 = 30 and y (50 − 40) / 2 = 5.
    EXPECT_EQ (knob.get_area(), juce::Rectangle<float> (30.0f, 5.0f, 40.0f, 40.0f));
    const auto zero = NamedColour ("atv_zero_clr").get().getARGB();
    const auto pie = NamedColour ("atv_pie_clr").get().getARGB();
    const auto off = NamedColour ("atv_disabled_clr").get().getARGB();
    struct Case
    {
        float value;
        bool enabled;
        juce::uint32 centre, ring, upper_right, upper_left;
    };
    // Dot of 4 px at (50, 25), ring of 38 px with a 2 px line: its left edge covers x 30 to 32.
    const Case cases[] = {
        { 0.0f, true, zero, zero, 0, 0 },
        { 0.5f, true, zero, zero, pie, 0 },
        { -0.5f, true, zero, zero, 0, pie },
        { 0.5f, false, off, off, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // Enabling goes through _is_enabled, and the component's own enabled state follows it, as
        // checked below.
        knob._is_enabled->set (c.enabled);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = render (knob);
        save_screenshot (image, "atv_slider_" + juce::String (c.value) + (c.enabled ? "" : "_disabled"));
        EXPECT_EQ (image.getPixelAt (50, 25).getARGB(), c.centre) << c.value;
        EXPECT_EQ (image.getPixelAt (31, 25).getARGB(), c.ring) << c.value;
        // Just left of the ring, x 29 lies outside the drawing and stays transparent.
        EXPECT_EQ (image.getPixelAt (29, 25).getAlpha(), 0) << c.value;
        // A positive value puts the pie upper right and a negative one upper left; at 0 there is
        // no pie, and disabled hides it too.
        EXPECT_EQ (image.getPixelAt (60, 15).getARGB(), c.upper_right) << c.value;
        EXPECT_EQ (image.getPixelAt (40, 15).getARGB(), c.upper_left) << c.value;
        EXPECT_EQ (knob.isEnabled(), c.enabled);
    }
}

TEST_F (ATVSliderTest, LinkedKnobWithoutAWidgetGreysEverything)
{
    ATVSlider knob (nullptr);
    knob.setBounds (0, 0, 40, 40);
    knob.linked = true;
    knob.linked_param = "nowhere";
    knob.setValue (0.5, juce::dontSendNotification);
    const auto image = render (knob);
    const auto off = NamedColour ("atv_disabled_clr").get().getARGB();
    // A linked knob whose linked widget is missing draws everything, pie included, in the disabled
    // colour.
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), off);
    EXPECT_EQ (image.getPixelAt (28, 8).getARGB(), off);
}

TEST_F (ATVSliderTest, DoubleClickResetsTheValueAndTheKnobFollowsLater)
{
    Owner owner;
    ATVSlider knob (nullptr);
    int double_clicks = 0, value_changes = 0;
    knob.on_double_click.add_connection (&owner, [&] { ++double_clicks; });
    knob._value._on_change.add_connection (&owner, [&] (float) { ++value_changes; });
    // A synchronous notification counts the change at once.
    knob.setValue (0.7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knob._value->value, 0.7f);
    EXPECT_EQ (value_changes, 1);

    const auto now = juce::Time::getCurrentTime();
    knob.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                             &knob, &knob, now, {}, now, 2, false));
    // The stored value is reset at once, with one double-click signal and one more value change.
    EXPECT_FLOAT_EQ (knob._value->value, 0.0f);
    EXPECT_EQ (double_clicks, 1);
    EXPECT_EQ (value_changes, 2);
    // The knob itself catches up later; pumping brings no further value change.
    pump_message_loop (20);
    EXPECT_EQ (value_changes, 2);
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.0f);
    // At 0 only the double-click is announced.
    knob.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                             &knob, &knob, now, {}, now, 2, false));
    EXPECT_EQ (double_clicks, 2);
    EXPECT_EQ (value_changes, 2);
}
}
