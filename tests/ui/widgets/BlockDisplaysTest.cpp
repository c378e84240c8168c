/*
 * Renders two block displays and checks their output. LooperMatrix asks its callback for one play
 * column per slot at a width of 6. The test samples its 20 px cells for the on or off colour.
 * CurveMapWidget's path is read back as points to check their count, their end points and the
 * straight diagonal at curvature 1.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/BlockDisplays.h"

namespace vexa::test
{
namespace
{
// Takes x1, y1 of each element; for start and line elements that is the element's own point, so a
// polyline yields its vertices in order.
juce::Array<juce::Point<float>> points_of (const juce::Path& path)
{
    juce::Array<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
        points.add ({ it.x1, it.y1 });
    return points;
}
}

using LooperMatrixTest = EditorTest;

TEST_F (LooperMatrixTest, LightsTheDotAtEachSlotsPlayColumn)
{
    struct Case { juce::Array<int> columns; juce::Array<int> lit_per_row; const char* name; };
    const Case cases[] = {
        { { -1, -1, -1, -1, -1, -1 }, { -1, -1, -1, -1, -1, -1 }, "looper_empty" },
        // A position at the loop's length maps past the last column: nothing lit in that row.
        { { 0, 1, 2, 3, 4, 6 }, { 0, 1, 2, 3, 4, -1 }, "looper_diagonal" },
        { { 0, 1, 2, 3, 4 }, { -1, -1, -1, -1, -1, -1 }, "looper_wrong_length" },
    };
    for (const auto& c : cases)
    {
        LooperMatrix matrix (nullptr, [&] (int width) {
            EXPECT_EQ (width, 6);
            return c.columns;
        });
        // With the timer stopped, only the explicit timerCallback below pulls the columns, so the
        // render shows just the case's data.
        matrix.stopTimer();
        matrix.setBounds (0, 0, 120, 120);
        matrix.timerCallback();
        const auto image = render (matrix);
        save_screenshot (image, c.name);
        const auto on = matrix.on.get().getARGB(), off = matrix.off.get().getARGB();
        // Column j is read at x = j*20+10 and row i at y = i*20+10, so row 2, column 3 is sampled
        // at (70, 50).
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ (argb_at (image, j * 20 + 10, i * 20 + 10), j == c.lit_per_row[i] ? on : off)
                    << c.name << " row " << i << " col " << j;
        // Dots are half the cell: the cell corners stay empty.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    }
}

using CurveMapWidgetTest = EditorTest;

TEST_F (CurveMapWidgetTest, PointCountFollowsWidthAndCurvatureOneIsStraight)
{
    struct Case { int width; float curvature; float value; int points; };
    // The cases expect one point per 5 px at widths 600 and 200, but 20 rather than 10 points at
    // width 50.
    const Case cases[] = { { 600, 2.2f, 0.5f, 120 }, { 50, 2.2f, 0.5f, 20 }, { 200, 1.0f, 0.8f, 40 }, { 200, 1.0f, -0.8f, 40 } };
    for (const auto& c : cases)
    {
        CurveMapWidget curve (nullptr, nullptr);
        curve.setBounds (0, 0, c.width, 100);
        curve.curvature = c.curvature;
        curve.value = c.value;
        const auto points = points_of (curve.make_curve());
        ASSERT_EQ (points.size(), c.points) << c.width;
        EXPECT_EQ (points.getFirst(), juce::Point<float> (0.0f, 100.0f));
        EXPECT_EQ (points.getLast(), juce::Point<float> ((float) c.width, 0.0f));
        if (c.curvature == 1.0f)
        {
            // At width 200, x 50 must give y 75, whether the value is positive or negative.
            for (const auto& p : points)
                EXPECT_NEAR (p.y, 100.0f * (1.0f - p.x / (float) c.width), 1e-3f);
        }
        else
        {
            // A positive value bows the curve above the diagonal.
            EXPECT_LT (points[c.points / 2].y, 100.0f * (1.0f - points[c.points / 2].x / (float) c.width));
        }
    }
}
}
