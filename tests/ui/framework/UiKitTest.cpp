/*
 * Tests UiKit, the registry that maps ids to components. add registers a component that the caller
 * may keep or hand over, add_owned always hands one over, and a registration sets both the
 * component's name and its id. The tests cover how a second offer under a taken id is refused,
 * what clear_anonymous removes, the order of the destruction signal against freeing owned
 * components, and which lookups log a missing id. CountedWidget counts deletions in an int the
 * test owns, so frees can be checked after the widget is gone.
 */
#include "core/InstanceLog.h"
#include "ui/EditorTestKit.h"
#include "ui/framework/UiKit.h"

namespace vexa
{
namespace
{
using test::TestWidget;

// Counts its own deletions.
struct CountedWidget : TestWidget
{
    // The counter is held by reference and must outlive the widget, which increments it from its
    // destructor.
    explicit CountedWidget (int& deleted_count) : deleted (deleted_count) {}
    ~CountedWidget() override { ++deleted; }
    int& deleted;
};

class UiKitTest : public test::UserFoldersTest
{
protected:
    void SetUp() override
    {
        test::UserFoldersTest::SetUp();
        test::reset_editor_globals();
    }
};
}

TEST_F (UiKitTest, RegistrationNamesTheComponentAndItsLayoutable)
{
    UiKit kit ("plugin_ui");
    TestWidget external;
    // false leaves ownership with the caller, so the kit will not delete this stack object.
    kit.add ("knob", &external, false);
    EXPECT_EQ (kit.get ("knob"), &external);
    EXPECT_EQ (external.getName(), "knob");
    EXPECT_EQ (external.id, "knob");

    int deleted = 0;
    // The kit owns this one and frees it at scope end; the count is not checked here.
    auto* made = kit.add_owned ("label", std::make_unique<CountedWidget> (deleted), false);
    EXPECT_EQ (kit.find ("label"), made);
    EXPECT_EQ (made->getName(), "label");
}

TEST_F (UiKitTest, SecondNamedOfferIsDeletedAndTheFirstKeepsItsState)
{
    UiKit kit ("plugin_ui");
    int deleted = 0;
    auto* first = kit.add_owned ("env", std::make_unique<CountedWidget> (deleted), true);
    first->setBounds (1, 2, 3, 4);

    // The second widget is deleted at once and the first is returned, so builder code goes on
    // configuring the registered one and the bounds set earlier survive.
    auto* result = kit.add_owned ("env", std::make_unique<CountedWidget> (deleted), true);
    EXPECT_EQ (deleted, 1);
    EXPECT_EQ (result, first) << "the builder goes on with the registered one";
    EXPECT_EQ (kit.get ("env")->getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    TestWidget external;
    kit.add ("ext", &external, false);
    // Even an id registered without ownership turns an owned offer away and frees it.
    kit.add_owned ("ext", std::make_unique<CountedWidget> (deleted), false);
    EXPECT_EQ (deleted, 2) << "an external id also refuses an offer";
    EXPECT_EQ (kit.get ("ext"), &external);
}

TEST_F (UiKitTest, ClearAnonymousKeepsNamedAndExternalOnes)
{
    int deleted = 0;
    TestWidget external;
    {
        UiKit kit ("block");
        kit.add ("ext", &external, false);
        auto* named = kit.add_owned ("named", std::make_unique<CountedWidget> (deleted), true);
        // The last argument false makes this entry anonymous, which clear_anonymous removes;
        // "named" was added with true and stays.
        auto* anonymous = kit.add_owned ("row_3", std::make_unique<CountedWidget> (deleted), false);
        TestWidget inner;
        anonymous->addChildComponent (inner);
        // Nests named → anonymous → inner, so the clear must detach the anonymous widget both from
        // its parent and from its children.
        named->addChildComponent (anonymous);

        kit.clear_anonymous();
        EXPECT_EQ (deleted, 1);
        EXPECT_EQ (kit.get ("row_3"), nullptr);
        EXPECT_EQ (inner.getParentComponent(), nullptr) << "its children are taken off first";
        EXPECT_EQ (named->getNumChildComponents(), 0);
        EXPECT_EQ (kit.get ("named"), named);
        EXPECT_EQ (kit.get ("ext"), &external);
    }
    // The one named owned widget goes with the kit, making two deletions in all.
    EXPECT_EQ (deleted, 2) << "the kit frees what it owns";
}

TEST_F (UiKitTest, OwnedExternalComponentLivesAsLongAsTheKit)
{
    int deleted = 0;
    bool announced = false;
    // The listener is declared before the kit, so it outlives it, and it unlinks its connections
    // in its own destructor.
    struct Listener : Receiver { ~Listener() override { unlink_all(); } } listener;
    {
        UiKit kit ("dialog");
        // Records whether no owned widget had been deleted yet when the signal fired.
        kit.UiKit_on_dtor.add_connection (&listener, [&] { announced = deleted == 0; });
        kit.add ("meter", new CountedWidget (deleted), true);
        EXPECT_EQ (deleted, 0);
    }
    EXPECT_TRUE (announced) << "the destruction signal comes before the components go";
    EXPECT_EQ (deleted, 1);

    // The editor registers itself without handing itself over.
    CountedWidget editor (deleted);
    {
        UiKit kit ("plugin_ui");
        // The kit is told not to own the editor, so its destruction leaves the stack object alone
        // and the count stays at 1.
        kit.add ("plugin_ui", &editor, false);
    }
    EXPECT_EQ (deleted, 1);
}

TEST_F (UiKitTest, AnExternalOfferUnderATakenIdIsNotRegisteredAndFreedOnlyWhenHandedOver)
{
    test::InstanceLog log;
    int deleted = 0;
    TestWidget kept;
    {
        UiKit kit ("block");
        auto* first = new CountedWidget (deleted);
        kit.add ("prev", first, true);

        EXPECT_EQ (kit.add ("prev", new CountedWidget (deleted), true), first);
        EXPECT_EQ (deleted, 1) << "a handed-over second offer is freed at once";
        EXPECT_EQ (kit.add ("prev", &kept, false), first);
        EXPECT_EQ (deleted, 1) << "one the caller still owns is left alone";
        EXPECT_NE (kept.getName(), "prev");
        EXPECT_EQ (kit.add ("prev", first, true), first) << "the same component again is no second offer";
        EXPECT_EQ (kit.get ("prev"), first);
        // Only the two different offers are logged; offering the registered component again writes
        // nothing.
        EXPECT_EQ (log.count_lines_containing ("uikit block: prev is taken"), 2);
    }
    EXPECT_EQ (deleted, 2) << "the registered one goes with the kit, once";
}

TEST_F (UiKitTest, OnlyCheckedAndTypedLookupsLogAMissingId)
{
    test::InstanceLog log;
    UiKit kit ("plugin_ui");
    TestWidget w;
    kit.add ("knob", &w, false);

    // Plain get returns null without logging; only get_checked and uikit_get log.
    EXPECT_EQ (kit.get ("nope"), nullptr);
    EXPECT_TRUE (log.static_texts().isEmpty());

    EXPECT_EQ (kit.get_checked ("nope"), nullptr);
    EXPECT_EQ (uikit_get<TestWidget> (kit, "knob"), &w);
    // A registered id with the wrong type logs too, with the same line as a missing id.
    EXPECT_EQ (uikit_get<juce::TextButton> (kit, "knob"), nullptr) << "another type";

    const auto lines = log.static_texts();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "ERROR: uikit nope failed " + juce::String::repeatedString ("#", 52));
    EXPECT_EQ (lines[1], "ERROR: uikit knob failed " + juce::String::repeatedString ("#", 52));
}

TEST (UiKitText, ConcatTextsAndNumber)
{
    EXPECT_EQ (concat_texts_and_number ("osc", "_p", 12), "osc_p12");
    // Empty texts leave just the number, sign included.
    EXPECT_EQ (concat_texts_and_number ("", "", -3), "-3");
}
}
