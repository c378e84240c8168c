/*
 * Checks MSEGDisplay, the editor of a list of points with x, level and curvature stored under
 * StateIds::MSEG in a ValueTree. Gesture tests press, drag and double-click through the desktop,
 * then compare the stored and displayed points, the single named undo step and the state after
 * undoing it. Other tests call the snapping and grid helpers directly and count subpaths of the
 * cached handle, dot, grid and area paths, including when those paths get rebuilt. MSEGRig fills
 * the tree without undo, stops the display's timer and sizes it to 400 x 200. picture applies the
 * page's sizes before painting over black.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/MSEGDisplay.h"
#include "ui/widgets/MouseGestureKit.h"

#include "core/InstanceLog.h"
#include "core/VexaUndoManager.h"
#include "ids/StateIds.h"

namespace vexa::test
{
namespace
{
using Shape = std::vector<MSEGPoint>;

struct MSEGRig
{
    explicit MSEGRig (const Shape& start)
    {
        // Stored with no undo manager, so the only undo description afterwards is the gesture's.
        tree.setProperty (StateIds::MSEG, MSEGData (start).to_var(), nullptr);
        // Stopped so no timer work runs between the test's own steps.
        display.stopTimer();
        // 400 x 200 with dots of 4 px: a margin of 2 and a drawing span of 396 x 196.
        display.setBounds (0, 0, 400, 200);
    }
    juce::Point<float> at (float x, float y) const { return display.to_pixels (x, y); }
    // Reads the tree, while display.points is what the display holds; the gesture test compares
    // both.
    Shape shape() const { return MSEGData::from_value_tree (tree[StateIds::MSEG]).points; }

    InstanceLog log;
    VexaUndoManager undo { log.id, 30000, 500 };
    juce::ValueTree tree { "CFO" };
    MSEGDisplay display { nullptr, tree, &undo };
};

void expect_shape (const Shape& got, const Shape& want, const juce::String& name)
{
    ASSERT_EQ (got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_NEAR (got[i].x, want[i].x, 1e-5f) << name << " point " << i;
        EXPECT_NEAR (got[i].y, want[i].y, 1e-5f) << name << " point " << i;
        EXPECT_NEAR (got[i].curve, want[i].curve, 1e-5f) << name << " point " << i;
    }
}

// As the editor shows it: over the panel's black, with the page layout's sizes.
juce::Image picture (MSEGDisplay& display)
{
    display.dot_size = 0.03f;
    display.thick = 0.005f;
    display.snap_thick = 0.2f;
    // Called directly so the paths are rebuilt with these sizes; the bounds stay the same, so
    // setBounds would not trigger it.
    display.resized();
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    display.paintEntireComponent (g, true);
    return image;
}

int count_subpaths (const juce::Path& path)
{
    int n = 0;
    for (juce::Path::Iterator it (path); it.next();)
        n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    return n;
}

const Shape ramp { { 0, 0, 0 }, { 1, 1, 0 } };
const Shape mid_point { { 0, 0, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } };
}

using MSEGDisplayTest = EditorTest;

// Each gesture, fed through the desktop's mouse handling, writes exactly these points as one
// named undo step, and undoing it restores the shape it started from.
TEST_F (MSEGDisplayTest, GesturesEditThePointsInOneUndoStepEach)
{
    enum Kind { drag, double_click };
    struct Case
    {
        const char* name;
        Shape start;
        int hsnap;
        Kind kind;
        juce::Point<float> from;  // normalised
        juce::Point<float> to;
        juce::ModifierKeys buttons;
        float pixels_down;  // for curvature drags: pixels straight down from the press
        Shape want;
        const char* step;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto shift_left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // With hsnap 4 a bars click at x 0.3 covers the step from 0.25 to 0.5. Points at the ramp's
    // own levels 0.25 and 0.5 keep its edges, and a flat top at the clicked 0.8 lies between them,
    // six points in all. Dragging on to 0.6 covers the next step too, so the top extends to 0.75.
    const Case cases[] = {
        // Adding keeps hold of the new point: x snaps to 5/8, the level to the magnet's 6/12.
        { "add_then_drag", ramp, 8, drag, { 0.3f, 0.8f }, { 0.62f, 0.505f }, left, 0,
          { { 0, 0, 0 }, { 0.625f, 0.5f, 0 }, { 1, 1, 0 } }, "Add MSEG-point" },
        { "move_point", mid_point, 4, drag, { 0.5f, 0.5f }, { 0.26f, 0.75f }, left, 0,
          { { 0, 0, 0 }, { 0.25f, 0.75f, 0 }, { 1, 1, 0 } }, "Drag MSEG-point in MSEG" },
        // The end points keep their x and are pulled to each other's level when close.
        { "move_first_point", ramp, 4, drag, { 0, 0 }, { 0.3f, 0.97f }, left, 0, { { 0, 1, 0 }, { 1, 1, 0 } },
          "Drag MSEG-point in MSEG" },
        { "bars_right_click", ramp, 4, drag, { 0.3f, 0.8f }, { 0.3f, 0.8f }, right, 0,
          { { 0, 0, 0 }, { 0.25f, 0.25f, 0 }, { 0.25f, 0.8f, 0 }, { 0.5f, 0.8f, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }, "Set MSEG-bars" },
        { "bars_shift_click", ramp, 4, drag, { 0.3f, 0.8f }, { 0.3f, 0.8f }, shift_left, 0,
          { { 0, 0, 0 }, { 0.25f, 0.25f, 0 }, { 0.25f, 0.8f, 0 }, { 0.5f, 0.8f, 0 }, { 0.5f, 0.5f, 0 }, { 1, 1, 0 } }, "Set MSEG-bars" },
        // Painting on: each drag position sets the step under the pointer, all in the one step.
        { "bars_painted_across", ramp, 4, drag, { 0.3f, 0.8f }, { 0.6f, 0.8f }, right, 0,
          { { 0, 0, 0 }, { 0.25f, 0.25f, 0 }, { 0.25f, 0.8f, 0 }, { 0.5f, 0.8f, 0 }, { 0.75f, 0.8f, 0 }, { 0.75f, 0.75f, 0 }, { 1, 1, 0 } },
          "Set MSEG-bars" },
        { "right_click_without_snap", ramp, -1, drag, { 0.3f, 0.8f }, { 0.3f, 0.8f }, right, 0,
          { { 0, 0, 0 }, { 0.3f, 0.8f, 0 }, { 1, 1, 0 } }, "Add MSEG-point" },
        // The ramp's handle sits in its middle; 10 px down on a 200 px editor is 6 * 10 / 200.
        { "bend_rising", ramp, 8, drag, { 0.5f, 0.5f }, {}, left, 10, { { 0, 0, 0.3f }, { 1, 1, 0 } }, "Move MSEG-curvature point" },
        { "bend_falling", { { 0, 1, 0 }, { 1, 0, 0 } }, 8, drag, { 0.5f, 0.5f }, {}, left, 10, { { 0, 1, -0.3f }, { 1, 0, 0 } },
          "Move MSEG-curvature point" },
        { "bend_clamped", ramp, 8, drag, { 0.5f, 0.5f }, {}, left, -300, { { 0, 0, -4 }, { 1, 1, 0 } }, "Move MSEG-curvature point" },
        { "remove_inner_point", mid_point, 8, double_click, { 0.5f, 0.5f }, {}, left, 0, ramp, "Remove MSEG-point" },
        // The first point stays at x 0 and takes its neighbour's level.
        { "remove_first_point", ramp, 8, double_click, { 0, 0 }, {}, left, 0, { { 0, 1, 0 }, { 1, 1, 0 } }, "Remove MSEG-point" },
    };
    for (const auto& c : cases)
    {
        MSEGRig rig (c.start);
        rig.display.set_hsnap (c.hsnap);
        DesktopMouse mouse (rig.display);
        ASSERT_TRUE (mouse.ok());
        const auto from = rig.at (c.from.x, c.from.y);
        if (c.kind == double_click)
        {
            mouse.double_click (from);
        }
        else
        {
            // A curvature drag moves straight down from the press; bend_clamped moves 300 px up, 6
            // * -300 / 200 = -9, which the expected shape holds at -4.
            const auto to = c.pixels_down != 0 ? from.translated (0, c.pixels_down) : rig.at (c.to.x, c.to.y);
            mouse.press (from, c.buttons);
            mouse.drag ((from + to) / 2.0f);
            mouse.drag (to);
            mouse.release (to);
        }
        expect_shape (rig.shape(), c.want, c.name);
        // The displayed points must match the stored ones after each gesture.
        expect_shape (rig.display.points.points, c.want, juce::String (c.name) + " shown");
        EXPECT_EQ (rig.undo.getUndoDescriptions(), juce::StringArray (c.step)) << c.name;
        EXPECT_EQ (rig.display.drag_index, -1) << c.name;
        save_screenshot (picture (rig.display), juce::String ("mseg_") + c.name);
        rig.undo.undo();
        expect_shape (rig.shape(), c.start, juce::String (c.name) + " undone");
    }
}

// With no undo manager the gestures must not even create the property, and the display keeps
// showing a ramp although the tree holds no shape.
TEST_F (MSEGDisplayTest, WithoutAnUndoManagerTheEditorOnlyDisplays)
{
    InstanceLog log;
    juce::ValueTree tree ("CFO");
    MSEGDisplay display (nullptr, tree, nullptr);
    display.stopTimer();
    display.setBounds (0, 0, 400, 200);
    DesktopMouse mouse (display);
    mouse.press (display.to_pixels (0.3f, 0.8f));
    mouse.drag (display.to_pixels (0.6f, 0.2f));
    mouse.release (display.to_pixels (0.6f, 0.2f));
    mouse.double_click (display.to_pixels (0, 0));
    EXPECT_FALSE (tree.hasProperty (StateIds::MSEG));
    expect_shape (display.points.points, ramp, "read-only");
}

TEST_F (MSEGDisplayTest, VerticalMagnetPullsLevelsOntoNearGridLines)
{
    struct Case { int vsnap; float y, want; };
    // With 12 lines the reach is min(0.05, 0.2 / 12); with 4 it is 0.05.
    const Case cases[] = { { 12, 0.49f, 0.5f }, { 12, 0.47f, 0.47f }, { 12, 0.99f, 1.0f }, { 4, 0.21f, 0.25f },
                           { 4, 0.19f, 0.19f }, { -1, 0.49f, 0.49f }, { 1, 0.01f, 0.01f } };
    // Reach worked through: with 12 lines it is 0.2 / 12 ≈ 0.0167, so 0.49, 0.01 from 0.5, snaps,
    // while 0.47, 0.03 from 0.5 and 0.053 from 5/12, stays. With 4 lines the reach of 0.05 takes
    // 0.21 to 0.25 but not 0.19. vsnap -1 and 1 leave every level alone.
    MSEGRig rig (ramp);
    for (const auto& c : cases)
    {
        rig.display.set_vsnap (c.vsnap);
        EXPECT_FLOAT_EQ (rig.display.apply_vertical_magnet (c.y), c.want) << c.vsnap << " " << c.y;
    }
}

TEST_F (MSEGDisplayTest, GridLinesWeighMoreOnLargerGroups)
{
    struct Case { int count; std::vector<int> heavy; std::vector<int> light; };
    const Case cases[] = {
        // Thirty steps group by 7 and 14: those lines outweigh the other even ones.
        { 30, { 0, 7, 14, 21, 28 }, { 2, 4, 6, 8, 10, 12, 16, 30 } },
        { 16, { 0, 8, 16 }, { 4, 12 } },
        { 12, { 0, 4, 8, 12 }, { 2, 6, 10 } },
        { 9, { 0, 3, 6, 9 }, { 1, 2, 4 } },
    };
    for (const auto& c : cases)
    {
        // grid_weights gives one weight per line, count + 1 of them with both ends included.
        const auto weights = MSEGDisplay::grid_weights (c.count);
        ASSERT_EQ ((int) weights.size(), c.count + 1);
        for (int h : c.heavy)
            for (int l : c.light)
                EXPECT_GT (weights[(size_t) h], weights[(size_t) l]) << c.count << ": " << h << " vs " << l;
        EXPECT_EQ (weights[1], 0) << c.count;
    }
    // A prime count has no divisor between 1 and itself, and every weight, end lines included,
    // comes out zero.
    for (int plain : { 7, 11, 13, 19 })
        for (int w : MSEGDisplay::grid_weights (plain))
            EXPECT_EQ (w, 0) << plain;

    // Below two the grid is off.
    MSEGRig rig (ramp);
    // One horizontal step and no vertical lines both leave the grid paths empty.
    rig.display.set_hsnap (1);
    rig.display.set_vsnap (-1);
    EXPECT_TRUE (rig.display.hsnap_path.isEmpty());
    EXPECT_TRUE (rig.display.vsnap_path.isEmpty());
    rig.display.set_vsnap (4);
    // Four vertical divisions give five lines, 0 to 4 inclusive.
    EXPECT_EQ (count_subpaths (rig.display.vsnap_path), 5);
}

// Expected handle rings: one on the ramp's single segment, none for flat and square, two for tri
// and four for sine, with one dot per point in each shape.
TEST_F (MSEGDisplayTest, HandleRingsOnlyOnSegmentsThatChangeInBothDirections)
{
    struct Case { const char* name; Shape shape; int rings; };
    const Case cases[] = {
        { "ramp", ramp, 1 },
        { "flat", MSEGData::create_flat_shape().points, 0 },
        { "square", MSEGData::create_square_shape().points, 0 },
        { "tri", MSEGData::create_tri_shape().points, 2 },
        { "sine", MSEGData::create_sine_shape().points, 4 },
    };
    for (const auto& c : cases)
    {
        MSEGRig rig (c.shape);
        EXPECT_EQ (count_subpaths (rig.display.handles_path), c.rings) << c.name;
        EXPECT_EQ (count_subpaths (rig.display.dots_path), (int) c.shape.size()) << c.name;
        save_screenshot (picture (rig.display), juce::String ("mseg_shape_") + c.name);
    }
}

TEST_F (MSEGDisplayTest, PathsAreBuiltOnReloadResizeAndSnapNeverInPaint)
{
    MSEGRig rig (MSEGData::create_sine_shape().points);
    // shape_builds counts path rebuilds; three renders must leave it and the grid path untouched.
    const int builds = rig.display.shape_builds;
    const auto grid = rig.display.hsnap_path;
    for (int i = 0; i < 3; ++i)
        render (rig.display);
    EXPECT_EQ (rig.display.shape_builds, builds);
    EXPECT_EQ (rig.display.hsnap_path, grid);

    // Setting the property directly rebuilds at once, giving the tri shape's two handle rings.
    rig.tree.setProperty (StateIds::MSEG, MSEGData::create_tri_shape().to_var(), nullptr);
    EXPECT_EQ (rig.display.shape_builds, builds + 1);
    EXPECT_EQ (count_subpaths (rig.display.handles_path), 2);
    // A new size rebuilds again, and an hsnap of 16 rebuilds the grid with 17 lines.
    rig.display.setBounds (0, 0, 300, 100);
    EXPECT_EQ (rig.display.shape_builds, builds + 2);
    rig.display.set_hsnap (16);
    EXPECT_EQ (count_subpaths (rig.display.hsnap_path), 17);
}

TEST_F (MSEGDisplayTest, BipolarAreaHangsFromTheMiddleLine)
{
    MSEGRig rig (ramp);
    for (bool bipolar : { false, true })
    {
        rig.display.set_bipolar (bipolar);
        juce::Path::Iterator it (rig.display.area_path);
        ASSERT_TRUE (it.next());
        // The area's first point lies at the span's bottom, 2 + 196 = 198, or for bipolar at its
        // middle, 2 + 98 = 100.
        EXPECT_FLOAT_EQ (it.y1, bipolar ? 100.0f : 198.0f);
        save_screenshot (picture (rig.display), bipolar ? "mseg_bipolar" : "mseg_unipolar");
    }
}
}
