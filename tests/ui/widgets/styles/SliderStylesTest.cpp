/*
 * Checks the slider looks built by create_slider_style, drawing each one straight through its
 * draw(g, v, m, widget) rather than through component painting. Geometry is checked by probing
 * single pixels. Each probed pixel is classified by the nearest of the colours the look paints
 * with, so small antialiasing shifts don't matter. Further checks cover the factory keys and
 * clone, disabled colours, each look's own arithmetic (tuning text, pan diameters, pie angles,
 * fast cosine, curve point counts) and the two image resizing helpers. Screenshots and a contact
 * sheet are saved for a person to look at.
 */
#include "ui/widgets/styles/SliderStyles.h"
#include "ui/widgets/styles/ImageLooks.h"
#include "ui/widgets/styles/LinePatternLooks.h"
#include "ui/widgets/styles/SymbolLooks.h"

#include "core/ReleasePool.h"
#include "params/PluginParam.h"
#include "processor/TestProcessor.h"
#include "ui/EditorTestKit.h"

#include <cmath>
#include <functional>

namespace vexa
{
namespace
{
using namespace style_colours;

// What a probed pixel shows, by the nearest of the colours a look paints with.
enum class Paint { none, back, value, grab, black };

// Fixture that builds widgets with a chosen look and shares two host-backed parameters, one
// bipolar and one with a -24 to 24 range.
class SliderStylesTest : public test::EditorTest
{
protected:
    // Returns a slider with a 30 % grab, selected, and bound to the bipolar parameter only when
    // asked; unbound sliders draw as unipolar.
    std::unique_ptr<SliderWidget> make (const juce::String& key, int w, int h, bool bipolar)
    {
        auto s = std::make_unique<SliderWidget> (nullptr, create_slider_style (key));
        s->grab_size = 0.3f;
        s->selected = true;  // the selection colour stands out from back and grab
        if (bipolar)
            s->param = bipolar_param;
        s->setBounds (0, 0, w, h);
        return s;
    }

    // Image sides are at least 1 so a zero-sized widget still yields a valid image; only the look
    // draws, with no parent or component painting.
    static juce::Image draw (SliderWidget& s, float v, float m)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, s.getWidth()), juce::jmax (1, s.getHeight()), true);
        juce::Graphics g (image);
        s.style->draw (g, v, m, s);
        return image;
    }

    // Pixels under half opacity count as none; otherwise the Manhattan RGB distance picks the
    // closest candidate, and the strict < lets an earlier candidate win a tie.
    static Paint classify (const SliderWidget& s, juce::Colour c)
    {
        if (c.getAlpha() < 128)
            return Paint::none;
        const std::pair<Paint, juce::Colour> candidates[] = { { Paint::back, back (s) }, { Paint::value, value (s) },
                                                             { Paint::grab, grab (s, false) }, { Paint::black, juce::Colours::black } };
        Paint best = Paint::none;
        // Larger than any real distance, which is at most 3 × 255 = 765.
        int best_distance = 1 << 30;
        for (const auto& [paint, colour] : candidates)
        {
            const int d = std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                          + std::abs (c.getBlue() - colour.getBlue());
            if (d < best_distance)
                best_distance = d, best = paint;
        }
        return best;
    }

    // The point at an angle (degrees clockwise from 12 o'clock) and a fraction of the radius of a
    // square of side d centred in the slider.
    static juce::Point<int> polar (const SliderWidget& s, float d, float degrees, float radius_fraction)
    {
        // For an 80 × 80 slider, d = 80, 90 degrees and 0.95: r = 38, giving (floor(40 + 38),
        // floor(40 - 0)) = (78, 40), on the right edge of the ring.
        const float a = degrees * juce::MathConstants<float>::pi / 180.0f, r = d * 0.5f * radius_fraction;
        return { (int) std::floor ((float) s.getWidth() * 0.5f + r * std::sin (a)),
                 (int) std::floor ((float) s.getHeight() * 0.5f - r * std::cos (a)) };
    }

    // SharedResourcePointer shares one ReleasePool with every other holder while the fixture
    // lives.
    juce::SharedResourcePointer<ReleasePool> pool;
    test::OneHostParameter bipolar_host { ParamDecl ("sls_bipolar", "", "").as_bipolar() };
    // tuning_param reads this -24 to 24 range, so 7 maps to 31/48 of the normalised range.
    test::OneHostParameter tuning_host { ParamDecl ("sls_tuning", "", "").with_range (-24.0f, 24.0f) };
    std::shared_ptr<PluginParam> bipolar_param = std::make_shared<PluginParam> (*bipolar_host.parameter, -1, 24);
    std::shared_ptr<PluginParam> tuning_param = std::make_shared<PluginParam> (*tuning_host.parameter, -1, 24);
};
}

// Keys are matched exactly, so "Bar" and "" give null; a clone must keep both its key and its
// tuned fields.
TEST_F (SliderStylesTest, TheFactoryMakesEachLookByItsExactKeyAndCloneKeepsItsSettings)
{
    for (auto* key : { "bar", "dial", "elegant_dial", "full_dial", "tuning", "smooth", "moon", "gain", "pan", "spread", "tilt", "irispos", "clr_dot", "rose", "star", "spiral", "moire_lines", "octopus", "pallex" })
    {
        auto look = create_slider_style (key);
        ASSERT_NE (look, nullptr) << key;
        EXPECT_EQ (look->get_key(), key);
    }
    EXPECT_EQ (create_slider_style ("Bar"), nullptr);
    EXPECT_EQ (create_slider_style (""), nullptr);

    DialSliderStyle dial;
    dial.thick_back = 0.25f;
    dial.dial_frac = 0.5f;
    auto copy = dial.clone();
    auto* cloned = dynamic_cast<DialSliderStyle*> (copy.get());
    ASSERT_NE (cloned, nullptr);
    EXPECT_EQ (cloned->get_key(), "dial");
    EXPECT_EQ (cloned->thick_back, 0.25f);
    EXPECT_EQ (cloned->dial_frac, 0.5f);

    // A slider without a look shows that something is wrong.
    SliderWidget bare (nullptr, create_slider_style ("Bar"));
    // Built with a null look, the slider fills its whole area with opaque red, checked at the
    // first and the last pixel.
    bare.setBounds (0, 0, 20, 10);
    const auto image = test::render (bare);
    EXPECT_EQ (test::argb_at (image, 0, 0), 0xFFFF0000u);
    EXPECT_EQ (test::argb_at (image, 19, 9), 0xFFFF0000u);
}

// add_properties exposes the elegant dial's own fields as float params on the widget, and writing
// through the returned pointers changes the look itself.
TEST_F (SliderStylesTest, DialKeysBindIntoTheLayoutAndSetTheLooksFields)
{
    test::TestWidget target;
    ElegantDialStyle look;
    look.add_properties (target);
    for (auto [key, value] : { std::pair { "knob_size", 0.66f }, { "thick", 0.15f }, { "knob_alpha", 0.8f }, { "dial_frac", 0.5f } })
    {
        ASSERT_TRUE (target.has_float_param (key)) << key;
        *target.get_float_param (key) = value;
    }
    EXPECT_FALSE (target.has_float_param ("thick_back")) << "a key of another dial";
    EXPECT_FLOAT_EQ (look.knob_size, 0.66f);
    EXPECT_FLOAT_EQ (look.thick, 0.15f);
    EXPECT_FLOAT_EQ (look.knob_alpha, 0.8f);
    EXPECT_FLOAT_EQ (look.dial_frac, 0.5f);
    // The look is declared after the target, so it is destroyed first; unlinking here drops the
    // target's pointers into it beforehand.
    target.unlink_all();
}

TEST_F (SliderStylesTest, LooksDrawTheirGeometryAtTwoSizes)
{
    // Probes in pixels of the slider; "d" is the dial diameter for the dials.
    using Probe = std::function<juce::Point<int> (const SliderWidget&)>;
    // Fractions of the slider's size, truncated to whole pixels.
    const auto at = [] (float fx, float fy) -> Probe
    { return [=] (const SliderWidget& s) { return juce::Point<int> ((int) (fx * (float) s.getWidth()), (int) (fy * (float) s.getHeight())); }; };
    // The ring is measured on the shorter side: a 160 × 100 slider gets d = 100, scaled down for
    // the elegant dial.
    const auto ring = [] (float degrees, float radius, float diameter_scale = 1.0f) -> Probe
    {
        return [=] (const SliderWidget& s)
        { return polar (s, diameter_scale * (float) juce::jmin (s.getWidth(), s.getHeight()), degrees, radius); };
    };
    struct Case
    {
        const char* what;
        const char* key;
        int w, h;
        bool bipolar;
        float v, m;
        Probe probe;
        Paint expect;
    };
    // Worked numbers: a 200-wide bar with m = 0.25 fills x 0 to 50, so x = 20 is value and x = 80
    // is back. The 288-degree dial runs from -144 to +144, so m = 0.5 ends at 0 and the pointer
    // for v = 0.75 sits at -144 + 0.75 × 288 = 72. A bipolar m = 0.25 fills -72 to 0.
    const Case cases[] = {
        // The bar follows m from the left or the bottom edge; the grab (30 % wide) follows v.
        { "bar h quarter", "bar", 200, 20, false, 0.75f, 0.25f, at (0.1f, 0.5f), Paint::value },
        { "bar h beyond m", "bar", 200, 20, false, 0.75f, 0.25f, at (0.4f, 0.5f), Paint::back },
        { "bar h grab at v", "bar", 200, 20, false, 0.75f, 0.25f, at (0.6f, 0.5f), Paint::grab },
        { "bar v quarter", "bar", 20, 120, false, 0.75f, 0.25f, at (0.5f, 0.9f), Paint::value },
        { "bar v beyond m", "bar", 20, 120, false, 0.75f, 0.25f, at (0.5f, 0.65f), Paint::back },
        { "bar v grab at v", "bar", 20, 120, false, 0.75f, 0.25f, at (0.5f, 0.3f), Paint::grab },
        // Bipolar: from the middle.
        { "bar bipolar 0 left", "bar", 200, 20, true, 1.0f, 0.0f, at (0.25f, 0.5f), Paint::value },
        { "bar bipolar 0 right", "bar", 200, 20, true, 1.0f, 0.0f, at (0.6f, 0.5f), Paint::back },
        { "bar bipolar 1 right", "bar", 200, 20, true, 0.0f, 1.0f, at (0.75f, 0.5f), Paint::value },
        { "bar bipolar 1 left", "bar", 200, 20, true, 0.0f, 1.0f, at (0.4f, 0.5f), Paint::back },
        { "bar bipolar v below middle", "bar", 20, 120, true, 1.0f, 0.25f, at (0.5f, 0.6f), Paint::value },
        { "bar bipolar v past m", "bar", 20, 120, true, 1.0f, 0.25f, at (0.5f, 0.85f), Paint::back },
        { "bar bipolar v above middle", "bar", 20, 120, true, 1.0f, 0.25f, at (0.5f, 0.4f), Paint::back },
        // Dials: 288 degrees from about 7 to 5 o'clock; the ring is the outer tenth of the radius.
        { "dial half 9 o'clock", "dial", 80, 80, false, 0.0f, 0.5f, ring (-90.0f, 0.95f), Paint::value },
        { "dial half 3 o'clock", "dial", 160, 100, false, 0.0f, 0.5f, ring (90.0f, 0.95f), Paint::back },
        { "dial gap at 6 o'clock", "dial", 80, 80, false, 0.0f, 0.5f, ring (180.0f, 0.95f), Paint::none },
        { "dial pointer at v", "dial", 160, 100, false, 0.75f, 0.0f, ring (72.0f, 0.8f), Paint::grab },
        { "dial bipolar anticlockwise", "dial", 80, 80, true, 0.5f, 0.25f, ring (-36.0f, 0.95f), Paint::value },
        { "dial bipolar beyond 72", "dial", 160, 100, true, 0.5f, 0.25f, ring (-100.0f, 0.95f), Paint::back },
        { "dial bipolar clockwise side", "dial", 80, 80, true, 0.5f, 0.25f, ring (36.0f, 0.95f), Paint::back },
        // The elegant dial is smaller by half a grab; its marker is black, grab, black.
        { "elegant arc", "elegant_dial", 80, 80, false, 0.0f, 0.5f, ring (-90.0f, 0.95f, 0.85f), Paint::value },
        { "elegant marker centre", "elegant_dial", 160, 100, false, 0.75f, 0.0f, ring (72.0f, 0.95f, 0.85f), Paint::black },
        { "elegant marker ring", "elegant_dial", 160, 100, false, 0.75f, 0.0f, ring (72.0f, 0.78f, 0.85f), Paint::grab },
        // The full dial is a closed ring.
        { "full dial closed", "full_dial", 80, 80, false, 0.0f, 0.0f, ring (180.0f, 0.95f), Paint::value },
    };
    for (const auto& c : cases)
    {
        auto s = make (c.key, c.w, c.h, c.bipolar);
        if (juce::String (c.key) == "full_dial")
            s->selected = false;  // it shows the plain bar colour, never the selection
        const auto image = draw (*s, c.v, c.m);
        const auto p = c.probe (*s);
        EXPECT_EQ (classify (*s, image.getPixelAt (p.x, p.y)), c.expect) << c.what << " at " << p.toString();
        // Spaces and apostrophes in the case name become underscores in the screenshot name.
        test::save_screenshot (image, juce::String ("slider_") + juce::String (c.what).replaceCharacters (" '", "__"));
    }
}

// With v = m = 0.5 the bipolar bar has zero length, and a zero grab keeps the grab off the middle
// row, so no pixel on y = 10 may show the value colour.
TEST_F (SliderStylesTest, BipolarBarAtTheMiddleShowsNoBar)
{
    auto s = make ("bar", 200, 20, true);
    s->grab_size = 0.0f;
    const auto image = draw (*s, 0.5f, 0.5f);
    for (int x = 0; x < 200; ++x)
        ASSERT_NE (classify (*s, image.getPixelAt (x, 10)), Paint::value) << x;
}

TEST_F (SliderStylesTest, DisabledLooksDarkenTheirColours)
{
    juce::Component parent;
    auto bar = make ("bar", 100, 20, false);
    auto dial = make ("dial", 80, 80, false);
    parent.addAndMakeVisible (*bar);
    parent.addAndMakeVisible (*dial);
    // JUCE components count as disabled when their parent is, so both looks draw their disabled
    // colours.
    parent.setEnabled (false);

    // Without a parameter: the background at a third, the bar grey at a quarter.
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g (image);
        // With m = 0.5 on a 100-wide bar, x = 20 lies inside the grey bar and x = 80 on the
        // darkened background.
        bar->style->draw_value (g, 0.5f, *bar);
    }
    EXPECT_EQ (image.getPixelAt (80, 10), scaled (bar->slider_back_clr.get(), 1.0f / 3.0f));
    EXPECT_EQ (image.getPixelAt (20, 10), scaled (grey (bar->bar_clr.get()), 0.25f));

    // A bound dial: background and arc at 5/7, the arc grey, the pointer keeps the grab colour.
    const auto dial_image = draw (*dial, 0.5f, 0.5f);
    // Samples the 80 × 80 dial image at a polar point of the full 80-pixel diameter.
    const auto p = [&] (float deg, float r) { const auto q = polar (*dial, 80.0f, deg, r); return dial_image.getPixelAt (q.x, q.y); };
    EXPECT_EQ (p (90.0f, 0.95f), scaled (dial->slider_back_clr.get(), disabled_factor));
    EXPECT_EQ (p (-90.0f, 0.95f), scaled (grey (dial->bar_clr.get()), disabled_factor));
    EXPECT_EQ (p (0.0f, 0.8f), dial->grab_clr.get());
}

// knob_alpha outside 0 to 1 is clamped: 1.5 gives full opacity and -1 none, while 0.5 gives about
// 128, checked at the knob's centre pixel.
TEST_F (SliderStylesTest, ElegantKnobOpacityIsClampedToTheFullRange)
{
    struct Case { float knob_alpha; int alpha; };
    for (const auto c : { Case { 1.5f, 255 }, Case { -1.0f, 0 }, Case { 0.5f, 128 } })
    {
        auto s = make ("elegant_dial", 80, 80, false);
        static_cast<ElegantDialStyle&> (*s->style).knob_alpha = c.knob_alpha;
        const auto image = draw (*s, 0.0f, 0.0f);
        EXPECT_NEAR (image.getPixelAt (40, 40).getAlpha(), c.alpha, 1) << c.knob_alpha;
    }
}

// Values round to the nearest whole number with halves away from zero (2.5 to 3, 12.5 to 13),
// positives get "+", and anything rounding to 0 shows "+-0".
TEST_F (SliderStylesTest, TuningShowsTheValueAsASignedWholeNumberAtTheRight)
{
    struct Case { float value; const char* text; };
    for (const auto c : { Case { 0.0f, "+-0" }, Case { 3.4f, "+3" }, Case { -2.5f, "-3" }, Case { 0.2f, "+-0" }, Case { 12.5f, "+13" } })
        EXPECT_EQ (TuningStyle::text_for (c.value), c.text) << c.value;

    auto s = make ("tuning", 120, 30, false);
    s->selected = false;
    EXPECT_EQ (draw (*s, 0.5f, 0.5f).getPixelAt (60, 15).getAlpha(), 0) << "no parameter, no text";

    s->param = tuning_param;
    // 7 on the -24 to 24 range normalises to 31/48, about 0.646.
    tuning_param->float_value->set_value01 (tuning_param->float_value->get_range().convertTo0to1 (7.0f));
    const auto image = draw (*s, 0.5f, 0.5f);
    test::save_screenshot (image, "slider_tuning");
    // Pixels over half opacity are counted separately for each half of the 120-wide image; the
    // text must lie entirely in the right half.
    int left = 0, right = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                ++(x < 60 ? left : right);
    EXPECT_EQ (left, 0);
    EXPECT_GT (right, 20);
}

// From 1000 × 600 to 100 × 60 the recorded steps halve to 125 × 75, and the last move to 100 × 60
// shrinks by less than half; a request for the same size shares the source's pixel data.
TEST_F (SliderStylesTest, StepwiseScalingHalvesAtMostPerStep)
{
    juce::Image source (juce::Image::ARGB, 1000, 600, true);
    std::vector<juce::Point<int>> steps;
    const auto scaled = resize_image_stepwise (source, 100, 60, &steps);
    EXPECT_EQ (steps, (std::vector<juce::Point<int>> { { 500, 300 }, { 250, 150 }, { 125, 75 } }));
    EXPECT_EQ (scaled.getBounds(), juce::Rectangle<int> (0, 0, 100, 60));
    EXPECT_EQ (resize_image_stepwise (source, 1000, 600).getPixelData(), source.getPixelData()) << "the right size is kept";
}

// A uniformly filled source means the middle of the 13 × 70 result must equal any source pixel,
// for each of the three pixel formats; a null image gives an invalid result.
TEST_F (SliderStylesTest, LanczosScalingKeepsThePixelFormat)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        juce::Image source (format, 40, 30, true);
        source.clear (source.getBounds(), juce::Colour (0xff336699u));
        const auto scaled = resize_image_lanczos (source, 13, 70);
        ASSERT_TRUE (scaled.isValid());
        EXPECT_EQ (scaled.getFormat(), format);
        EXPECT_EQ (scaled.getPixelAt (6, 35), source.getPixelAt (20, 15)) << (int) format;
    }
    EXPECT_FALSE (resize_image_lanczos (juce::Image(), 10, 10).isValid());
}

// The scaled image is cached: a second draw at the same size leaves resample_count at 1, and only
// the change of bounds resamples again.
TEST_F (SliderStylesTest, OctopusResamplesOnlyWhenItsSizeChanges)
{
    auto s = make ("octopus", 100, 300, false);
    auto& look = static_cast<OctopusStyle&> (*s->style);
    look.image = "dice_png";
    draw (*s, 0.5f, 0.5f);
    draw (*s, 0.7f, 0.7f);
    EXPECT_EQ (look.scaled_image.resample_count, 1);
    EXPECT_EQ (look.scaled_image.scaled.getBounds(), juce::Rectangle<int> (0, 0, 100, 300));
    s->setBounds (0, 0, 100, 200);
    draw (*s, 0.7f, 0.7f);
    EXPECT_EQ (look.scaled_image.resample_count, 2);
    test::save_screenshot (draw (*s, 0.6f, 0.6f), "slider_octopus");
}

TEST_F (SliderStylesTest, PallexCoversAllButTheValueBandWithTheNonBarColour)
{
    // Bar area right of the 20 % orb strip; probes at heights from the top.
    struct Case { bool bipolar; float y; bool covered; };
    // On the 200-high slider with m = 0.25, the unipolar value band is y 150 to 200 (so 0.7 is
    // covered and 0.8 is not). The bipolar band is y 100 to 150 (0.6 bare, 0.45 and 0.85 covered);
    // x = 30 lies right of the 10-pixel orb strip.
    const Case cases[] = {
        { false, 0.1f, true }, { false, 0.7f, true }, { false, 0.8f, false },
        { true, 0.1f, true }, { true, 0.45f, true }, { true, 0.6f, false }, { true, 0.85f, true },
    };
    for (const auto& c : cases)
    {
        auto s = make ("pallex", 50, 200, c.bipolar);
        auto& look = static_cast<PallexSliderStyle&> (*s->style);
        look.non_bar_clr.name = "shade8";
        s->grab_size = 0.0f;
        const auto image = draw (*s, 0.25f, 0.25f);
        // Covered means an exact match with the non-bar colour.
        const bool covered = image.getPixelAt (30, (int) (c.y * 200.0f)) == look.non_bar_clr.get();
        EXPECT_EQ (covered, c.covered) << c.bipolar << " " << c.y;
        EXPECT_EQ (image.getPixelAt (5, (int) (c.y * 200.0f)), look.img_back_clr.get()) << "the orb strip";
    }
}

// In a 100-wide area a pan circle is at most 70: m = 0 keeps only the left one, 1 only the right,
// 0.5 both. Pie angles cover the full turn at 0 and 1, π to 2π at 0.25 and nothing at 0.5.
TEST_F (SliderStylesTest, SymbolArithmetic)
{
    PanStyle pan;
    pan.area = { 0.0f, 0.0f, 100.0f, 100.0f };
    struct PanCase { float m, left, right; };
    for (const auto c : { PanCase { 0.0f, 70.0f, 0.0f }, PanCase { 0.5f, 70.0f, 70.0f }, PanCase { 1.0f, 0.0f, 70.0f } })
    {
        EXPECT_FLOAT_EQ (pan.diameters (c.m).first, c.left) << c.m;
        EXPECT_FLOAT_EQ (pan.diameters (c.m).second, c.right) << c.m;
    }
    struct PieCase { float m, from, to; };
    const float pi = juce::MathConstants<float>::pi;
    for (const auto c : { PieCase { 0.0f, 0.0f, 2.0f * pi }, PieCase { 0.25f, pi, 2.0f * pi }, PieCase { 0.5f, 0.0f, 0.0f }, PieCase { 1.0f, 0.0f, 2.0f * pi } })
    {
        EXPECT_FLOAT_EQ (IrisPosStyle::pie_angles (c.m).first, c.from) << c.m;
        EXPECT_FLOAT_EQ (IrisPosStyle::pie_angles (c.m).second, c.to) << c.m;
    }
}

// A 120 × 80 slider centres an 80-pixel square at x = 20, and each look insets it by 2 to (22, 2,
// 76, 76); shade8 makes the disc visible at the centre.
TEST_F (SliderStylesTest, CircleLooksDrawInsideTheirCentredSquare)
{
    for (auto* key : { "smooth", "moon", "pan", "spread", "tilt", "irispos", "clr_dot", "rose", "star", "spiral", "moire_lines" })
    {
        auto s = make (key, 120, 80, false);
        const auto expected = juce::Rectangle<float> (20.0f + 2.0f, 2.0f, 76.0f, 76.0f);
        EXPECT_EQ (s->style->area, expected) << key;
        static_cast<CircleLookBase&> (*s->style).back.name = "shade8";
        const auto image = draw (*s, 0.5f, 0.5f);
        EXPECT_EQ (image.getPixelAt (5, 40).getAlpha(), 0) << key << ": nothing outside the square";
        EXPECT_GT (image.getPixelAt (60, 40).getAlpha(), 0) << key << ": the disc";
    }
}

// Counts vertices, meaning subpath starts and straight segments; curve and close elements are not
// counted.
static int count_points (const juce::Path& path)
{
    int n = 0;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            ++n;
    return n;
}

// fast_cos_turns takes turns and peaks near 0.9975 rather than 1; -1 and 2.75 repeat 0 and 0.75. A
// rose of n points closes with n + 1, 50.5 rounds to 51, and zero or negative counts give an empty
// path. The spiral uses 31 segments at m = 0 and all 101 at m = 1, and is empty (count 0, minus 1)
// when n is 0.
TEST_F (SliderStylesTest, LinePatternArithmetic)
{
    struct CosCase { float u, expected, tolerance; };
    for (const auto c : { CosCase { 0.0f, 0.9975f, 1e-6f }, CosCase { 0.5f, -0.9975f, 1e-6f }, CosCase { 0.25f, 0.0f, 2e-3f },
                          CosCase { -1.0f, 0.9975f, 1e-6f }, CosCase { 2.75f, 0.0f, 2e-3f } })
        EXPECT_NEAR (fast_cos_turns (c.u), c.expected, c.tolerance) << c.u;

    RoseStyle rose;
    rose.area = { 0.0f, 0.0f, 100.0f, 100.0f };
    struct RoseCase { float n_points; int points; };
    for (const auto c : { RoseCase { 100.0f, 101 }, RoseCase { 50.5f, 51 }, RoseCase { 0.0f, 0 }, RoseCase { -3.0f, 0 } })
    {
        rose.n_points = c.n_points;
        EXPECT_EQ (count_points (rose.curve (0.5f)), c.points) << c.n_points;
    }

    SpiralStyle spiral;
    spiral.area = { 0.0f, 0.0f, 100.0f, 100.0f };
    struct SpiralCase { float n_points, m; int segments; };
    for (const auto c : { SpiralCase { 100.0f, 0.0f, 31 }, SpiralCase { 100.0f, 1.0f, 101 }, SpiralCase { 0.0f, 1.0f, -1 } })
    {
        spiral.n_points = c.n_points;
        EXPECT_EQ (count_points (spiral.curve (c.m)) - 1, c.segments) << c.n_points << " " << c.m;
    }
}

// A contact sheet of every look at two sizes and two values, for a person to judge.
TEST_F (SliderStylesTest, ContactSheetOfEveryLook)
{
    // Four cells per row, two sizes by two values, and a row per key; bars are flattened to size/4
    // + 6 in height.
    const char* keys[] = { "bar", "dial", "elegant_dial", "full_dial", "tuning", "smooth", "moon", "gain", "pan", "spread", "tilt", "irispos", "clr_dot", "rose", "star", "spiral", "moire_lines", "octopus", "pallex" };
    const int cell = 130;
    juce::Image sheet (juce::Image::ARGB, cell * 4, cell * (int) std::size (keys), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1f1f1fu));
    tuning_param->float_value->set_value01 (tuning_param->float_value->get_range().convertTo0to1 (-5.0f));
    int row = 0;
    for (auto* key : keys)
    {
        int col = 0;
        for (int size : { 40, 110 })
            for (float v : { 0.3f, 0.85f })
            {
                auto s = make (key, juce::String (key) == "bar" ? size : size, juce::String (key) == "bar" ? size / 4 + 6 : size, false);
                // Odd columns draw selected, so each size shows both colourings.
                s->selected = col % 2 == 1;
                s->grab_size = juce::String (key) == "bar" ? 0.04f : 0.2f;
                if (juce::String (key) == "tuning")
                    s->param = tuning_param;
                if (auto* octopus = dynamic_cast<OctopusStyle*> (s->style.get()))
                    octopus->image = "dice_png";
                if (auto* pallex = dynamic_cast<PallexSliderStyle*> (s->style.get()))
                {
                    pallex->file_a = "dice_png";
                    pallex->load_resources();
                    pallex->x_scale[0] = pallex->x_scale[1] = pallex->y_scale[0] = pallex->y_scale[1] = 0.5f;
                    pallex->opacity[0] = 0.3f;
                    pallex->opacity[1] = 1.0f;
                    pallex->rotation[1] = 90.0f;
                    pallex->non_bar_clr.name = "shade2";
                }
                // Restores the origin and clip after each cell so the shifts do not accumulate.
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (col * cell + 10, row * cell + 10);
                g.reduceClipRegion (s->getLocalBounds());
                // m runs 0.1 ahead of v but never past 1.
                s->style->draw (g, v, juce::jmin (1.0f, v + 0.1f), *s);
                ++col;
            }
        ++row;
    }
    test::save_screenshot (sheet, "slider_looks_contact_sheet");
    SUCCEED();
}
}
