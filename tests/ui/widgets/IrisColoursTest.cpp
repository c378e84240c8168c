/*
 * Checks how IrisColours turns up to four base colours and a set of control values into display
 * colours. set_base and set_values store the inputs and raise changed when anything differs.
 * recompute then derives the colours that colour(k) returns. The tests cover weights setting
 * alpha, saw and dirt shifting the colour, change tracking, and the gain curve of
 * IrisColourUpdater.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/IrisColours.h"

namespace vexa::test
{
using IrisColoursTest = EditorTest;

TEST_F (IrisColoursTest, NoControlsKeepTheBaseAndWeightSetsAlpha)
{
    IrisColours colours;
    const uint32_t bases[] = { 0xff3366ccu, 0xffcc6633u, 0xff20a040u, 0xff808080u };
    for (int k = 0; k < 4; ++k)
        colours.set_base (k, bases[k]);
    // The values 0, 0.5, 1 and 2 line up with the alphas below: 0.05 × 128 = 6.4 gives 6, 70.4
    // gives 70, 134.4 gives 134, and 262.4 is capped at 255.
    colours.set_values (0, 0, 0, 0, 0, 0, 0, 0.0f, 0.5f, 1.0f, 2.0f, 1.0f);
    colours.recompute();
    EXPECT_FALSE (colours.changed);
    // round ((w + 0.05) x 128), ties to even, at most 255.
    const int alphas[] = { 6, 70, 134, 255 };
    for (int k = 0; k < 4; ++k)
    {
        // Hue and lightness are compared instead of the raw ARGB because only the alpha is
        // expected to differ from the base.
        const juce::Colour in (bases[k]), out (colours.colour (k));
        EXPECT_NEAR (out.getHue(), in.getHue(), 0.01f) << k;
        EXPECT_NEAR (out.getLightness(), in.getLightness(), 0.01f) << k;
        EXPECT_EQ (out.getAlpha(), alphas[k]) << k;
    }
    // Indices outside the four bases give 0.
    EXPECT_EQ (colours.colour (4), 0u);
    EXPECT_EQ (colours.colour (-1), 0u);
}

TEST_F (IrisColoursTest, ControlsPullTowardsTheirColours)
{
    const juce::Colour base (0xff3366ccu);
    struct Case { float saw, sq, dirt; juce::Colour target; float towards; const char* what; };
    const Case cases[] = {
        // dirt mixes 90 % of the way; only the brightness lift may follow.
        { 0, 0, 1, juce::Colour (0xffa6907eu), 0.9f, "dirt" },
        // saw takes 70 % of the way in hue only.
        { 1, 0, 0, juce::Colour (0xffffde00u), 0.7f, "saw" },
    };
    for (const auto& c : cases)
    {
        IrisColours colours;
        colours.set_base (0, base.getARGB());
        // Only saw and dirt vary per case; every other value stays as given.
        colours.set_values (c.saw, 0, c.sq, 0, 0, c.dirt, 0, 1, 0, 0, 0, 1);
        colours.recompute();
        const juce::Colour out (colours.colour (0));
        // The reference is the opaque base moved the case's fraction of the way towards the
        // target.
        const auto mixed = base.withAlpha (1.0f).interpolatedWith (c.target, c.towards);
        EXPECT_NEAR (out.getHue(), mixed.getHue(), 0.01f) << c.what;
        // Saturation follows the mix only for dirt; saw must keep the base saturation.
        if (c.dirt > 0)
            EXPECT_NEAR (out.getSaturation(), mixed.getSaturation(), 0.01f) << c.what;
        else
            EXPECT_NEAR (out.getSaturation(), base.getSaturation(), 0.01f) << c.what;
        // Brightness is only ever raised by the controls.
        EXPECT_GE (out.getBrightness() + 0.005f, c.dirt > 0 ? mixed.getBrightness() : base.getBrightness()) << c.what;
    }
}

TEST_F (IrisColoursTest, UnchangedValuesLeaveNothingToRecompute)
{
    IrisColours colours;
    colours.set_base (0, 0xff102030u);
    colours.set_values (0.1f, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1);
    colours.recompute();
    // Repeating the same values and the same base must not mark a change.
    colours.set_values (0.1f, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1);
    colours.set_base (0, 0xff102030u);
    EXPECT_FALSE (colours.changed);
    colours.set_values (0.1f, 0, 0, 0, 0, 0, 0, 0.6f, 0, 0, 0, 1);
    EXPECT_TRUE (colours.changed);
    colours.recompute();
    // A base beyond the end pads with empty colours.
    colours.set_base (2, 0xff405060u);
    EXPECT_TRUE (colours.changed);
    // Index 1 is the padded entry between the old base and the new one at index 2.
    EXPECT_EQ (colours.base.size(), 3);
}

TEST (IrisColourUpdater, GainFactorTable)
{
    struct Case { float gain01; float factor; };
    // The factor is expected to rise from 0.39 at gain 0 to 1 at 0.47 and to stay at 1 up to gain
    // 1; a null parameter reads as 0.
    for (const auto& c : { Case { 0.0f, 0.39f }, Case { 0.2f, 0.65f }, Case { 0.47f, 1.0f }, Case { 1.0f, 1.0f } })
        EXPECT_NEAR (IrisColourUpdater::gain_factor (c.gain01), c.factor, 1e-5f) << c.gain01;
    EXPECT_EQ (IrisColourUpdater::modulated01 (nullptr), 0.0f);
}
}
