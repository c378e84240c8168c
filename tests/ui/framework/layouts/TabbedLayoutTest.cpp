/*
 * Checks TabbedLayout: pages found by name, the signals sent when a page is selected, added or
 * removed, and ownership of added pages. The fixture adds three test widgets as named pages, sizes
 * the layout, and connects one listener to three signals. Tab changes are recorded as
 * "index:name", name changes as the new name, and removals as a count.
 */
#include "ui/EditorTestKit.h"
#include "ui/framework/layouts/TabbedLayout.h"

namespace vexa
{
namespace
{
struct TabbedLayoutTest : test::EditorTest
{
    struct Listener : Receiver
    {
        // Unlinks every connection before the listener is destroyed, so the layout keeps no link
        // to a dead receiver.
        ~Listener() override { unlink_all(); }
    };

    void SetUp() override
    {
        test::EditorTest::SetUp();
        for (auto* page : { &osc, &fil, &fx })
        {
            // Each page is named before it is added, because lookups and signals use the page
            // name.
            page->setName (page == &osc ? "osc_page" : page == &fil ? "fil_page" : "fx_page");
            tabs.add_child (page, true);
        }
        tabs.setBounds (0, 0, 200, 100);
        tabs._on_tab_change.add_connection (&listener, [this] (int i, juce::String n) { changes.add (juce::String (i) + ":" + n); });
        tabs._tab_name._on_change.add_connection (&listener, [this] (juce::String n) { names.add (n); });
        tabs._on_tab_removed.add_connection (&listener, [this] { ++removed; });
    }

    test::TestWidget osc, fil, fx;
    TabbedLayout tabs { nullptr };
    Listener listener;
    juce::StringArray changes, names;
    int removed = 0;
};
}

TEST_F (TabbedLayoutTest, PagesAreFoundByNameAndKnowTheirOwner)
{
    EXPECT_EQ (tabs.get_tab_names(), juce::StringArray ({ "osc_page", "fil_page", "fx_page" }));
    EXPECT_EQ (tabs.get_tab_index ("fil_page"), 1);
    EXPECT_EQ (tabs.get_tab_index ("nope"), -1);
    EXPECT_EQ (fil.tab_owner, &tabs);
    // The tab bar has zero height, so each page gets the whole area.
    EXPECT_EQ (tabs.getTabbedButtonBar().getHeight(), 0) << "the tab bar takes no space";
}

TEST_F (TabbedLayoutTest, SelectingAnotherPageAnnouncesItTwiceAndNamesItOnce)
{
    tabs.select_tab ("fx_page");
    // Selecting a different page sends the tab-change signal twice but changes the name only once.
    EXPECT_EQ (changes, juce::StringArray ({ "2:fx_page", "2:fx_page" }));
    EXPECT_EQ (names, juce::StringArray ({ "fx_page" }));
    EXPECT_EQ (tabs.get_current_tab_name(), "fx_page");
    EXPECT_TRUE (fx.isVisible());
    EXPECT_EQ (fx.getBounds(), tabs.getLocalBounds()) << "the page gets the whole area";

    changes.clear();
    names.clear();
    // Selecting the current page again, or a name that does not exist, sends nothing at all.
    tabs.select_tab ("fx_page");
    tabs.select_tab ("unknown");
    EXPECT_TRUE (changes.isEmpty());
    EXPECT_TRUE (names.isEmpty());
}

TEST_F (TabbedLayoutTest, AddedTabIsOwnedRemovalAlwaysAnnounced)
{
    int added = 0;
    tabs._on_tab_added.add_connection (&listener, [&added] { ++added; });
    // The page is created with new and handed to the layout. The SafePointer turns null when the
    // layout deletes the page.
    auto* page = new test::TestWidget();
    juce::Component::SafePointer<juce::Component> watch (page);
    tabs.add_tab (page, "extra");
    EXPECT_EQ (added, 1);
    EXPECT_EQ (page->getName(), "extra");
    EXPECT_EQ (tabs.get_tab_index ("extra"), 3);

    tabs.remove_tab ("extra");
    EXPECT_EQ (watch, nullptr) << "the layout deletes a page it was given";
    tabs.remove_tab ("nope");
    // Two removals are counted because removing the unknown "nope" still sends the signal, while
    // the tab count stays at the original 3.
    EXPECT_EQ (removed, 2);
    EXPECT_EQ (tabs.getNumTabs(), 3);
}
}
