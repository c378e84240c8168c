/*
 * Exercises the Layoutable behaviour of TestWidget: margin placement inside a cell, justified
 * squares, attaching children, help and title texts, string parameters by key and by value down a
 * subtree, greying out with its effect, alpha and drawing, the look-and-feel trash-cursor flag,
 * and the destruction signal. Most tests call one method on a fresh widget and compare its bounds,
 * texts or flags, and several put cases in a table.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/LookAndFeel.h"

namespace vexa
{
namespace
{
using LayoutableTest = test::EditorTest;
using test::TestWidget;

// Sets only the margin fields, each a fraction of the cell: L, R and S of its width, T, B and V of
// its height, A of both.
LayoutGeometry margins (float l, float r, float t, float b, float s = 0, float v = 0, float a = 0)
{
    LayoutGeometry g;
    g.L = l, g.R = r, g.T = t, g.B = b, g.S = s, g.V = v, g.A = a;
    return g;
}
}

TEST_F (LayoutableTest, MarginsPlaceTheChildInsideItsCellNeverNegative)
{
    struct Case { const char* what; LayoutGeometry g; juce::Rectangle<int> expected; };
    // In the cell (10, 20, 100, 50), S = 0.25 takes 25 from each side, giving x 35 and width 50.
    // In the last case, L + R = 1.4 would remove 140 of the 100 width, so the width stays 0 at x =
    // 10 + 70 = 80, and the height stays 0 at y = 20 + 30 = 50.
    const Case cases[] = {
        { "none", margins (0, 0, 0, 0), { 10, 20, 100, 50 } },
        { "left and top", margins (0.1f, 0, 0.2f, 0), { 20, 30, 90, 40 } },
        { "symmetric", margins (0, 0, 0, 0, 0.25f, 0.1f), { 35, 25, 50, 40 } },
        { "all sides", margins (0, 0, 0, 0, 0, 0, 0.1f), { 20, 25, 80, 40 } },
        { "fractions truncate", margins (0.019f, 0.019f, 0, 0), { 11, 20, 98, 50 } },
        { "whole width", margins (0.5f, 0.5f, 0, 0), { 60, 20, 0, 50 } },
        { "more than the cell", margins (0.7f, 0.7f, 0.6f, 0.9f), { 80, 50, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        TestWidget w (c.g);
        set_bounds_inside_margins (&w, { 10, 20, 100, 50 });
        EXPECT_EQ (w.getBounds(), c.expected) << c.what;
    }

    // A component that is not Layoutable gets the whole cell.
    juce::Component plain;
    set_bounds_inside_margins (&plain, { 1, 2, 3, 4 });
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (1, 2, 3, 4)) << "a plain component fills its cell";
}

TEST_F (LayoutableTest, JustifiedSquare)
{
    struct Case { float h, v; juce::Rectangle<int> expected; };
    const juce::Rectangle<int> wide (10, 10, 101, 40), tall (0, 0, 40, 101);
    // The square's side is the shorter side, 40. Any of -1 or -3 pushes it to the start, and 1
    // pushes it to the end at 10 + 101 - 40 = 71.
    const Case cases[] = {
        { 0, 0, { 40, 10, 40, 40 } },       // centred; (101 - 40) / 2 truncates to 30
        { -1, 0, { 10, 10, 40, 40 } },      { -3, 0, { 10, 10, 40, 40 } },
        { 1, 0, { 71, 10, 40, 40 } },       { 0.5f, 0, { 10, 10, 101, 40 } },  // not a justification: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ (justified_square (wide, c.h, c.v), c.expected) << c.h;
    // With v = 1 the square goes to the bottom: 101 - 40 = 61.
    EXPECT_EQ (justified_square (tall, 0, 1), juce::Rectangle<int> (0, 61, 40, 40));
    EXPECT_EQ (justified_square (tall, 0, -1), juce::Rectangle<int> (0, 0, 40, 40));
}

TEST_F (LayoutableTest, FirstPlacementShowsTheChildLaterMovesKeepItsVisibility)
{
    TestWidget a, b, child;
    a.id = "a";
    b.id = "b";
    a.add_child (&child, true);
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (child.getParentComponent(), &a);
    EXPECT_EQ (child.parent_id, "a");

    // Hidden before the move, to show that a second placement does not make the child visible
    // again.
    child.setVisible (false);
    b.add_child (&child, true);
    EXPECT_FALSE (child.isVisible());
    EXPECT_EQ (child.getParentComponent(), &b);
    EXPECT_EQ (a.getNumChildComponents(), 0);

    // With false the child is taken from its parent, while parent_id still records "a".
    a.add_child (&child, false);
    EXPECT_EQ (child.getParentComponent(), nullptr) << "detached and linked only";
    EXPECT_EQ (child.parent_id, "a");
}

TEST_F (LayoutableTest, HelpTextFollowsHelpElseTooltipAndTitleIsNotReplaced)
{
    TestWidget w;
    w.desc = "Cutoff";
    w.set_tooltip ("The filter's cutoff");
    // The title is taken from desc when the tooltip is set; help text falls back to the tooltip
    // while help is empty.
    EXPECT_EQ (w.getTitle(), "Cutoff");
    EXPECT_EQ (w.getHelpText(), "The filter's cutoff");

    w.help = "Drag up and down";
    w.desc = "Other";
    w.apply_texts();
    EXPECT_EQ (w.getHelpText(), "Drag up and down");
    EXPECT_EQ (w.getTitle(), "Cutoff") << "an existing title stays";
    EXPECT_EQ (w.getDescription(), "Other");
}

TEST_F (LayoutableTest, StringParametersByKeyAndByValueInTheTree)
{
    TestWidget parent, child, grandchild;
    parent.addChildComponent (child);
    child.addChildComponent (grandchild);
    juce::Component plain;
    TestWidget below_plain;
    child.addChildComponent (plain);
    plain.addChildComponent (below_plain);

    // set_property returns true only when the text changes, and false for a key it does not have.
    EXPECT_TRUE (child.set_property ("frame_clr", "block_acc"));
    EXPECT_FALSE (child.set_property ("frame_clr", "block_acc")) << "same text: no change";
    EXPECT_FALSE (child.set_string_param ("no_such_key", "x"));
    grandchild.set_string_param ("frame_clr2", "block_acc");
    below_plain.set_string_param ("frame_clr", "block_acc");
    parent.set_string_param ("tooltip", "block_acc");

    // Replaces the value "block_acc" under any key, frame_clr and frame_clr2 alike, in child and
    // its Layoutable descendants; the walk stops at a plain juce::Component.
    Layoutable::set_string_param_in_tree (&child, "block_acc", "block_left_acc", true);
    EXPECT_EQ (child.frame_clr.name, "block_left_acc");
    EXPECT_EQ (grandchild.frame_clr2.name, "block_left_acc");
    EXPECT_EQ (below_plain.frame_clr.name, "block_acc") << "below a plain component nothing changes";
    EXPECT_EQ (parent.tooltip, "block_acc") << "only the given subtree";
    // frame_clr resolves its colour from its name each time it is read.
    EXPECT_EQ (child.frame_clr.get().getARGB(), 0xff22afbeu) << "the new name shows at the next use";
}

TEST_F (LayoutableTest, GreyingOutSetsEffectAndAlpha)
{
    TestWidget parent, child;
    parent.addChildComponent (child);
    parent.gray_out_alpha = 0.5f;

    parent.set_greyed_out (true);
    // Greying out twice leaves one effect and the same alpha.
    parent.set_greyed_out (true);
    EXPECT_NE (parent.getComponentEffect(), nullptr);
    EXPECT_NEAR (parent.getAlpha(), 0.5f, 0.01f);
    // is_greyed_out looks at ancestors, while the child's own flag stays false.
    EXPECT_TRUE (child.is_greyed_out()) << "below a greyed-out ancestor";
    EXPECT_FALSE (child.greyed_out);

    ColourRegistry::high_contrast = true;
    // With high contrast on, a greyed-out widget's alpha is 0.9, not its gray_out_alpha; the
    // child's own alpha stays 1.
    parent.apply_alpha (true);
    EXPECT_NEAR (parent.getAlpha(), 0.9f, 0.01f);
    EXPECT_NEAR (child.getAlpha(), 1.0f, 0.01f);

    parent.set_greyed_out (false);
    EXPECT_EQ (parent.getComponentEffect(), nullptr);
    EXPECT_NEAR (parent.getAlpha(), 1.0f, 0.01f);
    EXPECT_FALSE (child.is_greyed_out());
}

TEST_F (LayoutableTest, GreyedOutWidgetIsDrawnDesaturated)
{
    TestWidget w;
    w.setBounds (0, 0, 20, 10);
    w.frame_type = "fill";
    w.frame_clr.name = "red";
    w.set_greyed_out (true);
    juce::Image image (juce::Image::ARGB, 20, 10, true);
    {
        juce::Graphics g (image);
        w.paintEntireComponent (g, true);
    }
    const auto p = image.getPixelAt (5, 5);
    // Equal channels mean the red fill came out grey, and the non-zero alpha shows something was
    // drawn.
    EXPECT_EQ (p.getRed(), p.getGreen());
    EXPECT_EQ (p.getGreen(), p.getBlue());
    EXPECT_GT (p.getAlpha(), 0);
}

TEST_F (LayoutableTest, TrashCursorFlagReachesTheEditorsLookAndFeel)
{
    LookAndFeel laf;
    TestWidget parent, child;
    parent.addChildComponent (child);
    parent.setLookAndFeel (&laf);
    // The child sets no look and feel of its own, so the flag reaches the one it inherits from its
    // parent.
    child.set_look_and_feel_flag (true);
    EXPECT_TRUE (laf.trash_cursor_wanted);
    child.set_look_and_feel_flag (false);
    EXPECT_FALSE (laf.trash_cursor_wanted);
    parent.setLookAndFeel (nullptr);
}

TEST_F (LayoutableTest, DestructionAnnouncesItselfFirst)
{
    struct Listener : Receiver { ~Listener() override { unlink_all(); } } listener;
    juce::String seen;
    {
        TestWidget w;
        w.id = "knob";
        // The signal fires while the widget's fields are still readable, so the slot sees the id
        // "knob".
        w._on_dtor.add_connection (&listener, [&seen, &w] { seen = w.id; });
    }
    EXPECT_EQ (seen, "knob");
}
}
