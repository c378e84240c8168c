/*
 * Checks LinearCurveData, a list of x and y points plus a lookup table built from them, and
 * LinearCurve, which keeps such data in step with one ValueTree property. Tests set points
 * directly and then call build_table, because lookup reads only the table. The cases cover table
 * reads, the stored array form and its fallback to the straight line, and edits that return a new
 * curve with an index. They also cover the property-following curve's change signal and its reads
 * while its spin lock is held.
 */
#include "core/LinearCurve.h"

#include "core/ReleasePool.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa
{
namespace
{
    // Builds a curve from exactly the given points. The default points are dropped first, and
    // build_table runs last because lookup reads the table and not the points.
    LinearCurveData curve_of (std::initializer_list<std::pair<float, float>> points)
    {
        LinearCurveData c;
        c.x.clearQuick();
        c.y.clearQuick();
        for (auto [px, py] : points)
        {
            c.x.add (px);
            c.y.add (py);
        }
        c.build_table();
        return c;
    }

    // Wraps the elements in a var holding an array, the shape that to_value_tree gives and
    // from_value_tree reads.
    juce::var stored (std::initializer_list<juce::var> elements)
    {
        return juce::Array<juce::var> (elements);
    }

    // The size check stops this helper on a mismatch, so the loop below never indexes past the
    // curve's points.
    void expect_points (const LinearCurveData& c, std::initializer_list<std::pair<float, float>> points, const char* label)
    {
        ASSERT_EQ (c.x.size(), (int) points.size()) << label;
        int i = 0;
        for (auto [px, py] : points)
        {
            EXPECT_FLOAT_EQ (c.x[i], px) << label << " point " << i;
            EXPECT_FLOAT_EQ (c.y[i], py) << label << " point " << i;
            ++i;
        }
    }
}

TEST (LinearCurveData, StraightLineReadsThroughItsTableWithoutInterpolation)
{
    // A default curve is the straight line from (0, 0) to (1, 1). An input of 0.5 reads 63 / 127
    // because 0.5 × 127 picks entry 63 and no blend with entry 64 is made. Inputs below 0 and
    // above 1 read the end values, and NaN reads 0.
    const LinearCurveData line;
    struct Case { float in; float expected; };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 63.0f / 127.0f }, { 1.0f, 1.0f }, { -3.0f, 0.0f }, { 7.0f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (line.lookup (c.in), c.expected) << c.in;

    // A bent curve: the table holds its values at i / 127.
    const auto bent = curve_of ({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } });
    EXPECT_FLOAT_EQ (bent.table[127], 0.0f);
    // 0.25 × 127 = 31.75 picks entry 31, and on the rising half, where y = 2x, that entry holds 2
    // × 31 / 127.
    EXPECT_FLOAT_EQ (bent.lookup (0.25f), 2.0f * 31.0f / 127.0f);
    EXPECT_FLOAT_EQ (LinearCurveData().table[127], 1.0f);
    LinearCurveData empty;
    // With the table emptied, lookup returns 0 instead of reading past the table's end.
    empty.table.clear();
    EXPECT_EQ (empty.lookup (0.5f), 0.0f);
}

TEST (LinearCurveData, StoredFormRoundTripsAndMalformedFormsReadAsTheStraightLine)
{
    const auto bent = curve_of ({ { 0.0f, 0.2f }, { 0.25f, 0.9f }, { 1.0f, 0.5f } });
    const auto form = bent.to_value_tree();
    // The stored form is the marker, the point count, then each point's x and y as doubles, so
    // 0.2f appears widened to double.
    EXPECT_EQ (form, stored ({ "LINEAR_CURVE_ID", 3, 0.0, (double) 0.2f, 0.25, (double) 0.9f, 1.0, 0.5 }));
    const auto back = LinearCurveData::from_value_tree (form);
    expect_points (back, { { 0.0f, 0.2f }, { 0.25f, 0.9f }, { 1.0f, 0.5f } }, "round trip");
    EXPECT_EQ (back.table, bent.table);

    struct Case { const char* label; juce::var form; };
    // Each form breaks one rule: it is not an array, its length cannot hold count pairs, its count
    // disagrees with its length, or its marker is wrong.
    const Case malformed[] = {
        { "not an array", juce::var (3.0) },
        { "five elements", stored ({ "LINEAR_CURVE_ID", 2, 0.0, 0.5, 1.0 }) },
        { "count does not match the length", stored ({ "LINEAR_CURVE_ID", 3, 0.0, 0.5, 1.0, 0.5 }) },
        { "another marker", stored ({ "MSEG", 2, 0.0, 0.5, 1.0, 0.5 }) },
    };
    for (const auto& c : malformed)
    {
        const auto read = LinearCurveData::from_value_tree (c.form);
        expect_points (read, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, c.label);
        EXPECT_FLOAT_EQ (read.lookup (0.5f), 63.0f / 127.0f) << c.label;
    }
}

TEST (LinearCurveData, EditsKeepTheEndsAndReturnThePointTheEditorHolds)
{
    const auto three = curve_of ({ { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } });
    struct Case
    {
        const char* label;
        LinearCurveEdit edit;
        std::initializer_list<std::pair<float, float>> points;
        int index;
    };
    // Y values clamp to 0..1, and an insert on an existing x replaces that point's y. A drag stays
    // 0.001 away from an end, and end points move only in y. Dragging a point that does not exist
    // gives -1, while an out-of-range with_point_y hands its index back unchanged.
    const Case cases[] = {
        { "insert between", three.with_point_inserted (0.25f, 0.8f), { { 0, 0 }, { 0.25f, 0.8f }, { 0.5f, 0.5f }, { 1, 1 } }, 1 },
        { "insert on an existing x changes its y", three.with_point_inserted (0.5f, 0.1f), { { 0, 0 }, { 0.5f, 0.1f }, { 1, 1 } }, 1 },
        { "insert clamps", three.with_point_inserted (0.75f, 4.0f), { { 0, 0 }, { 0.5f, 0.5f }, { 0.75f, 1 }, { 1, 1 } }, 2 },
        { "point y clamps", three.with_point_y (1, -2.0f), { { 0, 0 }, { 0.5f, 0 }, { 1, 1 } }, 1 },
        { "point y out of range", three.with_point_y (7, 0.3f), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }, 7 },
        { "move onto an end merges", three.with_point_moved (1, 1.0f, 0.3f), { { 0, 0 }, { 1, 0.3f } }, 1 },
        { "drag to x = 0 stays off the neighbour", three.with_point_dragged (1, 0.0f, 0.5f), { { 0, 0 }, { 0.001f, 0.5f }, { 1, 1 } }, 1 },
        { "drag to x = 1 stays off the neighbour", three.with_point_dragged (1, 2.0f, 0.5f), { { 0, 0 }, { 0.999f, 0.5f }, { 1, 1 } }, 1 },
        { "drag an end moves only its y", three.with_point_dragged (2, 0.3f, 0.2f), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 0.2f } }, 2 },
        { "drag a point that is not there", three.with_point_dragged (5, 0.3f, 0.2f), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }, -1 },
    };
    for (const auto& c : cases)
    {
        expect_points (c.edit.curve, c.points, c.label);
        EXPECT_EQ (c.edit.index, c.index) << c.label;
    }

    // The result's table follows its points.
    EXPECT_FLOAT_EQ (three.with_point_y (2, 0.0f).curve.lookup (1.0f), 0.0f);

    // The two end points and indices outside the list are never removed; only inner points are.
    for (int end : { 0, 2, -1, 3 })
        expect_points (three.with_point_removed (end), { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } }, "ends and strays stay");
    expect_points (three.with_point_removed (1), { { 0, 0 }, { 1, 1 } }, "inner point goes");

    EXPECT_EQ (three.find_nearest_point (0.45f, 0.6f), 1);
    // A tie goes to the lower index.
    EXPECT_EQ (curve_of ({ { 0.0f, 0.0f }, { 0.0f, 0.0f } }).find_nearest_point (0.0f, 0.0f), 0) << "first of equals";
    LinearCurveData none;
    none.x.clear();
    none.y.clear();
    EXPECT_EQ (none.find_nearest_point (0.5f, 0.5f), -1);
}

TEST (LinearCurve, FollowsItsPropertyAndMapsWithoutAllocating)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    juce::ValueTree tree ("KEYTRACK");
    // The curve follows tree's LINEAR_CURVE property and holds the straight line while that
    // property is unset.
    LinearCurve curve (tree, nullptr, "LINEAR_CURVE");

    {
        // The calls inside the guard are the ones the test name expects to map without allocating.
        // map_bipolar takes -1..1 to 0..1, maps it and scales back, so 0 gives 2 × 63 / 127 − 1.
        test::RealtimeGuard guard;
        EXPECT_FLOAT_EQ (curve.map (0.5f), 63.0f / 127.0f);
        EXPECT_FLOAT_EQ (curve.map_bipolar (-1.0f), -1.0f);
        EXPECT_FLOAT_EQ (curve.map_bipolar (0.0f), 2.0f * 63.0f / 127.0f - 1.0f);
        EXPECT_FLOAT_EQ (curve.map_bipolar (1.0f), 1.0f);
    }

    int changes = 0;
    Receiver listener;
    curve.on_change.add_connection (&listener, [&] { ++changes; });
    tree.setProperty ("OTHER", 1, nullptr);
    EXPECT_EQ (changes, 0);

    const auto inverted = curve_of ({ { 0.0f, 1.0f }, { 1.0f, 0.0f } });
    tree.setProperty ("LINEAR_CURVE", inverted.to_value_tree(), nullptr);
    EXPECT_EQ (changes, 1);
    {
        test::RealtimeGuard guard;
        EXPECT_FLOAT_EQ (curve.map (0.0f), 1.0f);
        EXPECT_FLOAT_EQ (curve.map (1.0f), 0.0f);
    }

    // A removed property reads as the straight line again.
    tree.removeProperty ("LINEAR_CURVE", nullptr);
    EXPECT_EQ (changes, 2);
    EXPECT_FLOAT_EQ (curve.map (1.0f), 1.0f);

    // A curve made on a tree that already holds a value starts with it.
    tree.setProperty ("LINEAR_CURVE", inverted.to_value_tree(), nullptr);
    LinearCurve second (tree, nullptr, "LINEAR_CURVE");
    EXPECT_FLOAT_EQ (second.map (0.0f), 1.0f);
    listener.unlink_all();
}

TEST (LinearCurve, AnEditWhileTheAudioThreadHoldsTheSpinWordWaitsForTheNextTry)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    juce::ValueTree tree ("EXP");
    LinearCurve curve (tree, nullptr, "E1Curve");
    const auto inverted = curve_of ({ { 0.0f, 1.0f }, { 1.0f, 0.0f } });
    tree.setProperty ("E1Curve", inverted.to_value_tree(), nullptr);
    {
        // While the data's spin lock is held, map still returns the old straight line's 1.0. Once
        // the lock is free, the next map returns the inverted curve's 0.
        const juce::SpinLock::ScopedLockType busy (curve.data.get_lock());
        EXPECT_FLOAT_EQ (curve.map (1.0f), 1.0f) << "the audio side keeps the value it had";
    }
    EXPECT_FLOAT_EQ (curve.map (1.0f), 0.0f);
}
}
