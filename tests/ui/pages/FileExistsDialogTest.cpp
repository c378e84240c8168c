/*
 * Tests the dialog that appears when a preset file already exists: when it shows, what it says,
 * where it sits and what each button answers. SetUp creates a BASS folder holding PAD.ombrex and
 * PAD 2.ombrex, and TearDown deletes that folder. answer_after runs one cycle of asking, pressing
 * a button through its observer, and collecting whatever the callback received.
 */
#include "ui/pages/PageTestKit.h"

#include "core/Paths.h"
#include "ui/pages/FileExistsDialog.h"
#include "ui/pages/TheUixBase.h"
#include "ui/widgets/TextLabel.h"

namespace vexa::test
{
namespace
{
const bool atoms_at_start = make_window_manager_atoms();

class FileExistsDialogTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        bass = get_user_presets_dir().getChildFile ("BASS");
        bass.createDirectory();
        pad = bass.getChildFile ("PAD.ombrex");
        pad.replaceWithText ("x");
        // With PAD 2 already taken, versionizing PAD must go on to PAD 3.
        bass.getChildFile ("PAD 2.ombrex").replaceWithText ("x");
        uix = std::make_unique<TheUixBase> (editor.get());
    }
    void TearDown() override
    {
        uix.reset();
        bass.deleteRecursively();
        PageTest::TearDown();
    }

    FileExistsDialog* dialog() { return editor->file_exists_dialog.get(); }

    // The answer given to the question after pressing the button, empty when none came.
    juce::StringArray answer_after (const juce::String& button)
    {
        juce::StringArray answers;
        // The callback collects each file it is given, so several answers would show up as several
        // entries.
        uix->show_file_exists_dialog (pad.getFullPathName(), [&answers] (juce::File f) { answers.add (f.getFullPathName()); });
        EXPECT_TRUE (dialog()->is_shown());
        auto* b = dynamic_cast<Layoutable*> (dialog()->kit.get (button));
        EXPECT_NE (b, nullptr) << button;
        if (b != nullptr)
            b->observer._on_mouse_down.emit();
        EXPECT_FALSE (dialog()->is_shown()) << button;
        return answers;
    }

    juce::File bass, pad;
    std::unique_ptr<TheUixBase> uix;
};
}

TEST_F (FileExistsDialogTest, ShowsNothingForAFolderAMissingFileOrNoPath)
{
    int calls = 0;
    // A folder, a path with no file behind it and an empty path must each leave the dialog hidden
    // and never call back.
    for (auto path : { bass.getFullPathName(), bass.getChildFile ("NONE.ombrex").getFullPathName(), juce::String() })
    {
        uix->show_file_exists_dialog (path, [&calls] (juce::File) { ++calls; });
        ASSERT_NE (dialog(), nullptr);
        EXPECT_FALSE (dialog()->is_shown()) << path;
    }
    EXPECT_EQ (calls, 0);
}

TEST_F (FileExistsDialogTest, NamesTheFileAndItsFolderOverTheMainArea)
{
    ASSERT_TRUE (atoms_at_start);
    uix->show_file_exists_dialog (pad.getFullPathName(), [] (juce::File) {});
    const auto sep = juce::File::getSeparatorString();
    // The folder label shows only the last folder, after "..." and with a trailing separator.
    EXPECT_EQ (dynamic_cast<TextLabel*> (dialog()->kit.get ("dir"))->text, "..." + sep + "BASS" + sep);
    EXPECT_EQ (dynamic_cast<TextLabel*> (dialog()->kit.get ("filename"))->text, "PAD.ombrex");
    auto* master = editor->kit.get ("ogl_master");
    EXPECT_EQ (dialog()->getParentComponent(), master);
    EXPECT_EQ (dialog()->getBounds(), master->getLocalBounds());
    EXPECT_FLOAT_EQ (dialog()->center_h, 0.59f);

    const auto image = render (*editor);
    save_screenshot (image, "file_exists_dialog");
    // The opaque panel in the middle, the editor dimmed around it.
    EXPECT_EQ (argb_at (image, 400, 200), 0xff000000u);
    EXPECT_NE (argb_at (image, 100, 400), 0xff000000u);
    // The same question asked once more reuses the one dialog.
    auto* first = dialog();
    uix->show_file_exists_dialog (pad.getFullPathName(), [] (juce::File) {});
    EXPECT_EQ (dialog(), first);
}

TEST_F (FileExistsDialogTest, EachButtonClosesAndAnswersWithItsFile)
{
    struct Case { const char* button; const char* answer; };
    const Case cases[] = {
        { "overwrite", "PAD.ombrex" },
        { "versionize", "PAD 3.ombrex" },
        { "cancel", nullptr },
    };
    for (auto& c : cases)
    {
        const auto answers = answer_after (c.button);
        if (c.answer == nullptr)
            EXPECT_TRUE (answers.isEmpty()) << c.button;
        else
            EXPECT_EQ (answers, juce::StringArray (bass.getChildFile (c.answer).getFullPathName())) << c.button;
    }
}

TEST_F (FileExistsDialogTest, ARebuildOfItsLayoutShowsAShownDialogAgainWithTheSameQuestion)
{
    juce::StringArray answers;
    uix->show_file_exists_dialog (pad.getFullPathName(), [&answers] (juce::File f) { answers.add (f.getFileName()); });
    // Re-reading the dialog's layout rebuilds its widgets, and a shown dialog must come back shown
    // and still hold the callback.
    editor->layout_reader.add (dialog()->kit);
    EXPECT_TRUE (dialog()->is_shown());
    dynamic_cast<Layoutable*> (dialog()->kit.get ("overwrite"))->observer._on_mouse_down.emit();
    EXPECT_EQ (answers, juce::StringArray ("PAD.ombrex"));

    // A hidden one stays hidden.
    editor->layout_reader.add (dialog()->kit);
    EXPECT_FALSE (dialog()->is_shown());
}
}
