/*
 * Checks the file-drop layouts in four ways: how text from a host drag is turned into file paths,
 * how a zone refuses and logs text it cannot use, how an accepted drag hides the zone's children
 * behind a drop prompt, and how the two-zone layout reports which half got the drop. A final test
 * builds all three layouts from a layout script. The fixture opens a plugin log instance for each
 * test and saves the global DropText::host_sends_regions; TearDown restores both, so a test that
 * swaps the host check cannot leak into later tests. Log checks count matching lines in the shared
 * log file.
 */
#include "core/PluginLog.h"
#include "ui/EditorTestKit.h"
#include "core/InstanceLog.h"
#include "ui/framework/LayoutReader.h"
#include "ui/framework/UiKit.h"
#include "ui/framework/layouts/FileDropLayouts.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
class FileDropLayoutsTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        reset_editor_globals();
        // The log file's parent folder is created before an instance is opened, so the log has a
        // folder to write into.
        plugin_log().get_log_file().getParentDirectory().createDirectory();
        log_id = plugin_log().open_instance();
        // host_sends_regions is a global std::function. Saving it here lets a test replace it, and
        // TearDown puts the original back.
        saved_host = DropText::host_sends_regions;
    }
    void TearDown() override
    {
        DropText::host_sends_regions = saved_host;
        plugin_log().close_instance (log_id);
        reset_editor_globals();
        UserFoldersTest::TearDown();
    }

    // Reads the whole log file on each call and counts the lines that contain text. A message
    // logged twice counts as 2, which the refusal test relies on.
    static int log_count (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addLines (plugin_log().get_log_file().loadFileAsString());
        int n = 0;
        for (auto& line : lines)
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    int log_id = 0;
    std::function<bool()> saved_host;
};

// Wraps a path in the XML shape that to_files looks for: a filename element inside a region
// element inside vst-xml.
juce::String region_text (const juce::String& path)
{
    return "<vst-xml><region><filename>" + path + "</filename></region></vst-xml>";
}
}

TEST_F (FileDropLayoutsTest, HostTextsBecomeFilesOnlyForExistingFilesOfRegionHosts)
{
    const auto wav = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drop_test.wav");
    // The "existing file" case needs a real file on disk; its content does not matter, and it is
    // deleted after the loop.
    wav.replaceWithText ("RIFF");
    struct Case
    {
        const char* name;
        juce::String text;
        bool region_host;
        juce::StringArray files;
    };
    // When the host does not send regions, to_files returns an empty list. When it does but no
    // existing regular file comes out, the result is a list holding one empty string; this covers
    // no region element, text that is not XML, a missing path, a relative path and a folder. Only
    // an existing file comes back as its full path.
    const Case cases[] = {
        { "other host", region_text (wav.getFullPathName()), false, {} },
        { "no region", "<vst-xml><clip/></vst-xml>", true, { "" } },
        { "not xml", "hello", true, { "" } },
        { "existing file", region_text (wav.getFullPathName()), true, { wav.getFullPathName() } },
        { "missing file", region_text ("/no/such/file.wav"), true, { "" } },
        { "relative path", region_text ("file.wav"), true, { "" } },
        { "a folder", region_text (wav.getParentDirectory().getFullPathName()), true, { "" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DropText::to_files (c.text, c.region_host, "Host", false), c.files) << c.name;
    wav.deleteFile();
}

TEST_F (FileDropLayoutsTest, TextFromAnotherHostIsRefusedAndLoggedOnceOnOneShortLine)
{
    DropText::host_sends_regions = [] { return false; };
    VFileDropLayout layout (nullptr, LayoutGeometry {});
    int asked = 0;
    // Counts how often the file filter is consulted. It accepts only a non-empty list, so the
    // foreign text can never pass it.
    layout.is_interested_in_files = [&] (const juce::StringArray& files)
    {
        ++asked;
        return ! files.isEmpty();
    };
    const juce::String long_text = "line one\nline two " + juce::String::repeatedString ("x", 500);
    EXPECT_FALSE (layout.isInterestedInTextDrag (long_text));
    layout.textDragEnter (long_text, 1, 1);
    EXPECT_FALSE (layout.dragging);
    // One refusal is logged by isInterestedInTextDrag and one by textDragEnter, so the line
    // appears twice, with the newline turned into a space.
    EXPECT_EQ (log_count ("Unknown DnD: line one line two"), 2);
    // The logged text is cut short, so a run of 300 x's from the 500 never reaches the log.
    EXPECT_EQ (log_count (juce::String::repeatedString ("x", 300)), 0);
    // Both entry points still ask the filter once each, even though the host check refuses the
    // text.
    EXPECT_EQ (asked, 2);
}

TEST_F (FileDropLayoutsTest, ZoneHidesChildrenWhileAnAcceptedDragHovers)
{
    HFileDropLayout layout (nullptr, LayoutGeometry {});
    layout.setBounds (0, 0, 200, 40);
    TestWidget a, b;
    layout.addChildComponent (a);
    layout.addAndMakeVisible (b);
    juce::StringArray dropped;
    // Only the first file's extension decides whether a drag is accepted.
    layout.is_interested_in_files = [] (const juce::StringArray& files) { return files[0].endsWith (".ombrex"); };
    layout.on_files_dropped = [&] (const juce::StringArray& files) { dropped = files; };
    layout.text_for_files = [] (const juce::StringArray&) { return juce::String ("DROP TO LOAD PRESET"); };

    // A .wav is refused, so dragging stays off; the .ombrex that follows is accepted, and the
    // visible child b is hidden.
    layout.fileDragEnter ({ "/x/a.wav" }, 1, 1);
    EXPECT_FALSE (layout.dragging);
    layout.fileDragEnter ({ "/x/a.ombrex" }, 1, 1);
    EXPECT_TRUE (layout.dragging);
    EXPECT_FALSE (b.isVisible());
    const auto image = render (layout);
    save_screenshot (image, "file_drop_zone");
    // While an accepted drag hovers, the zone fills with the named colour green, checked here at
    // pixel (1, 1).
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), NamedColour ("green").get().getARGB());
    layout.filesDropped ({ "/x/a.ombrex" }, 1, 1);
    EXPECT_EQ (dropped, juce::StringArray ("/x/a.ombrex"));
    EXPECT_FALSE (layout.dragging);
    // Every child shows after the drop, also the one hidden before.
    EXPECT_TRUE (a.isVisible());
    EXPECT_TRUE (b.isVisible());

    layout.sides = 0.5f;
    // With bounds 200 by 40 and sides 0.5, the text box is inset 20 px on each side, leaving 160
    // px of width and the full 40 px height.
    EXPECT_EQ (layout.get_text_box(), juce::Rectangle<int> (20, 0, 160, 40));
}

TEST_F (FileDropLayoutsTest, TwoZoneDropReportsTheHalf)
{
    File2DropLayout layout (nullptr, LayoutGeometry {});
    layout.setBounds (0, 0, 200, 40);
    layout.is_interested_in_files = [] (const juce::StringArray&) { return true; };
    juce::Array<bool> right;
    layout.on_files_dropped = [&] (const juce::StringArray&, bool r) { right.add (r); };
    // In a 200 px wide layout, x = 100 is reported as the left half, 101 and 199 as the right, and
    // 200 (past the last pixel) as the left again.
    for (int x : { 100, 101, 199, 200 })
    {
        layout.fileDragEnter ({ "/x/a.wav" }, x, 1);
        layout.filesDropped ({ "/x/a.wav" }, x, 1);
    }
    EXPECT_EQ (right, juce::Array<bool> ({ false, true, true, false }));
}
}

namespace vexa::test
{
TEST_F (FileDropLayoutsTest, TheScriptBuildsEachDropLayoutAroundItsChildren)
{
    InstanceLog log;
    // Indentation nests each Label inside the drop layout above it. HFDL, VFDL and F2DL name the
    // three layout kinds, and text_1 and text_2 give the two halves their texts.
    LayoutReader reader (nullptr, log.owner,
                         juce::String ("NL=drops\n"
                                       "    HFDL=row text=\"DROP TO LOAD PRESET\"\n"
                                       "        Label=in_row\n"
                                       "    VFDL=column\n"
                                       "        Label=in_column\n"
                                       "    F2DL=halves text_1=\"RE-SYNTHESIZE V1\" text_2=\"RE-SYNTHESIZE V2\"\n"
                                       "        Label=in_halves\n"));
    UiKit kit ("drops");
    TestWidget top;
    // The kit holds a widget under the name "drops", the same name as the script's root line.
    kit.add ("drops", &top, false);
    reader.add (kit);

    EXPECT_NE (dynamic_cast<HFileDropLayout*> (kit.get ("row")), nullptr);
    EXPECT_NE (dynamic_cast<VFileDropLayout*> (kit.get ("column")), nullptr);
    auto* halves = dynamic_cast<File2DropLayout*> (kit.get ("halves"));
    ASSERT_NE (halves, nullptr);
    EXPECT_EQ (halves->text_1, "RE-SYNTHESIZE V1");
    EXPECT_EQ (halves->text_2, "RE-SYNTHESIZE V2");
    for (auto [child, parent] : { std::pair { "in_row", "row" }, std::pair { "in_column", "column" }, std::pair { "in_halves", "halves" } })
        EXPECT_EQ (kit.get (child)->getParentComponent(), kit.get (parent)) << child;
    // Any ERROR line in the instance log while the script is read fails the test.
    EXPECT_FALSE (log.texts().joinIntoString ("\n").contains ("ERROR"));
}
}
