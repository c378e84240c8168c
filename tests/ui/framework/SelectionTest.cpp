/*
 * Checks SelectionGroup, under which attached members share one selection. A press on a member, or
 * on a component inside it, selects that member. Each change calls on_selection_changed only on
 * members whose state changes, the old member before the new one. Member records those calls in a
 * static list that each test clears first. Lifetime tests cover destroying the selected member or
 * the group first, and SelectionGroups hands out one group per name.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/Selection.h"

namespace vexa
{
namespace
{
using SelectionTest = test::EditorTest;

struct Member : test::TestWidget, Selectable
{
    explicit Member (juce::String n) : name (std::move (n)) {}
    // Unlinks while Member is still whole, before the widget base is destroyed, which is what
    // clears the group's selection when a selected member dies.
    ~Member() override { Selectable::unlink_all(); }
    void on_selection_changed (bool now) override { hooks.add (name + (now ? "+" : "-")); }

    juce::String name;
    static inline juce::StringArray hooks;
};

juce::MouseEvent press_on (juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds a single-click press with both the event component and the originator set to c, at
    // the origin with zero pressure.
    return { source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {},
             juce::Time::getCurrentTime(), 1, false };
}
}

TEST_F (SelectionTest, PressSelectsTheMemberAndOnlyTheChangingMembersHearIt)
{
    Member::hooks.clear();
    auto group = SelectionGroup::create ("slider");
    Member a ("A"), b ("B"), c ("C");
    test::TestWidget inside_b;
    b.addChildComponent (inside_b);
    for (auto* m : { &a, &b, &c })
        group->attach (m);

    group->mouseDown (press_on (a));
    EXPECT_EQ (Member::hooks.joinIntoString (" "), "A+");
    group->mouseDown (press_on (a));
    EXPECT_EQ (Member::hooks.joinIntoString (" "), "A+") << "pressing the selected member again changes nothing";

    // The press lands on a child of b, and the group resolves it to b.
    group->mouseDown (press_on (inside_b));
    EXPECT_EQ (Member::hooks.joinIntoString (" "), "A+ A- B+");
    // _the_selected is a cell shared by the group and its members; its value is the selected
    // member.
    EXPECT_EQ (group->_the_selected->value, static_cast<Selectable*> (&b));
    EXPECT_TRUE (b.selected);
    EXPECT_FALSE (a.selected);

    c.select();
    EXPECT_EQ (Member::hooks.joinIntoString (" "), "A+ A- B+ B- C+") << "selecting through a member reaches all";

    group->clear_selection();
    EXPECT_EQ (Member::hooks.joinIntoString (" "), "A+ A- B+ B- C+ C-");
}

TEST_F (SelectionTest, DestroyingTheSelectedMemberLeavesNothingSelected)
{
    Member::hooks.clear();
    auto group = SelectionGroup::create ("mod");
    Member a ("A");
    group->attach (&a);
    {
        Member b ("B");
        group->attach (&b);
        b.select();
    }
    EXPECT_EQ (group->_the_selected->value, nullptr);
    EXPECT_FALSE (a.selected);
    group->mouseDown (press_on (a));
    EXPECT_TRUE (a.selected) << "the group goes on with its other members";
}

TEST_F (SelectionTest, GroupDestroyedFirstStopsListeningToItsMembers)
{
    Member a ("A");
    {
        auto group = SelectionGroup::create ("short");
        group->attach (&a);
    }
    // A press after the group is gone reaches no dead listener.
    a.mouseDown (press_on (a));
    // With the group gone, the press selects nothing. select() still works on the member alone.
    EXPECT_FALSE (a.selected);
    a.select();
    EXPECT_TRUE (a.selected) << "the member keeps the shared cell";
}

TEST_F (SelectionTest, GroupsByNameAreMadeOnce)
{
    SelectionGroups groups;
    auto first = groups.get_selection_group ("slider");
    // Asking again for the same name returns the same group, while another name gets a new one.
    EXPECT_EQ (groups.get_selection_group ("slider"), first);
    EXPECT_NE (groups.get_selection_group ("mod"), first);

    Member m ("M");
    groups.add_to_selection_group ("slider", &m);
    first->mouseDown (press_on (m));
    EXPECT_EQ (first->_the_selected->value, static_cast<Selectable*> (&m));
}
}
