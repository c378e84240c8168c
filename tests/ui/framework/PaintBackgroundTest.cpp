/*
 * Renders TestWidget through paint_background and probes pixels to pin down what each frame_type
 * string draws. The painter reads frame_clr, frame_clr2, frame_back_clr, frame_thick and the
 * rounding, header and greyed-out fields from the widget. Colours are given by name, so the
 * expected values are whatever the loaded table gives for those names. The file also covers the
 * global layout debug outlines and widgets with zero height.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/PaintBackground.h"

namespace vexa
{
namespace
{
using PaintBackgroundTest = test::EditorTest;
using test::argb_at;
using test::render;
using test::TestWidget;

// The ARGB values the probes expect for the names "red" and "acc_2". transparent marks pixels the
// painter must leave untouched.
constexpr juce::uint32 red = 0xffc80028, acc_2 = 0xff18eaf1, transparent = 0;
}

TEST_F (PaintBackgroundTest, FrameTypesDrawTheirShapes)
{
    struct Probe { int x, y; juce::uint32 argb; };
    struct Case
    {
        const char* type;
        float round_corners, sharp_left;
        std::vector<Probe> probes;
    };
    // The probes sit on edges, corners and the centre of the 100 × 20 widget. flat draws only an
    // outline. oval leaves its corners clear unless round_corners is 0, and sharp_left squares
    // only the left end. my_oval fills out to the edge, while foval also strokes an outline in
    // frame_clr2.
    const Case cases[] = {
        { "fill", 1, 0, { { 0, 0, red }, { 50, 10, red }, { 99, 19, red } } },
        { "flat", 1, 0, { { 0, 10, red }, { 50, 0, red }, { 50, 10, transparent } } },
        { "oval", 1, 0, { { 50, 10, red }, { 0, 0, transparent }, { 99, 19, transparent } } },
        { "oval", 0, 0, { { 1, 1, red }, { 98, 18, red } } },                    // no rounding: a rectangle
        { "oval", 1, 1, { { 0, 0, red }, { 99, 0, transparent } } },             // left end squared
        { "my_oval", 1, 0, { { 50, 10, red }, { 50, 1, red } } },                // ends with oval, no outline
        { "foval", 1, 0, { { 50, 10, red }, { 50, 1, acc_2 } } },                // outline in frame_clr2
        { "Fill", 1, 0, { { 50, 10, transparent } } },                           // names are case-sensitive
        { "", 1, 0, { { 50, 10, transparent } } },
    };
    for (const auto& c : cases)
    {
        TestWidget w;
        w.setBounds (0, 0, 100, 20);
        w.frame_type = c.type;
        w.frame_clr.name = "red";
        w.frame_clr2.name = "acc_2";
        w.frame_thick = 2.0f;
        w.round_corners = c.round_corners;
        w.sharp_left = c.sharp_left;
        const auto image = render (w);
        test::save_screenshot (image, juce::String ("frame_") + c.type + "_" + juce::String (c.round_corners) + "_" + juce::String (c.sharp_left));
        for (const auto& p : c.probes)
            EXPECT_EQ (argb_at (image, p.x, p.y), p.argb) << c.type << " at " << p.x << "," << p.y;
    }
}

TEST_F (PaintBackgroundTest, InnerFrameIsSunkenWithBlackOnTopAndLeft)
{
    TestWidget w;
    w.setBounds (0, 0, 40, 20);
    w.frame_type = "inner";
    w.frame_clr.name = "shade9";
    const auto image = render (w);
    test::save_screenshot (image, "frame_inner");
    // The top edge at (20, 0) and the left edge at (0, 10) must be black, while the centre stays
    // transparent.
    EXPECT_EQ (argb_at (image, 20, 0), 0xff000000u);
    EXPECT_EQ (argb_at (image, 0, 10), 0xff000000u);
    EXPECT_EQ (argb_at (image, 20, 10), transparent);
}

TEST_F (PaintBackgroundTest, BlockHeaderBand)
{
    struct Case { const char* what; float with_header, header_alpha; bool greyed; juce::uint32 band; };
    const Case cases[] = {
        { "header at half alpha", 1, 0.5f, false, juce::Colour (red).withAlpha ((juce::uint8) 128).getARGB() },
        { "alpha above 1 is opaque", 1, 1.5f, false, red },
        { "alpha below 0 is clear", 1, -1.0f, false, 0xff000000 },
        { "greyed out: disabled colour", 1, 0.5f, true, 0xff2d2d2d },
        { "no header", 0, 1.0f, false, 0xff000000 },
    };
    for (const auto& c : cases)
    {
        TestWidget w;
        w.setBounds (0, 0, 100, 100);
        w.frame_type = "block";
        w.frame_clr.name = "red";
        w.frame_back_clr.name = "block_back";
        // header_h is a fraction of the height. With 0.2 on a 100 px widget, the band covers y 90
        // but not y 50.
        w.header_h = 0.2f;
        w.with_header = c.with_header;
        w.header_alpha = c.header_alpha;
        w.frame_thick = 2.0f;
        w.greyed_out = c.greyed;  // the flag alone: the painter reads it, the effect is not under test
        const auto image = render (w);
        test::save_screenshot (image, juce::String ("frame_block_") + juce::String (c.what).replaceCharacters (" :", "__"));
        const auto band = image.getPixelAt (50, 90);
        // The band is compared with its colour laid over the black back colour, allowing 2 per
        // channel for rounding in blending. header_alpha is clamped to 0..1, so -1 leaves black
        // and 1.5 gives the opaque frame colour.
        const auto expected = juce::Colour (0xff000000).overlaidWith (juce::Colour (c.band));
        EXPECT_NEAR (band.getRed(), expected.getRed(), 2) << c.what;
        EXPECT_NEAR (band.getGreen(), expected.getGreen(), 2) << c.what;
        EXPECT_NEAR (band.getBlue(), expected.getBlue(), 2) << c.what;
        EXPECT_EQ (argb_at (image, 50, 50), 0xff000000u) << c.what << ": back colour above the band";
        EXPECT_EQ (argb_at (image, 50, 0), red) << c.what << ": outline";
    }
}

TEST_F (PaintBackgroundTest, DebugOutlinesGreenThenYellowAndEmptySizesDrawNothing)
{
    TestWidget w;
    w.setBounds (0, 0, 30, 10);
    // The debug options are global. outer_rect alone gives a green edge; once inner_rect is set
    // too, the same edge pixel reads yellow and the centre stays clear.
    LayoutDebugOptions::outer_rect = true;
    EXPECT_EQ (argb_at (render (w), 0, 5), 0xff008000u);
    LayoutDebugOptions::inner_rect = true;
    EXPECT_EQ (argb_at (render (w), 0, 5), 0xffffff00u);
    EXPECT_EQ (argb_at (render (w), 15, 5), transparent);

    for (auto* type : { "block", "oval", "foval", "inner" })
    {
        TestWidget flat;
        // With zero height the area is empty for every shape type. The loop passes only if
        // painting each type returns without asserting or throwing.
        flat.setBounds (0, 0, 30, 0);
        flat.frame_type = type;
        juce::Image image (juce::Image::ARGB, 30, 4, true);
        juce::Graphics g (image);
        paint_background (flat, g, flat);  // must not fail
    }
}
}
