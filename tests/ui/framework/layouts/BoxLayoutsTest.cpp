/*
 * Tests the box layouts by the bounds they give their children. H_Layout shares width by each
 * child's W, and V_Layout shares height by H. FixedPosLayout places children by fractions of its
 * size, Layered_Layout stacks them with an optional inset, and ArcLayout sets them along an arc.
 * The helpers build TestWidget children with given weights, lay them out in a container of a given
 * size, and collect their widths or heights. The last test checks background and selection
 * painting by sampling rendered pixels.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/layouts/BoxLayouts.h"

#include <memory>
#include <vector>

namespace vexa
{
namespace
{
using BoxLayoutsTest = test::EditorTest;
using test::TestWidget;

// Only W and H are set; every other field keeps its default.
LayoutGeometry weights (float w, float h)
{
    LayoutGeometry g;
    g.W = w;
    g.H = h;
    return g;
}

// Children with the given weights (W for rows, H for columns) in a container of that size.
template <typename Layout>
std::vector<juce::Rectangle<int>> place (const std::vector<float>& child_weights, int w, int h, bool rows)
{
    // The layout's own geometry is empty; only the children's weights decide the split.
    Layout layout (nullptr, LayoutGeometry {});
    std::vector<std::unique_ptr<TestWidget>> children;
    for (float weight : child_weights)
    {
        // The unused axis gets weight 1, so only the tested axis differs between children.
        children.push_back (std::make_unique<TestWidget> (rows ? weights (weight, 1) : weights (1, weight)));
        layout.addChildComponent (*children.back());
    }
    layout.setBounds (0, 0, w, h);
    layout.resized();
    std::vector<juce::Rectangle<int>> bounds;
    for (auto& c : children)
        bounds.push_back (c->getBounds());
    return bounds;
}

std::vector<int> widths (const std::vector<juce::Rectangle<int>>& r)
{
    std::vector<int> out;
    for (auto& b : r)
        out.push_back (b.getWidth());
    return out;
}

std::vector<int> heights (const std::vector<juce::Rectangle<int>>& r)
{
    std::vector<int> out;
    for (auto& b : r)
        out.push_back (b.getHeight());
    return out;
}
}

TEST_F (BoxLayoutsTest, RowSharesAreProportionsOfWhatIsLeft)
{
    struct Case { const char* what; std::vector<float> weights; int width; std::vector<int> expected; };
    const Case cases[] = {
        { "thirds", { 1, 1, 1 }, 100, { 33, 33, 34 } },
        { "single child takes all", { 0.2f }, 100, { 100 } },
        { "weighted", { 1, 3 }, 100, { 25, 75 } },
        { "tiny share is 0 in a row", { 0.001f, 1, 1 }, 100, { 0, 50, 50 } },
        { "zero weights", { 0, 0, 0 }, 90, { 0, 0, 90 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (widths (place<H_Layout> (c.weights, c.width, 10, true)), c.expected) << c.what;

    const auto thirds = place<H_Layout> ({ 1, 1, 1 }, 100, 10, true);
    // The third child starts where the first two end, at 33 + 33 = 66.
    EXPECT_EQ (thirds[2], juce::Rectangle<int> (66, 0, 34, 10));
}

TEST_F (BoxLayoutsTest, ColumnSharesKeepOnePixelAndStopAtZeroWeight)
{
    struct Case { const char* what; std::vector<float> weights; int height; std::vector<int> expected; };
    const Case cases[] = {
        { "thirds", { 1, 1, 1 }, 100, { 33, 33, 34 } },
        { "tiny share gets 1 px", { 0.001f, 1, 1 }, 100, { 1, 49, 50 } },
        { "tiny last takes the rest", { 1, 0.001f }, 100, { 99, 1 } },
        { "children after the weight runs out are not placed", { 1, 1, 0 }, 100, { 50, 50, 0 } },
        { "a zero weight before more weight gets 1 px", { 1, 0, 1 }, 100, { 50, 1, 49 } },
        { "zero weights", { 0, 0 }, 50, { 1, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (heights (place<V_Layout> (c.weights, 10, c.height, false)), c.expected) << c.what;
}

TEST_F (BoxLayoutsTest, InvisibleChildrenKeepTheirShare)
{
    // a is never made visible, yet it still takes half the width.
    H_Layout row (nullptr, {});
    TestWidget a, b;
    row.addChildComponent (a);
    row.addAndMakeVisible (b);
    row.setBounds (0, 0, 100, 10);
    EXPECT_EQ (a.getWidth(), 50);
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (50, 0, 50, 10));
}

TEST_F (BoxLayoutsTest, FixedPositionsAndLayers)
{
    FixedPosLayout fixed (nullptr, {});
    LayoutGeometry centred, placed;
    // X = -1 centres: the width is 0.5 × 200 = 100 at x (200 − 100) / 2 = 50, and y = 0.25 × 100 =
    // 25.
    centred.X = -1, centred.W = 0.5f, centred.H = 0.5f, centred.Y = 0.25f;
    placed.X = 0.1f, placed.Y = 0.2f, placed.W = 0.3f, placed.H = 0.4f;
    TestWidget a (centred), b (placed);
    fixed.addChildComponent (a);
    fixed.addChildComponent (b);
    fixed.setBounds (0, 0, 200, 100);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (50, 25, 100, 50));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (20, 20, 60, 40));

    Layered_Layout layers (nullptr, {});
    juce::Component plain;
    TestWidget inset (LayoutGeometry { 1, 1, 0, 0, 0, 0, 0.1f });
    layers.addChildComponent (plain);
    layers.addChildComponent (inset);
    layers.setBounds (0, 0, 50, 20);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 50, 20));
    // An inset of 0.1 takes 10% off each side: 50 × 0.1 = 5 and 20 × 0.1 = 2, leaving 40 × 16. A
    // plain Component fills the whole layout.
    EXPECT_EQ (inset.getBounds(), juce::Rectangle<int> (5, 2, 40, 16));
}

TEST_F (BoxLayoutsTest, ArcPlacesChildrenSymmetricallyOnTheArc)
{
    ArcLayout arc (nullptr);
    TestWidget a, b, c;
    for (auto* child : { &a, &b, &c })
        arc.addChildComponent (child);
    arc.setBounds (0, 0, 300, 100);

    // At 300 × 100 the middle child is 0.9 × height = 90 square, centred at x 150 with its top at
    // y 5.
    EXPECT_EQ (b.getWidth(), (int) (100 * 0.9f));
    EXPECT_EQ (b.getHeight(), 90);
    EXPECT_EQ (b.getBounds().getCentreX(), 150) << "the middle child sits at the top of the arc";
    EXPECT_EQ (b.getY(), 5) << "the arc's top touches the vertical middle";
    EXPECT_EQ (a.getY(), c.getY());
    EXPECT_GT (a.getY(), b.getY());
    EXPECT_NEAR (150 - a.getBounds().getCentreX(), c.getBounds().getCentreX() - 150, 1);
}

TEST_F (BoxLayoutsTest, BackgroundAndSelectionBrackets)
{
    H_Layout row (nullptr, {});
    row.setBounds (0, 0, 60, 30);
    row.back_clr.name = "acc_2";
    EXPECT_EQ (test::argb_at (test::render (row), 30, 15), 0xff18eaf1u);

    SelectableLayout<V_Layout> selectable (nullptr, {});
    selectable.setBounds (0, 0, 60, 30);
    selectable.back_clr.name = "acc_2";
    auto image = test::render (selectable);
    // The selectable layout stays transparent even with a background colour set.
    EXPECT_EQ (test::argb_at (image, 30, 15), 0u) << "a selectable layout fills no background";
    EXPECT_EQ (test::argb_at (image, 3, 0), 0u);

    selectable.select();
    image = test::render (selectable);
    test::save_screenshot (image, "selectable_layout_selected");
    EXPECT_EQ (test::argb_at (image, 3, 0), 0xffd3d3d3u) << "bracket in sel_indicator_default";
    EXPECT_EQ (test::argb_at (image, 56, 29), 0xffd3d3d3u);
    // Pixels near the corners are lit but the middle of the top edge is not, so only corner
    // brackets are drawn.
    EXPECT_EQ (test::argb_at (image, 30, 0), 0u) << "brackets, not a full outline";
}
}
