/*
 * Tests PresetListWidget holding three user presets in 300 x 180 bounds with rows of 300 x 20. The
 * tests check how a click in a row is routed by its x position and button into the favourite,
 * preset or menu signal. They also check that set_presets rebuilds only for a different list, that
 * the current preset is found by its file, and what out-of-range rows return.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/PresetList.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
// Unlinks every connection on destruction, so the list's signals drop the lambdas before the
// locals they capture go away.
struct Owner : Receiver
{
    ~Owner() override { unlink_all(); }
};

// A single left click at x, 5 in c, with no drag, used to feed listBoxItemClicked directly.
juce::MouseEvent click_at (juce::Component& c, float x)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 5.0f }, juce::ModifierKeys::leftButtonModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, 5.0f }, now, 1, false);
}

PresetInfo preset (const juce::String& name)
{
    // The file path is what set_current_preset matches against, so TWO's file is
    // /tmp/presets/TWO.ombrex.
    return PresetInfo (PresetInfo::Info::make (name, juce::File ("/tmp/presets/" + name + ".ombrex"), "USER", NO_SUBDIRS, "ME", {}, {}));
}

// Rows of 300 x 20 pixels.
class PresetListTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        reset_editor_globals();
        list = std::make_unique<PresetListWidget> (nullptr, favourites);
        list->setBounds (0, 0, 300, 180);
        list->set_presets ({ preset ("ONE"), preset ("TWO"), preset ("THREE") });
    }
    void TearDown() override
    {
        list.reset();
        reset_editor_globals();
        UserFoldersTest::TearDown();
    }

    std::shared_ptr<PresetCollection> favourites = std::make_shared<PresetCollection> ("favourites");
    std::unique_ptr<PresetListWidget> list;
};
}

TEST_F (PresetListTest, StarAreaTakesTheClicksLeftOfItsRightEdge)
{
    auto* item = dynamic_cast<PresetListItem*> (list->get_row_component (1));
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getWidth(), 300);
    EXPECT_EQ (item->getHeight(), 20);
    // The star area spans x 7 to 22. Its right edge at 23 is exclusive.
    EXPECT_EQ (item->get_fav_area(), juce::Rectangle<int> (7, 2, 16, 16));

    Owner owner;
    juce::StringArray log;
    list->_on_favourite_clicked.add_connection (&owner, [&] (PresetInfo p, int r) { log.add ("fav " + p->name + " " + juce::String (r)); });
    list->_on_preset_clicked.add_connection (&owner, [&] (PresetInfo p, int r) { log.add ("preset " + p->name + " " + juce::String (r)); });
    list->_on_preset_right_clicked.add_connection (&owner, [&] (PresetInfo p, int r) { log.add ("menu " + p->name + " " + juce::String (r)); });
    // x 22 is the last column inside the star area, so it fires the favourite signal for row 1.
    list->listBoxItemClicked (1, click_at (*item, 22.0f));
    // x 23 is just past the star area, so it falls through to the plain preset signal.
    list->listBoxItemClicked (1, click_at (*item, 23.0f));
    auto right = click_at (*item, 100.0f).withNewPosition (juce::Point<float> (100.0f, 5.0f));
    // The same position with the right button reaches the menu signal, here for row 2 (THREE).
    list->listBoxItemClicked (2, juce::MouseEvent (right.source, right.position, juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f,
                                                   0.0f, 0.0f, item, item, right.eventTime, right.mouseDownPosition, right.mouseDownTime, 1, false));
    EXPECT_EQ (log.joinIntoString (","), "fav TWO 1,preset TWO 1,menu THREE 2");
}

TEST_F (PresetListTest, EqualListsDoNotRebuildAndTheCurrentPresetIsFoundByFile)
{
    // A row added behind the list's back survives only when set_presets keeps the list.
    list->add_row ("EXTRA");
    // An equal list keeps the existing rows, so the extra row stays and the count is 4.
    list->set_presets ({ preset ("ONE"), preset ("TWO"), preset ("THREE") });
    EXPECT_EQ (list->getNumRows(), 4);
    // A shorter list differs and rebuilds, dropping the extra row.
    list->set_presets ({ preset ("ONE"), preset ("TWO") });
    EXPECT_EQ (list->getNumRows(), 2);

    list->set_current_preset (juce::File ("/tmp/presets/TWO.ombrex"));
    EXPECT_EQ (list->crt_row, 1);
    list->set_current_preset (juce::File ("/tmp/presets/NINE.ombrex"));
    // A file matching no preset leaves no current row, shown as -1.
    EXPECT_EQ (list->crt_row, -1);
    // Row 7 is past the two rows, so it yields an empty preset and is not a favourite.
    EXPECT_TRUE (list->get_preset (7).is_empty());
    EXPECT_FALSE (list->is_favourite (7));
    save_screenshot (render (*list), "preset_list");
}
}
