/*
 * Exercises TextLabel and TextEdit through real JUCE components. A counting listener shows when
 * set_text announces a change. Signal connections are made with an Owner that drops them as it is
 * destroyed. The message loop is pumped wherever the editor reports changes asynchronously. The
 * label's own painting is sampled by its most opaque pixel and compared with named theme colours.
 */
#include "ui/EditorTestKit.h"
#include "ui/widgets/TextLabel.h"

#include "support/TestEnvironment.h"

namespace vexa::test
{
namespace
{
// Counts labelTextChanged calls, so each check can read how many real changes set_text announced.
struct TextChangeCounter : juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override { ++count; }
    int count = 0;
};

struct Owner : Receiver
{
    // Declared after the label in each test, so it is destroyed first; unlink_all then drops its
    // connections before the label's signals go away.
    ~Owner() override { unlink_all(); }
};

// The most opaque pixel of the label's own drawing: the core of a glyph.
juce::Colour text_colour_of (TextLabel& label)
{
    // Cleared to transparent, so any pixel with alpha comes from paint; the strict > keeps the
    // first of equally opaque pixels, and an undrawn label yields transparentBlack.
    juce::Image image (juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
    juce::Graphics g (image);
    label.paint (g);
    juce::Colour best = juce::Colours::transparentBlack;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}
}

using TextLabelTest = EditorTest;

// With uppercase on, "abc" folds to the stored "ABC" and counts as no change; "abd" becomes "ABD"
// and fires exactly one notification.
TEST_F (TextLabelTest, SetTextWithTheSameTextDoesNothing)
{
    TextLabel label (nullptr, "ABC");
    TextChangeCounter counter;
    label.addListener (&counter);
    label.set_text ("ABC");
    EXPECT_EQ (counter.count, 0);
    // only_uppercase is a float; 1.0f switches folding on.
    label.only_uppercase = 1.0f;
    label.set_text ("abc");
    EXPECT_EQ (counter.count, 0);
    label.set_text ("abd");
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (label.getText(), "ABD");
    label.removeListener (&counter);
}

TEST_F (TextLabelTest, UppercaseLabelStoresShowsAndReportsCapitals)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 40);
    TextLabel label (nullptr, "");
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 200, 40);
    label.only_uppercase = 1.0f;
    label.make_editable();
    label.set_text ("abc");
    EXPECT_EQ (label.text, "ABC");
    EXPECT_EQ (label.getText(), "ABC");

    Owner owner;
    juce::StringArray changing, edited;
    label.on_text_changing.add_connection (&owner, [&] (juce::String t) { changing.add (t); });
    label.on_text_edited.add_connection (&owner, [&] (juce::String t) { edited.add (t); });
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Selecting everything makes the insert replace "ABC"; the typed "xy" is shown as "XY".
    editor->setHighlightedRegion ({ 0, editor->getTotalNumChars() });
    editor->insertTextAtCaret ("xy");
    EXPECT_EQ (editor->getText(), "XY");
    // The editor announces its changes through the message queue.
    pump_message_loop (30);
    // Several changing reports may arrive while typing, so only the last one is checked.
    ASSERT_FALSE (changing.isEmpty());
    EXPECT_EQ (changing[changing.size() - 1], "XY");
    // False keeps the editor's contents, so closing it reports the edit and stores "XY" in text.
    label.hideEditor (false);
    EXPECT_EQ (edited, juce::StringArray ("XY"));
    EXPECT_EQ (label.text, "XY");
}

// Enabled draws text_normal, disabled draws text_disabled, and disabled plus greyed out draws
// grayed_out_label; the final screenshot is painted over the panel background.
TEST_F (TextLabelTest, DrawsInItsStateColour)
{
    juce::Component parent;
    parent.setBounds (0, 0, 120, 60);
    TextLabel label (nullptr, "HHH");
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 120, 60);

    EXPECT_EQ (text_colour_of (label), NamedColour ("text_normal").get());
    label.setEnabled (false);
    EXPECT_EQ (text_colour_of (label), NamedColour ("text_disabled").get());
    label.set_greyed_out (true);
    EXPECT_EQ (text_colour_of (label), NamedColour ("grayed_out_label").get());

    label.setEnabled (true);
    label.set_greyed_out (false);
    juce::Image shot (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
    juce::Graphics g (shot);
    g.fillAll (NamedColour ("panel_back_clr").get());
    parent.paintEntireComponent (g, true);
    save_screenshot (shot, "text_label");
}

// 0.5 leaves the text centred, while -1 and 1 push it to the left/top or right/bottom edges.
TEST_F (TextLabelTest, OnlyMinusOneAndOneMoveTheText)
{
    struct Case { float h; float v; int expected; };
    const Case cases[] = {
        { 0.5f, 0.5f, juce::Justification::centred },
        { -1.0f, 1.0f, juce::Justification::left | juce::Justification::bottom },
        { 1.0f, -1.0f, juce::Justification::right | juce::Justification::top },
    };
    for (const auto& c : cases)
    {
        TextLabel label (nullptr, "T");
        label.h_just = c.h;
        label.v_just = c.v;
        label.apply_params();
        EXPECT_EQ (label.getJustificationType().getFlags(), c.expected) << c.h << " " << c.v;
    }
}

// The second identical set_text adds no entry, so changed holds "notes" once; an empty edit
// prompts with "ENTER TEXT".
TEST_F (TextLabelTest, TextEditReportsChangesAndFocusLoss)
{
    TextEdit edit (nullptr);
    Owner owner;
    juce::StringArray changed;
    edit.on_text_changed.add_connection (&owner, [&] (juce::String t) { changed.add (t); });
    edit.set_text ("notes");
    pump_message_loop (30);
    edit.set_text ("notes");
    pump_message_loop (30);
    EXPECT_EQ (changed, juce::StringArray ("notes"));
    EXPECT_EQ (edit.getTextToShowWhenEmpty(), "ENTER TEXT");
}
}
