/*
 * Tests MSEGData, a list of points with x, y and curve, through its stored array form, value
 * lookup, edits and hit tests, and also the table that MSEG samples from it. Each test builds
 * shapes from the factory shapes or from literal point lists via shape(), runs one call per case
 * and checks the resulting points with expect_points. The edit calls are made on const shapes and
 * return new data, so one ramp or tri serves many cases, and cases like "no grid, no bar" compare
 * against the unchanged source points.
 */
#include "modulation/MSEGData.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    using Points = std::vector<MSEGPoint>;

    MSEGData shape (Points points)
    {
        return MSEGData (std::move (points));
    }

    // Renders each point as (x,y,curve), joined by spaces; it is used only in failure messages.
    juce::String text (const MSEGData& data)
    {
        juce::StringArray parts;
        for (const auto& p : data.points)
            parts.add ("(" + juce::String (p.x) + "," + juce::String (p.y) + "," + juce::String (p.curve) + ")");
        return parts.joinIntoString (" ");
    }

    void expect_points (const MSEGData& actual, const Points& expected, const char* label)
    {
        // ASSERT_EQ returns from this helper, not from the test, so a count mismatch skips the
        // per-point checks below (which would index past the shorter list) and the test goes on to
        // its next case.
        ASSERT_EQ (actual.size(), (int) expected.size()) << label << ": " << text (actual);
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_FLOAT_EQ (actual.points[i].x, expected[i].x) << label << " point " << i;
            EXPECT_FLOAT_EQ (actual.points[i].y, expected[i].y) << label << " point " << i;
            EXPECT_FLOAT_EQ (actual.points[i].curve, expected[i].curve) << label << " point " << i;
        }
    }

    juce::var array (std::initializer_list<juce::var> elements)
    {
        // Wrapping the elements in a juce::Array makes the var an array, the only form
        // from_value_tree reads points from.
        return juce::Array<juce::var> (elements);
    }
}

TEST (MSEGData, StoredFormRoundTripsAndMalformedFormsReadSafely)
{
    const auto sine = MSEGData::create_sine_shape();
    const auto form = sine.to_var();
    ASSERT_TRUE (form.isArray());
    // The stored form is an array: a leading number, an int count, then one array per point, each
    // with its own leading number followed by x, y and curve.
    EXPECT_EQ ((double) form[0], 8593248.33);
    EXPECT_TRUE (form[1].isInt());
    EXPECT_EQ ((int) form[1], 5);
    EXPECT_EQ ((double) form[3][0], 2473187.314);
    expect_points (MSEGData::from_value_tree (form), sine.points, "round trip");

    const juce::var point = array ({ 2473187.314, 0.5, 0.25, -1.0 });
    struct Case
    {
        const char* label;
        juce::var stored;
        Points expected;
    };
    // A missing or non-array form reads as the default ramp from (0,0) to (1,1). The count limits
    // how many points are read, but never past those present, so 7 yields two points and 1 yields
    // one. A negative or absent count yields none, and an entry that is not a four-element array
    // still counts as a point, read as a default MSEGPoint.
    const Case cases[] = {
        { "missing property", juce::var(), { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "not an array", "text", { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "count beyond the points present", array ({ 8593248.33, 7, point, point }), { { 0.5f, 0.25f, -1 }, { 0.5f, 0.25f, -1 } } },
        { "count smaller than the points present", array ({ 8593248.33, 1, point, point }), { { 0.5f, 0.25f, -1 } } },
        { "negative count", array ({ 8593248.33, -3, point }), {} },
        { "no count", array ({ 8593248.33 }), {} },
        { "points that are no four-element arrays", array ({ 8593248.33, 3, 1.5, array ({ 1.0, 0.5 }), juce::var() }),
          { {}, {}, {} } },
    };
    for (const auto& c : cases)
        expect_points (MSEGData::from_value_tree (c.stored), c.expected, c.label);
}

TEST (MSEGData, ValueAtFollowsSegmentsCurvesAndSteps)
{
    const auto sine = MSEGData::create_sine_shape();
    const auto square = MSEGData::create_square_shape();
    const auto bent = shape ({ { 0, 0, 1 }, { 1, 1, 0 } });
    struct Case
    {
        const char* label;
        MSEGData data;
        float x;
        bool last;
        float expected;
    };
    // The curve bends a segment: a curve of 1 gives t^2, so at t = 0.5 the value is 0.25, and -1
    // gives 0.75. At a vertical step, last = false reads the level before the step (square: 1) and
    // true reads the level after it (0). x is clamped to 1, and x outside the points' span, a
    // single point or no points all read 0.
    const Case cases[] = {
        { "sine above its chord", sine, 0.125f, false, 0.875f },
        { "sine at a point", sine, 0.75f, false, 0.0f },
        { "positive curve holds back: t^2", bent, 0.5f, false, 0.25f },
        { "negative curve is early", shape ({ { 0, 0, -1 }, { 1, 1, 0 } }), 0.5f, false, 0.75f },
        { "before a step", square, 0.5f, false, 1.0f },
        { "after a step", square, 0.5f, true, 0.0f },
        { "x above 1 is clamped", shape ({ { 0, 0, 0 }, { 1, 0.5f, 0 } }), 7.0f, false, 0.5f },
        { "outside the points", shape ({ { 0.2f, 1, 0 }, { 0.8f, 1, 0 } }), 0.1f, false, 0.0f },
        { "one point", shape ({ { 0, 1, 0 } }), 0.0f, false, 0.0f },
        { "no points", shape ({}), 0.5f, false, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.data.get_value_at (c.x, c.last), c.expected, 1e-6f) << c.label;
}

TEST (MSEGData, TableLookupMatchesTheShapeAndClampsThePhase)
{
    const MSEG mseg (MSEGData::create_sine_shape(), MSEG::lfo_table_size);
    for (float x = 0.0f; x <= 1.0f; x += 0.01f)
        EXPECT_NEAR (mseg.lookup (x), mseg.points.get_value_at (x, false), 1e-3f) << x;
    // Phases of -0.5 and 3.0 both read 0.5, the sine's level at its ends.
    EXPECT_FLOAT_EQ (mseg.lookup (-0.5f), 0.5f);
    EXPECT_FLOAT_EQ (mseg.lookup (3.0f), 0.5f);
    // An empty shape fills its table with 0.
    EXPECT_FLOAT_EQ (MSEG (MSEGData(), 16).lookup (0.3f), 0.0f);
}

TEST (MSEGData, Edits)
{
    const auto ramp = MSEGData::create_ramp_shape();
    const auto tri = MSEGData::create_tri_shape();
    const auto steps = shape ({ { 0, 0, 0 }, { 0.5f, 0.2f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 1, 0 } });
    struct Case
    {
        const char* label;
        MSEGData result;
        Points expected;
    };
    // With a grid of 4, x = 0.3 lies in the cell 0.25..0.5. The bar adds points at both cell edges
    // on the ramp's own levels (0.25 and 0.5), so the shape outside the cell is unchanged. With a
    // grid of 2, x = 0.9 lies in the last cell, and that cell's bar replaces the point at 1
    // instead of adding one.
    const Case cases[] = {
        { "a grid bar over the cell of x", ramp.insert_point (0.3f, 0.8f, 4),
          { { 0, 0, 0 }, { 0.25f, 0.25f, 0 }, { 0.25f, 0.8f, 0 }, { 0.5f, 0.8f, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } } },
        { "a grid bar in the last cell ends at 1", ramp.insert_point (0.9f, 0.1f, 2),
          { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 0.5f, 0.1f, 0 }, { 1, 0.1f, 0 } } },
        { "no grid, no bar", ramp.insert_point (0.3f, 0.8f, 0), ramp.points },
        { "removing the first point keeps it, at its neighbour's level", ramp.remove_point (0), { { 0, 1, 0 }, { 1, 1, 0 } } },
        { "removing the last point keeps it", ramp.remove_point (1), { { 0, 0, 0 }, { 1, 0, 0 } } },
        { "removing a middle point", tri.remove_point (1), { { 0, 0, 0 }, { 1, 0, 0 } } },
        { "removing out of range", tri.remove_point (5), tri.points },
        { "removing the only point", shape ({ { 0, 1, 0 } }).remove_point (0), { { 0, 1, 0 } } },
        { "the first point dragged sideways stays at 0", tri.move_point (0.3f, 0.4f, 0, 0), { { 0, 0.4f, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } } },
        { "the last point dragged sideways stays at 1", tri.move_point (0.7f, 0.4f, 2, 0), { { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0.4f, 0 } } },
        { "the first point snaps to the last one's level", tri.move_point (0, 0.04f, 0, 0), { { 0, 0, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } } },
        { "a point snaps to the grid", tri.move_point (0.26f, 0.5f, 1, 4), { { 0, 0, 0 }, { 0.25f, 0.5f, 0 }, { 1, 0, 0 } } },
        { "a point is held between its neighbours", steps.move_point (0.9f, 0.3f, 1, 0),
          { { 0, 0, 0 }, { 0.5f, 0.3f, 0 }, { 0.5f, 0.8f, 0 }, { 1, 1, 0 } } },
        { "a point dragged onto its neighbour's place goes", tri.move_point (1.0f, 0.0f, 1, 0), { { 0, 0, 0 }, { 1, 0, 0 } } },
        { "dragging out of range", tri.move_point (0.5f, 0.5f, 3, 0), tri.points },
        { "a curve set on one point", tri.set_curve (1, 2.5f), { { 0, 0, 0 }, { 0.5f, 1, 2.5f }, { 1, 0, 0 } } },
        { "flop mirrors the levels", tri.flop(), { { 0, 1, 0 }, { 0.5f, 0, 0 }, { 1, 1, 0 } } },
        { "flip mirrors the positions and moves each bend to the mirrored segment",
          shape ({ { 0, 0, 1 }, { 0.25f, 1, -2 }, { 1, 0.5f, 3 } }).flip(), { { 0, 0.5f, 2 }, { 0.75f, 1, -1 }, { 1, 0, 1 } } },
    };
    // Removing either end point keeps the x span 0..1 by moving that point to its neighbour's
    // level; the only point stays. A point dragged onto its neighbour's x and y is removed. Flip
    // sets each x to 1 - x and reverses the order, and it negates each segment's curve on the
    // mirrored segment: -2 on 0.25..1 becomes 2 on 0..0.75.
    for (const auto& c : cases)
        expect_points (c.result, c.expected, c.label);
}

TEST (MSEGData, FlipAndFlopTwiceGiveTheShapeBack)
{
    for (const auto& original : { MSEGData::create_sine_shape(), MSEGData::create_square_shape(), MSEGData::create_adsr_shape(),
                                  shape ({ { 0, 0.1f, 1.5f }, { 0.3f, 0.7f, -0.5f }, { 0.3f, 0.2f, 2 }, { 1, 0.9f, 0 } }) })
    {
        // Flop twice must restore every field. Flip twice must restore x and y, and it must
        // restore the curves on every point except the last.
        const auto flopped = original.flop().flop();
        const auto flipped = original.flip().flip();
        ASSERT_EQ (flipped.size(), original.size());
        expect_points (flopped, original.points, "flop twice");
        for (int i = 0; i < original.size(); ++i)
        {
            EXPECT_FLOAT_EQ (flipped.points[(size_t) i].x, original.points[(size_t) i].x) << i;
            EXPECT_FLOAT_EQ (flipped.points[(size_t) i].y, original.points[(size_t) i].y) << i;
            // The last point's curve bends no segment.
            if (i + 1 < original.size())
            {
                EXPECT_FLOAT_EQ (flipped.points[(size_t) i].curve, original.points[(size_t) i].curve) << i;
            }
        }
        // A flipped shape read backwards is the same shape.
        const auto once = original.flip();
        for (float x : { 0.1f, 0.35f, 0.6f, 0.9f })
            EXPECT_NEAR (once.get_value_at (1.0f - x, false), original.get_value_at (x, true), 1e-5f) << x;
    }
}

TEST (MSEGData, AddingAPointOnASegmentOrAStep)
{
    const auto tri = MSEGData::create_tri_shape();
    const auto square = MSEGData::create_square_shape();
    struct Case
    {
        const char* label;
        MSEGEditResult result;
        int index;
        Points expected;
    };
    // find_segment_at returns the index of the new point with the new list. On the square's step
    // at 0.5, the step's upper end (0.5,1) is removed and (0.5,0.2) is inserted after the lower
    // end, at index 2. On a closing step, the end nearer in level (1,1) is moved to 0.9. An empty
    // shape gives index -1.
    const Case cases[] = {
        { "inside a sloped segment", tri.find_segment_at (0.25f, 0.2f), 1, { { 0, 0, 0 }, { 0.25f, 0.2f, 0 }, { 0.5f, 1, 0 }, { 1, 0, 0 } } },
        { "on an existing point", tri.find_segment_at (0.5f, 1.0f), 1, tri.points },
        { "on a step inside: its upper end goes, the point joins", square.find_segment_at (0.5f, 0.2f), 2,
          { { 0, 1, 0 }, { 0.5f, 0, 0 }, { 0.5f, 0.2f, 0 }, { 1, 0, 0 } } },
        { "on a closing step: the nearer end takes the level",
          shape ({ { 0, 0, 0 }, { 1, 0.2f, 0 }, { 1, 1, 0 } }).find_segment_at (1.0f, 0.9f), 2,
          { { 0, 0, 0 }, { 1, 0.2f, 0 }, { 1, 0.9f, 0 } } },
        { "no segment", MSEGData().find_segment_at (0.5f, 0.5f), -1, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.result.index, c.index) << c.label;
        expect_points (c.result.points, c.expected, c.label);
    }
}

TEST (MSEGData, HitTestsAndQueries)
{
    const auto tri = MSEGData::create_tri_shape();
    const auto square = MSEGData::create_square_shape();

    // Within a radius of 0.05, a click near a point finds that point. A click at the middle of
    // segment 0 (0.25,0.5) finds its curve handle, reported at x 0.25, and a click at (0.25,0.9)
    // finds nothing.
    const auto point = tri.find_point_near (0.52f, 0.98f, 0.05f);
    EXPECT_TRUE (point.found && ! point.is_curve_handle);
    EXPECT_EQ (point.index, 1);
    const auto handle = tri.find_point_near (0.25f, 0.5f, 0.05f);
    EXPECT_TRUE (handle.found && handle.is_curve_handle);
    EXPECT_EQ (handle.index, 0);
    EXPECT_FLOAT_EQ (handle.x, 0.25f);
    EXPECT_FALSE (tri.find_point_near (0.25f, 0.9f, 0.05f).found);
    EXPECT_EQ (tri.find_point_index (0.0f, 0.01f, 0.05f), 0);
    EXPECT_EQ (tri.find_point_index (0.0f, 0.2f, 0.05f), -1);
    EXPECT_EQ (MSEGData().find_nearest_point (0, 0).index, -1);

    // A vertical step has no handle.
    EXPECT_EQ (square.get_curve_handles().size(), 2u);
    // At the step's x, the segment index is 2, the segment that starts at the later point.
    EXPECT_EQ (square.find_segment_index (0.5f), 2);
    EXPECT_TRUE (square.has_step_after (1) && square.has_step_before (2) && square.is_flat_before (1));
    EXPECT_FALSE (square.has_step_after (3) || square.has_step_before (0) || square.is_rising (-1));
    EXPECT_TRUE (tri.is_rising (0));
    EXPECT_FALSE (tri.is_rising (1));

    struct Cell
    {
        float x;
        int count;
        float low, high;
    };
    // For a count of 4, x = 1 falls in the last cell and x = -1 falls in the first cell. A count
    // of 0 gives -666 for both ends.
    const Cell cells[] = { { 0.3f, 4, 0.25f, 0.5f }, { 1.0f, 4, 0.75f, 1.0f }, { -1.0f, 2, 0.0f, 0.5f }, { 0.3f, 0, -666.0f, -666.0f } };
    for (const auto& c : cells)
    {
        const auto [low, high] = MSEGData::get_grid_cell (c.x, c.count);
        EXPECT_FLOAT_EQ (low, c.low) << c.x << " " << c.count;
        EXPECT_FLOAT_EQ (high, c.high) << c.x << " " << c.count;
    }
}
}
