/*
 * Tests the preset-name dialog's helpers: clean_entered_name upper-cases a name and strips
 * brackets, quotes, commas and dots; deliver_preset_name hands on a cleaned name for results 1 and
 * 0 but not -1, and never an empty one. fill_preset_name_window and apply_alert_colours are run on
 * AlertStandIn, a component taking the same calls as the alert window, so typing, keys and colours
 * can be checked and rendered without opening a window. A last test runs show_preset_name_dialog
 * modally when an X server is present and answers it from inside the modal loop.
 */
#include "ui/pages/PresetNameDialog.h"

#include "ui/EditorTestKit.h"
#include "ui/pages/ModalDialogTestKit.h"
#include "ui/framework/LookAndFeel.h"

#include <map>

namespace vexa
{
namespace
{
// Stands in for the alert window, which the tests cannot open: a window under Xvfb without a
// window manager ends the process. It takes the same calls, lays its parts out as the alert box
// does and paints its frame, title and message in the window's colours.
struct AlertStandIn : juce::Component
{
    // 420 by 190 leaves room for the fixed positions used by resized and paint; the pixel checks
    // in the colour test rely on this size.
    AlertStandIn (const juce::String& title_, const juce::String& message_) : title (title_), message (message_)
    {
        setSize (420, 190);
    }

    void addTextEditor (const juce::String& name, const juce::String& initial, const juce::String& label)
    {
        // In the order and with the settings of the alert window's own editor.
        editor.setName (name);
        editor.setSelectAllWhenFocused (true);
        editor.setEscapeAndReturnKeysConsumed (false);
        // Reads the ComboBox outline colour from this component's look-and-feel at the moment of
        // the call, so the colours must already be applied.
        editor.setColour (juce::TextEditor::outlineColourId, findColour (juce::ComboBox::outlineColourId));
        addAndMakeVisible (editor);
        editor.setText (initial);
        editor.setCaretPosition (initial.length());
        // Re-lays out so the editor gets bounds even though it is added after the component was
        // sized.
        resized();
    }
    // Only one editor exists, so any other name gives null.
    juce::TextEditor* getTextEditor (const juce::String& name) { return editor.getName() == name ? &editor : nullptr; }
    void addButton (const juce::String& name, int result, const juce::KeyPress& key)
    {
        auto& b = buttons.emplace_back (std::make_unique<juce::TextButton> (name));
        results[name] = result;
        // Keyed by key code, so result_of_key can report what Return and Escape give; a later
        // button with the same key replaces the earlier entry.
        keys[key.getKeyCode()] = result;
        addAndMakeVisible (*b);
        resized();
    }
    // 0 for a key that no button registered.
    int result_of_key (int key_code) const { return keys.count (key_code) != 0 ? keys.at (key_code) : 0; }

    void resized() override
    {
        // With the 420 width the editor spans x 60 to 400 and y 90 to 118, so the colour test's
        // pixel at (380, 104) lies inside it.
        editor.setBounds (60, 90, getWidth() - 80, 28);
        // Centres the buttons at 110 pixels each: with two buttons x starts at 210 - 110 = 100,
        // placing them at 100 and 210.
        int x = getWidth() / 2 - (int) buttons.size() * 55;
        for (auto& b : buttons)
        {
            b->setBounds (x, 140, 100, 30);
            x += 110;
        }
    }
    void paint (juce::Graphics& g) override
    {
        // Background, frame and text use the AlertWindow colour ids, so the colours applied to the
        // window show in the render.
        g.fillAll (findColour (juce::AlertWindow::backgroundColourId));
        g.setColour (findColour (juce::AlertWindow::outlineColourId));
        // A 2-pixel border, so column 0 at (0, 100) is in the frame colour.
        g.drawRect (getLocalBounds(), 2);
        g.setColour (findColour (juce::AlertWindow::textColourId));
        g.setFont (20.0f);
        g.drawText (title, 60, 14, getWidth() - 80, 26, juce::Justification::centredLeft);
        g.setFont (15.0f);
        g.drawText (message, 60, 48, getWidth() - 80, 22, juce::Justification::centredLeft);
        g.drawEllipse (14.0f, 16.0f, 34.0f, 34.0f, 2.0f);
        g.drawText ("?", 14, 16, 34, 34, juce::Justification::centred);
    }

    juce::String title, message;
    juce::TextEditor editor;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::map<juce::String, int> results;
    std::map<int, int> keys;
};


class PresetNameDialogTest : public test::EditorTest
{
protected:
    // The dialog's steps on the stand-in, drawn with a look-and-feel of its own, so the colours
    // the dialog leaves on it reach no other test.
    void open (const juce::String& initial)
    {
        window.setLookAndFeel (&look);
        // Colours go on before filling because addTextEditor reads the ComboBox outline colour
        // when it is called.
        apply_alert_colours (window, look, preset_name_alert_colours);
        fill_preset_name_window (window, initial);
    }
    void TearDown() override
    {
        // Detaches look from the window before the base teardown runs.
        window.setLookAndFeel (nullptr);
        test::EditorTest::TearDown();
    }

    LookAndFeel look;
    // Title and message match those passed to the real dialog in the last test.
    AlertStandIn window { "LFO 1", "ENTER THE NAME OF THE PRESET:" };
};
}

// Each case shows one removal rule; spaces, plus signs and digits survive, even at the ends, and a
// string made only of removed characters becomes empty.
TEST (PresetNameCleaning, UpperCasesAndRemovesBracketsQuotesCommasAndDots)
{
    struct Case { const char* typed; const char* expected; };
    const Case cases[] = {
        { "soft [b],", "SOFT B" },  { "pad no.2", "PAD NO2" }, { "say \"hi\" 'now'", "SAY HI NOW" },
        { " lead + 1 ", " LEAD + 1 " }, { "[].,'\"", "" }, { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (clean_entered_name (c.typed), c.expected) << c.typed;
}

// Results 1 and 0 both hand the name on; -1, or a cleaned name that is empty even after OK, makes
// no call.
TEST (PresetNameCleaning, OnlyAConfirmedNonEmptyNameIsHandedOn)
{
    struct Case { const char* what; int result; const char* text; const char* expected; };
    const Case cases[] = {
        { "OK", 1, "pad no.2", "PAD NO2" },
        { "closed otherwise", 0, "bass", "BASS" },
        { "CANCEL with a name", -1, "bass", nullptr },
        { "OK with nothing typed", 1, "", nullptr },
        { "OK with only removed characters", 1, "..", nullptr },
    };
    for (auto& c : cases)
    {
        juce::StringArray calls;
        // The callback records each name, so an empty array means it was never called.
        deliver_preset_name (c.result, c.text, [&] (const juce::String& name) { calls.add (name); });
        EXPECT_EQ (calls, c.expected != nullptr ? juce::StringArray (c.expected) : juce::StringArray()) << c.what;
    }
}

// Typing passes the editor's input filter: letters upper-case as typed, the dot stays (only
// cleaning removes it), characters outside the allowed set are dropped, and the length stops at
// 36.
TEST_F (PresetNameDialogTest, TypedNamesAreRestrictedAndUpperCasedAtOnce)
{
    open ("");
    auto* editor = window.getTextEditor ("preset_name");
    ASSERT_NE (editor, nullptr);

    test::type (*editor, "pad no.2");
    EXPECT_EQ (editor->getText(), "PAD NO.2");
    test::type (*editor, "!?/\"");
    EXPECT_EQ (editor->getText(), "PAD NO.2");
    test::type (*editor, " _+-x");
    EXPECT_EQ (editor->getText(), "PAD NO.2 _+-X");
    test::type (*editor, juce::String::repeatedString ("z", 40));
    // 40 more characters on the 13 already typed would make 53; the limit stops the text at 36.
    EXPECT_EQ (editor->getText().length(), 36);

    // Return confirms, Escape cancels, as the buttons do.
    EXPECT_EQ (window.results, (std::map<juce::String, int> { { "OK", 1 }, { "CANCEL", -1 } }));
    EXPECT_EQ (window.result_of_key (juce::KeyPress::returnKey), 1);
    EXPECT_EQ (window.result_of_key (juce::KeyPress::escapeKey), -1);
}

// A proposed name is placed directly, so neither the filter nor the 36-character limit applies;
// cleaning still happens on delivery, which drops the comma.
TEST_F (PresetNameDialogTest, TheProposedNameIsPlacedUnfiltered)
{
    const juce::String proposed ("a proposed name, longer than thirty-six characters");
    open (proposed);
    EXPECT_EQ (window.getTextEditor ("preset_name")->getText(), proposed);

    juce::StringArray calls;
    deliver_preset_name (1, window.getTextEditor ("preset_name")->getText(), [&] (const juce::String& n) { calls.add (n); });
    EXPECT_EQ (calls, juce::StringArray ("A PROPOSED NAME LONGER THAN THIRTY-SIX CHARACTERS"));
}

// Types into the editor before rendering so the screenshot shows edited text; the pixels read lie
// between the message and the editor, on the left frame, and inside the editor right of its text.
TEST_F (PresetNameDialogTest, DrawsInTheNamedAlertColours)
{
    open ("DEEP PAD");
    test::type (*window.getTextEditor ("preset_name"), " 2");

    EXPECT_EQ (window.findColour (juce::AlertWindow::backgroundColourId), NamedColour ("panel_back_clr").get());
    EXPECT_EQ (window.findColour (juce::AlertWindow::outlineColourId), NamedColour ("preset_name_alert_frame").get());
    // These two are read from look, since the editor takes its colours from its look-and-feel.
    EXPECT_EQ (look.findColour (juce::TextEditor::textColourId), NamedColour ("preset_name_alert_editor").get());
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId), NamedColour ("shade3").get());

    const auto image = test::render (window);
    test::save_screenshot (image, "preset_name_dialog");
    EXPECT_EQ (test::argb_at (image, 200, 80), NamedColour ("panel_back_clr").get().getARGB());
    EXPECT_EQ (test::argb_at (image, 0, 100), NamedColour ("preset_name_alert_frame").get().getARGB());
    // Inside the editor, right of its text: the editor background.
    EXPECT_EQ (test::argb_at (image, 380, 104), NamedColour ("shade1").get().getARGB());
}
}

namespace vexa
{
namespace
{
// JUCE looks the window-manager atoms up once, when its X connection opens in the test main.
const bool atoms_at_start = test::make_window_manager_atoms();
}

// The dialog itself, run modally on a real desktop: the test answers it from inside its loop.
TEST_F (PresetNameDialogTest, TheOpenDialogHandsOnOnlyAConfirmedName)
{
    // atoms_at_start is false without an X server, and the modal dialog cannot run then.
    if (! atoms_at_start)
        GTEST_SKIP() << "no X server";

    // The dialog leaves its colours on the default look-and-feel: one of this test's own.
    LookAndFeel default_look;
    // Set before show_preset_name_dialog creates its window, so the colours it leaves land on
    // default_look.
    juce::LookAndFeel::setDefaultLookAndFeel (&default_look);

    struct Case { const char* what; const char* typed; int result; const char* expected; };
    const Case cases[] = {
        { "OK", "pad no.2", 1, "PAD NO2" },
        { "CANCEL", "pad no.2", -1, nullptr },
        { "OK with nothing typed", "", 1, nullptr },
    };
    for (auto& c : cases)
    {
        juce::StringArray calls;
        juce::String title, shown;
        juce::Point<int> centre;
        // The answer runs inside show_preset_name_dialog's modal loop, so the captured values are
        // set by the time that call returns.
        test::answer_modal_alert ([&] (juce::AlertWindow& window) {
            title = window.getName();
            centre = window.getBounds().getCentre();
            auto* editor = window.getTextEditor ("preset_name");
            // Clears the proposed "NEW NAME" so only the typed text remains.
            editor->clear();
            test::type (*editor, c.typed);
            shown = editor->getText();
            window.exitModalState (c.result);
        });
        // The area at 100, 60 with size 301 by 200 has centre (100 + 150, 60 + 100) = (250, 160),
        // which the window must share.
        show_preset_name_dialog ("LFO 1", "ENTER THE NAME OF THE PRESET:", "NEW NAME", { 100, 60, 301, 200 },
                                 [&] (const juce::String& name) { calls.add (name); });

        EXPECT_EQ (title, "LFO 1") << c.what;
        EXPECT_EQ (centre, juce::Point<int> (250, 160)) << c.what;
        EXPECT_EQ (shown, juce::String (c.typed).toUpperCase()) << c.what;
        EXPECT_EQ (calls, c.expected != nullptr ? juce::StringArray (c.expected) : juce::StringArray())
            << c.what << ": " << calls.joinIntoString ("|");
    }
    // Checked once after all cases, as the colours stay on default_look; the default is reset
    // before default_look leaves scope.
    EXPECT_EQ (default_look.findColour (juce::TextEditor::textColourId), NamedColour ("preset_name_alert_editor").get());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
}
