/*
 * Drives LinearCurveWidget with mouse events through the desktop and checks the x/y points it
 * writes into a ValueTree property. It also checks the undo step each gesture records and that
 * undo brings back the starting curve. curve_var packs point pairs into the stored form and
 * CurveRig reads them back through LinearCurveData, so every check looks at what was written
 * rather than at the widget. A second test shows that a widget given no undo manager changes
 * nothing, and that unreadable stored data is drawn as the straight line.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/LinearCurveWidget.h"
#include "ui/widgets/MouseGestureKit.h"

#include "core/InstanceLog.h"
#include "core/LinearCurve.h"
#include "core/VexaUndoManager.h"

namespace vexa::test
{
namespace
{
using Points = std::vector<std::pair<float, float>>;

const juce::Identifier curve_id { "LINEAR_CURVE" };

juce::var curve_var (const Points& points)
{
    // Cleared so the result holds exactly the given pairs, whatever a default LinearCurveData
    // starts with.
    LinearCurveData data;
    data.x.clearQuick();
    data.y.clearQuick();
    for (auto [x, y] : points)
    {
        data.x.add (x);
        data.y.add (y);
    }
    return data.to_value_tree();
}

// Members are declared so that the log, undo manager and tree exist before the widget that takes
// them, and the widget is destroyed first.
struct CurveRig
{
    explicit CurveRig (const Points& start)
    {
        // Written with no undo manager, so the undo list starts empty and afterwards holds only
        // the gesture's step.
        tree.setProperty (curve_id, curve_var (start), nullptr);
        // Dots of 5 px: their top-left corners span 195 x 95.
        widget.setBounds (0, 0, 200, 100);
    }
    Points points() const
    {
        const auto data = LinearCurveData::from_value_tree (tree[curve_id]);
        Points result;
        for (int i = 0; i < data.x.size(); ++i)
            result.push_back ({ data.x[i], data.y[i] });
        return result;
    }

    InstanceLog log;
    VexaUndoManager undo { log.id, 30000, 500 };
    juce::ValueTree tree { "KEYTRACK" };
    LinearCurveWidget widget { nullptr, tree, curve_id, &undo };
};

void expect_points (const Points& got, const Points& want, const juce::String& name)
{
    ASSERT_EQ (got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_NEAR (got[i].first, want[i].first, 1e-5f) << name << " point " << i;
        EXPECT_NEAR (got[i].second, want[i].second, 1e-5f) << name << " point " << i;
    }
}

const Points line { { 0, 0 }, { 1, 1 } };
const Points middle { { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 } };
}

using LinearCurveWidgetTest = EditorTest;

TEST_F (LinearCurveWidgetTest, GesturesEditTheCurveInOneUndoStepEach)
{
    struct Case
    {
        const char* name;
        Points start;
        juce::Point<float> press;  // normalised point plus a pixel offset below
        juce::Point<float> offset;
        juce::Point<float> to;  // normalised; none for a double-click
        bool double_click;
        Points want;
        const char* step;  // nullptr: no step at all
    };
    const Case cases[] = {
        // 19 px from the dot's corner grabs it; 21 px adds a point there instead.
        { "grab_within_20px", middle, { 0.5f, 0.5f }, { 10, 9 }, { 0.3f, 0.8f }, false, { { 0, 0 }, { 0.3f, 0.8f }, { 1, 1 } }, "Drag map-point" },
        { "add_beyond_20px", middle, { 0.5f, 0.5f }, { 11, 10 }, { 0.7f, 0.2f }, false,
          { { 0, 0 }, { 0.5f, 0.5f }, { 0.7f, 0.2f }, { 1, 1 } }, "Add map-point" },
        { "add_then_drag", line, { 0.5f, 0.9f }, {}, { 0.6f, 0.4f }, false, { { 0, 0 }, { 0.6f, 0.4f }, { 1, 1 } }, "Add map-point" },
        // An inner point stops 0.001 short of its neighbours.
        { "stops_short_right", middle, { 0.5f, 0.5f }, {}, { 1.3f, 0.5f }, false, { { 0, 0 }, { 0.999f, 0.5f }, { 1, 1 } }, "Drag map-point" },
        { "stops_short_left", middle, { 0.5f, 0.5f }, {}, { -0.2f, 0.25f }, false, { { 0, 0 }, { 0.001f, 0.25f }, { 1, 1 } }, "Drag map-point" },
        { "end_moves_vertically", middle, { 1, 1 }, {}, { 0.4f, 0.3f }, false, { { 0, 0 }, { 0.5f, 0.5f }, { 1, 0.3f } }, "Drag map-point" },
        { "first_moves_vertically", line, { 0, 0 }, {}, { 0.4f, 0.6f }, false, { { 0, 0.6f }, { 1, 1 } }, "Drag map-point" },
        { "double_click_end_keeps", middle, { 1, 1 }, {}, {}, true, middle, nullptr },
        { "double_click_inner_removes", middle, { 0.5f, 0.5f }, { 3, 3 }, {}, true, line, "Remove map-point" },
    };
    for (const auto& c : cases)
    {
        CurveRig rig (c.start);
        DesktopMouse mouse (rig.widget);
        ASSERT_TRUE (mouse.ok());
        // The offset is in pixels, added after conversion: 10 + 9 = 19 px from the corner in the
        // grab case against 11 + 10 = 21 px in the add case.
        const auto at = rig.widget.to_pixels (c.press.x, c.press.y) + c.offset;
        if (c.double_click)
        {
            mouse.double_click (at);
        }
        else
        {
            const auto to = rig.widget.to_pixels (c.to.x, c.to.y);
            mouse.press (at);
            // A halfway drag first, so the widget sees movement before the final position.
            mouse.drag ((at + to) / 2.0f);
            mouse.drag (to);
            mouse.release (to);
        }
        expect_points (rig.points(), c.want, c.name);
        // Exactly one description per gesture, or none when the case gives no step.
        EXPECT_EQ (rig.undo.getUndoDescriptions(), c.step != nullptr ? juce::StringArray (c.step) : juce::StringArray()) << c.name;
        EXPECT_EQ (rig.widget.drag_index, -1) << c.name;
        save_screenshot (render (rig.widget), juce::String ("curve_") + c.name);
        // Undo runs even when nothing was recorded; the curve must then still equal the start.
        rig.undo.undo();
        expect_points (rig.points(), c.start, juce::String (c.name) + " undone");
    }
}

TEST_F (LinearCurveWidgetTest, ReadOnlyWithoutUndoAndMalformedDataShowsTheLine)
{
    juce::ValueTree tree ("KEYTRACK");
    tree.setProperty (curve_id, juce::Array<juce::var> { "LINEAR_CURVE_ID", 3, 0, 0, 1, 1 }, nullptr);
    const auto before = tree[curve_id];
    LinearCurveWidget widget (nullptr, tree, curve_id, nullptr);
    widget.setBounds (0, 0, 200, 100);
    DesktopMouse mouse (widget);
    mouse.press (widget.to_pixels (0.5f, 0.9f));
    mouse.drag (widget.to_pixels (0.2f, 0.2f));
    mouse.release (widget.to_pixels (0.2f, 0.2f));
    mouse.double_click (widget.to_pixels (0, 0));
    // equalsWithSameType also compares the value's type, so a rewrite of equal contents in another
    // form would fail too.
    EXPECT_TRUE (tree[curve_id].equalsWithSameType (before));

    // A count that does not match draws the straight line: ink at both ends' dots.
    const auto image = render (widget);
    const auto dot = widget.dot_clr.get().getARGB();
    // By the rig's layout the 5 px dots for (0, 0) and (1, 1) have corners at (0, 95) and (195,
    // 0), so these pixels lie inside them.
    EXPECT_EQ (argb_at (image, 2, 97), dot);
    EXPECT_EQ (argb_at (image, 197, 2), dot);
}
}
