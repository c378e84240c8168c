/*
 * Tests StripWidget_H, a horizontal strip of 3 slots, each 100 px wide, starting with two
 * TestWidgets named item0 and item1. A plus button fills the first free slot. Drags are fed by
 * calling the strip's mouseDown, mouseDrag and mouseUp directly with built events. The strip's
 * order, click and drag-out signals are only recorded, never acted on, so the items stay where
 * they were.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/StripWidget.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
struct Owner : Receiver
{
    ~Owner() override { unlink_all(); }
};

// An event at a point in c's coordinates that began at down.
juce::MouseEvent event_at (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    // The dragged flag is set whenever the point differs from where the press began.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, at != down);
}

// A horizontal strip of 3 slots, 100 px each, holding two items.
class StripWidgetTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        strip.setBounds (0, 0, 300, 40);
        for (int i = 0; i < 2; ++i)
        {
            auto item = std::make_unique<TestWidget>();
            item->setComponentID ("item" + juce::String (i));
            // Index -1 appends, so the items fill slots 0 and 1.
            ASSERT_TRUE (strip.insert_item (std::move (item), -1));
        }
        strip._on_item_changed_order.add_connection (&owner, [this] (int from, int to) { orders.push_back ({ from, to }); });
        strip._on_user_clicked_item.add_connection (&owner, [this] (int i) { clicks.add (i); });
        strip._on_item_dragged_out.add_connection (&owner, [this] (int i) { outs.add (i); });
    }
    // Unlinks before the base teardown so the signals can no longer reach this fixture's members.
    void TearDown() override
    {
        owner.unlink_all();
        EditorTest::TearDown();
    }

    // Press at from, drag through to, release there; all in strip coordinates.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::Component* pressed = nullptr)
    {
        // Events are built in the pressed component's coordinates, and the strip's own handlers
        // receive them, as when a child passes its mouse events on.
        auto& c = pressed != nullptr ? *pressed : static_cast<juce::Component&> (strip);
        const auto local_from = c.getLocalPoint (&strip, from), local_to = c.getLocalPoint (&strip, to);
        strip.mouseDown (event_at (c, local_from, local_from));
        // The midpoint step makes the move arrive in two drag events rather than one jump.
        strip.mouseDrag (event_at (c, (local_from + local_to) / 2.0f, local_from));
        strip.mouseDrag (event_at (c, local_to, local_from));
        strip.mouseUp (event_at (c, local_to, local_from));
    }

    Owner owner;
    StripWidget_H strip { nullptr, 3, "Add" };
    std::vector<std::pair<int, int>> orders;
    juce::Array<int> clicks, outs;
};
}

TEST_F (StripWidgetTest, PlusButtonTakesTheFirstFreeSlotAndHidesOnAFullStrip)
{
    EXPECT_TRUE (strip.plus_button.isVisible());
    // The first free slot is slot 2 at x 200. The button is 20 wide and the strip's full 40 high.
    EXPECT_EQ (strip.plus_button.getBounds(), juce::Rectangle<int> (200, 0, 20, 40));
    EXPECT_EQ (strip.items[1]->getBounds(), juce::Rectangle<int> (100, 0, 100, 40));
    EXPECT_TRUE (strip.insert_item (std::make_unique<TestWidget>(), 0));
    EXPECT_FALSE (strip.plus_button.isVisible());
    // A full strip refuses and leaves the item with the caller.
    auto extra = std::make_unique<TestWidget>();
    // Passing the pointer by reference lets a refused insert leave ownership with the caller.
    EXPECT_FALSE (strip.insert_item (extra, 0));
    EXPECT_NE (extra, nullptr);
    save_screenshot (render (strip), "strip_widget_full");
}

TEST_F (StripWidgetTest, MovesAndRemovesIgnoreIndicesOutOfRange)
{
    // Index 5 is past the end, -1 is negative, and index 2 is past the two items, so none of these
    // three calls changes anything.
    strip.move_item (0, 5);
    strip.move_item (-1, 0);
    strip.remove_item (2);
    EXPECT_EQ (strip.items[0]->getComponentID(), "item0");
    strip.move_item (0, 1);
    EXPECT_EQ (strip.items[0]->getComponentID(), "item1");
    strip.remove_item_with_id ("item0");
    EXPECT_EQ (strip.get_num_items(), 1);
    // A maximum of zero counts as full, which hides the plus button and refuses inserts.
    strip.set_max_items (0);
    EXPECT_FALSE (strip.plus_button.isVisible());
    EXPECT_FALSE (strip.insert_item (std::make_unique<TestWidget>(), 0));
}

TEST_F (StripWidgetTest, DragsReportOrderOrDragOutAndNeverMoveItemsThemselves)
{
    struct Case
    {
        const char* name;
        juce::Point<float> from, to;
        bool remove_on_drag_out;
        float allow_drag;
        std::vector<std::pair<int, int>> orders;
        juce::Array<int> outs;
    };
    const Case cases[] = {
        { "two pixels is no drag", { 50, 20 }, { 52, 20 }, false, 1.0f, {}, {} },
        { "own slot", { 50, 20 }, { 60, 20 }, false, 1.0f, { { 0, 0 } }, {} },
        { "to the end", { 50, 20 }, { 250, 20 }, false, 1.0f, { { 0, 1 } }, {} },
        { "1.1 widths is inside", { 150, 20 }, { 330, 20 }, true, 1.0f, { { 1, 1 } }, {} },
        { "1.3 widths is out", { 150, 20 }, { 390, 20 }, true, 1.0f, {}, { 1 } },
        { "left of the strip is out", { 150, 20 }, { -5, 20 }, true, 1.0f, {}, { 1 } },
        { "drag not allowed", { 50, 20 }, { 250, 20 }, false, 0.0f, {}, {} },
    };
    for (const auto& c : cases)
    {
        orders.clear();
        outs.clear();
        clicks.clear();
        strip.remove_on_drag_out = c.remove_on_drag_out;
        strip.allow_drag = c.allow_drag;
        drag (c.from, c.to);
        pump_message_loop (20);
        EXPECT_EQ (orders, c.orders) << c.name;
        EXPECT_EQ (outs, c.outs) << c.name;
        // Every press, drag or not, also reports a click on the item under it. Items start at x 0
        // and 100.
        EXPECT_EQ (clicks, juce::Array<int> { c.from.x < 100 ? 0 : 1 }) << c.name;
        // item0 staying first shows the strip only reports a new order and leaves moving the items
        // to its listeners.
        EXPECT_EQ (strip.items[0]->getComponentID(), "item0") << c.name;
        // The drag state is cleared on release in every case.
        EXPECT_FALSE (strip.dragging) << c.name;
    }
}

TEST_F (StripWidgetTest, DragFromAControlThatKeepsItsDragsMovesNothing)
{
    auto* item = dynamic_cast<TestWidget*> (strip.items[0].get());
    RemoveActionButton control (nullptr);
    // The control covers the left half of item 0, so the press at x 20 lands on it.
    item->addAndMakeVisible (control);
    control.setBounds (0, 0, 50, 40);
    drag ({ 20, 20 }, { 250, 20 }, &control);
    EXPECT_TRUE (orders.empty());
    // The press still counts as a click on item 0, but the drag to x 250 reports no order.
    EXPECT_EQ (clicks, juce::Array<int> { 0 });
    item->removeChildComponent (&control);
}
}
