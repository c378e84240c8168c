/*
 * Exercises PresetBrowser against a fixed library written to the user, factory and packs folders.
 * The library holds eight presets with tags and authors, plus a collection group whose "FAVED"
 * collection serves as the favourites, and the browser starts with the start-up filter
 * arrangement. The browser keeps a list of named filters and a row of slots that point into it. A
 * preset shows when it passes the selected values of every filled slot, the search text and the
 * favourites toggle, and the result is then ordered by the sort options. Preset list changes
 * arrive through all_presets' handlers and fire _on_change.
 */
#include "presets/PresetBrowser.h"

#include "PresetLibraryKit.h"
#include "core/Paths.h"
#include "presets/PresetLocation.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
using test::names_of;
using test::write_preset;

struct PresetBrowserTest : public test::UserFoldersTest
{
    void SetUp() override
    {
        test::UserFoldersTest::SetUp();
        const auto user = get_user_presets_dir();
        const auto factory = get_factory_presets_dir();
        const auto packs = get_packs_dir();
        // files keeps the written order, and the tests refer to presets by index: 0 ITEM 10, 1
        // ITEM 2, 2 TOP, 3 DEEP, 4 WIDE, 5 STEP 2, 6 STEP 1, 7 EXTRA.
        files = { write_preset (user.getChildFile ("Leads/item 10.ombrex"), { "LEAD", "BRIGHT" }, "ANNA"),
                  write_preset (user.getChildFile ("Leads/item 2.ombrex"), { "LEAD", "DARK" }, "BEN"),
                  write_preset (user.getChildFile ("top.ombrex"), { "PAD" }),
                  write_preset (factory.getChildFile ("Bass/deep.ombrex"), { "BASS", "DARK" }),
                  write_preset (packs.getChildFile ("Cinematic/Pads/wide.ombrex"), { "PAD" }),
                  write_preset (packs.getChildFile ("Tutorial Pack/Basics/step 2.ombrex")),
                  write_preset (packs.getChildFile ("Tutorial Pack/Basics/step 1.ombrex")),
                  write_preset (packs.getChildFile ("Tutorial Pack/More/extra.ombrex")) };

        group = std::make_shared<PresetCollectionGroup> (&closing);
        for (auto name : { "FAVED", "SET 1", "SET 2", "SET 3", "SET 4" })
            group->add_collection (name);
        // has_collection's result is used as an index for get_collection_at, which gives the FAVED
        // collection as the favourites.
        browser = std::make_unique<PresetBrowser> (group->get_collection_at (group->has_collection ("FAVED")), group,
                                                   &closing);

        // The model's start-up arrangement.
        TagGroups tag_groups;
        add_standard_tag_groups (tag_groups);
        browser->add_filter (PresetFilter::create_packs_filter ("PACK"));
        browser->add_filter (PresetFilter::create_subfolder_filter ("SUBDIR"));
        // Seven tag groups join PACK, SUBDIR and AUTHOR, ten filters in all, as SlotArrangement
        // checks.
        for (const auto& g : tag_groups.groups)
            browser->add_filter (PresetFilter::create_tag_group_filter (g));
        browser->add_filter (PresetFilter::create_author_filter ("AUTHOR"));
        browser->set_filter_slot (0, "PACK");
        browser->set_filter_slot (1, "SUBDIR");
        browser->set_filter_slot (2, "TYPE");
        browser->set_filter_slot (3, "TONE");
        // Both selections stay, so the pack slot starts with USER and FACTORY selected.
        browser->get_filter_in_slot (0)->select_value ("USER");
        browser->get_filter_in_slot (0)->select_value ("FACTORY");
        browser->apply_filters();
    }

    void TearDown() override
    {
        // The group and the browser were handed this flag, so it is raised before they are
        // destroyed, and both go before the base class's TearDown runs.
        closing = true;
        browser.reset();
        group.reset();
        test::UserFoldersTest::TearDown();
    }

    juce::StringArray result() const { return names_of (browser->get_result()); }

    Atom<bool> closing { false };
    juce::Array<juce::File> files;
    std::shared_ptr<PresetCollectionGroup> group;
    std::unique_ptr<PresetBrowser> browser;
};
}

TEST_F (PresetBrowserTest, StartUpArrangementShowsUserAndFactorySorted)
{
    // PACK, SUBDIR, TYPE and TONE sit in slots; the remaining filters are listed in the order they
    // were added.
    EXPECT_EQ (browser->get_unused_filter_names(),
               juce::StringArray ({ "CHARACTER", "TIMBRE", "MOOD", "MOTION", "SHAPE", "AUTHOR" }));
    // Sub-folder first (NO SUBDIRS, BASS, LEADS), then name in natural order.
    EXPECT_EQ (result(), juce::StringArray ({ "TOP", "DEEP", "ITEM 2", "ITEM 10" }));
    auto packs = browser->get_filter_in_slot (0)->values;
    packs.sort (false);
    // USER and FACTORY appear as pack values beside the folders under the packs folder, all
    // upper-cased.
    EXPECT_EQ (packs, juce::StringArray ({ "CINEMATIC", "FACTORY", "TUTORIAL PACK", "USER" }));

    // Selecting a pack as well adds its presets.
    browser->toggle_filter_value (0, "CINEMATIC");
    // WIDE comes last because its sub-folder PADS sorts after LEADS.
    EXPECT_EQ (result(), juce::StringArray ({ "TOP", "DEEP", "ITEM 2", "ITEM 10", "WIDE" }));
}

TEST_F (PresetBrowserTest, SlotsChainAsAndOfOrs)
{
    struct Step
    {
        const char* what;
        std::function<void (PresetBrowser&)> act;
        juce::StringArray result;
    };
    // Each step acts on the state the previous one left. Selecting MALLETS, which no preset has,
    // leaves TYPE passing everything, so TONE DARK alone keeps DEEP and ITEM 2. The search text is
    // trimmed before matching. Once the pack slot is cleared, values set on it are ignored and all
    // eight presets stay.
    const Step steps[] {
        { "TYPE LEAD", [] (PresetBrowser& b) { b.set_filter_values (2, "LEAD"); }, { "ITEM 2", "ITEM 10" } },
        { "TONE DARK narrows", [] (PresetBrowser& b) { b.set_filter_values (3, "DARK"); }, { "ITEM 2" } },
        { "TYPE BASS also", [] (PresetBrowser& b) { b.toggle_filter_value (2, "BASS"); }, { "DEEP", "ITEM 2" } },
        { "absent TYPE passes", [] (PresetBrowser& b) { b.set_filter_values (2, "MALLETS"); }, { "DEEP", "ITEM 2" } },
        { "clear TONE", [] (PresetBrowser& b) { b.clear_filter_values (3); }, { "TOP", "DEEP", "ITEM 2", "ITEM 10" } },
        { "search", [] (PresetBrowser& b) { b.set_search_text (" item "); }, { "ITEM 2", "ITEM 10" } },
        { "search off", [] (PresetBrowser& b) { b.set_search_text (""); }, { "TOP", "DEEP", "ITEM 2", "ITEM 10" } },
        { "by name only", [] (PresetBrowser& b) { b.sort_options.sort_by_subfolder = false; b.apply_filters(); },
          { "DEEP", "ITEM 2", "ITEM 10", "TOP" } },
        { "all packs", [] (PresetBrowser& b) { b.select_all_filter_values (0); },
          { "DEEP", "EXTRA", "ITEM 2", "ITEM 10", "STEP 1", "STEP 2", "TOP", "WIDE" } },
        { "empty slot ignored", [] (PresetBrowser& b) { b.clear_slot (0); b.set_filter_values (0, "USER"); },
          { "DEEP", "EXTRA", "ITEM 2", "ITEM 10", "STEP 1", "STEP 2", "TOP", "WIDE" } },
    };
    for (const auto& step : steps)
    {
        step.act (*browser);
        EXPECT_EQ (result(), step.result) << step.what;
    }
}

TEST_F (PresetBrowserTest, SlotArrangement)
{
    // AUTHOR takes slot 3 in place of TONE.
    browser->set_filter_slot (3, "AUTHOR");
    EXPECT_EQ (browser->get_filter_in_slot (3)->name, "AUTHOR");
    browser->set_filter_slot (2, "AUTHOR");  // already in a slot
    // A filter already in another slot is not placed twice, so slot 2 keeps TYPE.
    EXPECT_EQ (browser->get_filter_in_slot (2)->name, "TYPE");
    browser->set_filter_slot (2, "NO SUCH");  // -1 while no slot is empty: empties the slot
    EXPECT_TRUE (browser->is_slot_empty (2));
    // Index 7 lies past the four slots, and the row grows by one slot only, not to eight.
    browser->set_filter_slot (7, "MOOD");
    EXPECT_EQ (browser->slots.size(), 5);
    EXPECT_FALSE (browser->is_slot_empty (9));
    // An index past the row reads as not empty, yet it holds no filter.
    EXPECT_EQ (browser->get_filter_in_slot (9), nullptr);
    browser->add_filter (PresetFilter::create_author_filter ("PACK"));
    // A second filter named PACK is not added, so the count stays at ten.
    EXPECT_EQ (browser->filters.size(), 10);
}

TEST_F (PresetBrowserTest, FavouritesAndNavigation)
{
    const auto before = result();
    browser->toggle_favourites_only();
    // With nothing in FAVED the result is empty, and navigation then returns an empty path.
    EXPECT_TRUE (result().isEmpty());
    EXPECT_EQ (browser->get_next_preset (files[0]), "");
    browser->toggle_favourites_only();
    EXPECT_EQ (result(), before);

    group->get_collection ("FAVED")->set_member (files[0], true);  // ITEM 10
    browser->sort_options.sort_by_fav = true;
    browser->apply_filters();
    // Favourites sort first; the rest keep the sub-folder-then-name order.
    EXPECT_EQ (result(), juce::StringArray ({ "ITEM 10", "TOP", "DEEP", "ITEM 2" }));
    browser->toggle_favourites_only();
    EXPECT_EQ (result(), juce::StringArray ({ "ITEM 10" }));
    browser->toggle_favourites_only();

    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    EXPECT_EQ (browser->get_first_preset(), path (files[0]));
    // In the list ITEM 10, TOP, DEEP, ITEM 2, next after the last wraps to the first and previous
    // before the first wraps to the last.
    EXPECT_EQ (browser->get_last_preset(), path (files[1]));
    EXPECT_EQ (browser->get_next_preset (files[1]), path (files[0]));
    EXPECT_EQ (browser->get_previous_preset (files[0]), path (files[1]));
    EXPECT_EQ (browser->get_next_preset (files[0]), path (files[2]));
    // A preset outside the result steps back to the last entry and forward to the first.
    EXPECT_EQ (browser->get_previous_preset (files[4]), path (files[1]));  // not in the result
    EXPECT_EQ (browser->get_next_preset (files[4]), path (files[0]));
    // A path that matches ITEM 2 only when case is ignored is still found in the result.
    EXPECT_EQ (browser->get_next_preset (juce::File (path (files[1]).toUpperCase())), path (files[0]));
}

// Two presets whose names differ only in case (possible where file names are case-sensitive)
// are stepped through one after the other, never one of them twice.
TEST_F (PresetBrowserTest, NavigationPassesNamesThatDifferOnlyInCase)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "file names ignore case on this system";

    const auto twin = write_preset (files[1].getSiblingFile ("Item 2.ombrex"), { "LEAD" });
    // Calling the added handler puts the twin in the list without waiting for the folder observer.
    browser->all_presets._file_added (twin);
    const auto& list = browser->get_result();
    ASSERT_EQ (list.size(), 5);

    // Each entry must reach its own neighbours, so neither twin is skipped or visited twice.
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& file = list.getReference (i)->file;
        if (i + 1 < list.size())
        {
            EXPECT_EQ (browser->get_next_preset (file), list.getReference (i + 1)->file.getFullPathName()) << i;
        }
        if (i > 0)
        {
            EXPECT_EQ (browser->get_previous_preset (file), list.getReference (i - 1)->file.getFullPathName()) << i;
        }
    }

}

// A folder whose path differs from the user presets folder only in case is another folder: its
// presets lie under no root, so showing their location changes nothing.
TEST_F (PresetBrowserTest, AFolderThatDiffersOnlyInCaseIsNoRoot)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "file names ignore case on this system";

    const auto user = get_user_presets_dir();
    const auto name = user.getFileName();
    // Flips the case of the folder name; if upper-casing changes nothing, the name is lower-cased
    // instead.
    const auto other = user.getSiblingFile (name.toUpperCase() != name ? name.toUpperCase() : name.toLowerCase());
    const auto stray = write_preset (other.getChildFile ("Leads/stray.ombrex"));

    EXPECT_TRUE (get_preset_location (stray).root.isEmpty());
    const auto packs = browser->get_filter_in_slot (0)->selected;
    const auto subdirs = browser->get_filter_in_slot (1)->selected;
    // A preset under no root leaves the pack and sub-folder selections as they were.
    browser->show_location (stray, true, true);
    EXPECT_EQ (browser->get_filter_in_slot (0)->selected, packs);
    EXPECT_EQ (browser->get_filter_in_slot (1)->selected, subdirs);
}

TEST_F (PresetBrowserTest, ShowLocation)
{
    // ITEM 10 lies in the user folder's Leads, so the pack slot selects USER alone and the
    // sub-folder slot selects LEADS alone.
    browser->show_location (files[0], true, true);
    EXPECT_EQ (browser->get_filter_in_slot (0)->selected, juce::StringArray ("USER"));
    EXPECT_EQ (browser->get_filter_in_slot (1)->selected, juce::StringArray ("LEADS"));

    // With false as the last argument, TOP's <NO SUBDIRS> value is added beside LEADS.
    browser->show_location (files[2], true, false);
    EXPECT_EQ (browser->get_filter_in_slot (1)->selected.joinIntoString (","), "LEADS,<NO SUBDIRS>");

    browser->select_all_filter_values (0);
    // The pack selection is replaced by CINEMATIC, while PADS is added to the sub-folder values
    // already selected.
    browser->show_location (files[4], true, true);
    EXPECT_EQ (browser->get_filter_in_slot (0)->selected, juce::StringArray ("CINEMATIC"));
    EXPECT_EQ (browser->get_filter_in_slot (1)->selected.joinIntoString (","), "LEADS,<NO SUBDIRS>,PADS");
    EXPECT_TRUE (result().contains ("WIDE"));

    const auto selection = browser->get_filter_in_slot (0)->selected;
    // A path under none of the preset folders changes no selection.
    browser->show_location (juce::File ("/elsewhere/x.ombrex"), true, true);
    EXPECT_EQ (browser->get_filter_in_slot (0)->selected, selection);
}

TEST_F (PresetBrowserTest, SelectPackAndSubdir)
{
    // Favourites-only, tag search and sort-by-pack are turned on here so the checks below can show
    // that the call resets them.
    browser->toggle_favourites_only();
    browser->text_filter.in_tags = true;
    browser->sort_options.sort_by_pack = true;

    const auto basics = get_packs_dir().getChildFile ("Tutorial Pack/Basics");
    // Returns the first preset of the new result. STEP 1 sorts before STEP 2, even though it was
    // written second.
    EXPECT_EQ (browser->select_pack_and_subdir (basics), files[6].getFullPathName());  // STEP 1

    // Only PACK and SUBDIR keep their slots; the other two are emptied.
    EXPECT_EQ (browser->slots, juce::Array<int> ({ 0, 1, -1, -1 }));
    EXPECT_EQ (browser->get_filter_in_slot (0)->selected, juce::StringArray ("TUTORIAL PACK"));
    EXPECT_EQ (browser->get_filter_in_slot (1)->selected, juce::StringArray ("BASICS"));
    EXPECT_FALSE (browser->text_filter.is_active());
    EXPECT_TRUE (browser->collection_filter.selected_collections.isEmpty());
    EXPECT_FALSE (browser->sort_options.sort_by_pack);
    // The favourites collection itself stays attached to the sort options.
    EXPECT_NE (browser->sort_options.favourites, nullptr);
    EXPECT_EQ (result(), juce::StringArray ({ "STEP 1", "STEP 2" }));

    // A folder that does not exist gives an empty path and leaves the result untouched.
    EXPECT_EQ (browser->select_pack_and_subdir (basics.getSiblingFile ("Missing")), "");
    EXPECT_EQ (result(), juce::StringArray ({ "STEP 1", "STEP 2" }));
}
}

namespace vexa
{
TEST_F (PresetBrowserTest, ListChangesRunThePipelineAgain)
{
    struct Count : Receiver
    {
        // count dies before the fixture's browser, so it unlinks itself to leave no connection to
        // a destroyed receiver on _on_change.
        ~Count() override { unlink_all(); }
        int n = 0;
    } count;
    browser->_on_change.add_connection (&count, [&] { ++count.n; });

    const auto added = write_preset (get_user_presets_dir().getChildFile ("Leads/item 3.ombrex"), { "LEAD" });
    // Each list change runs filtering and sorting again and fires _on_change once. ITEM 3 falls
    // between ITEM 2 and ITEM 10 in natural order.
    browser->all_presets._file_added (added);  // as the observer delivers it
    EXPECT_EQ (count.n, 1);
    EXPECT_EQ (result(), juce::StringArray ({ "TOP", "DEEP", "ITEM 2", "ITEM 3", "ITEM 10" }));

    // A removal takes the same path through the removed handler.
    browser->all_presets._file_removed (files[1]);
    EXPECT_EQ (count.n, 2);
    EXPECT_EQ (result(), juce::StringArray ({ "TOP", "DEEP", "ITEM 3", "ITEM 10" }));
}
}
